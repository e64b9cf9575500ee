// The delegated login on PostgreSQL. A report server runs reports for users whose passwords it
// never holds: its own PostgreSQL login, a member of kovra_servidor (kovra-erp grant --server),
// opens the ERP session as the user with sys.login_delegado. PostgreSQL has already proven who
// that login is, so no ERP password is asked; the routine checks the membership of the session's
// login itself (session_user: inside the function current_user is the owner), besides EXECUTE
// being granted to kovra_servidor alone. Every delegated session leaves an audit row that only
// kovra_admin's members read.

#include "erp/pg/KovraErpPg.h"
#include "erp/pg/PgConnection.h"
#include "erp/pg/PgSchema.h"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>

namespace kovra {

namespace PgSchema {

namespace {

const char* const rolesSql = R"SQL(
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kovra_servidor') THEN
    CREATE ROLE kovra_servidor NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kovra_admin') THEN
    CREATE ROLE kovra_admin NOLOGIN;
  END IF;
END $$;
)SQL";

// Made after grants(): the audit table has no row policy (an administrator reads it without
// the role), and the routine gets its EXECUTE grants here instead of kovra_user's.
const char* const routineSql = R"SQL(
CREATE TABLE kovra.sessao_delegada (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  login_servidor text NOT NULL, usuario text NOT NULL,
  momento timestamptz NOT NULL DEFAULT now(), referencia text);

-- This session becomes the ERP user p_usuario, with that user's restrictions, as after
-- sys.login; p_referencia names the run or schedule the server opens it for.
CREATE FUNCTION sys.login_delegado(p_usuario text, p_referencia text DEFAULT NULL) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_nome text := upper(coalesce(p_usuario, ''));
BEGIN
  IF NOT pg_has_role(session_user, 'kovra_servidor', 'MEMBER') THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'ORA-01031: insufficient privileges';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM kovra.usuario_senha s WHERE s.username = v_nome) THEN
    RAISE EXCEPTION USING MESSAGE = format('ORA-01918: user ''%s'' does not exist', v_nome);
  END IF;
  INSERT INTO kovra.sessao_delegada (login_servidor, usuario, referencia)
    VALUES (session_user, v_nome, p_referencia);
  PERFORM kovra.sessao_estado();
  UPDATE pg_temp.kovra_sessao SET usuario = v_nome;
  PERFORM set_config('kovra.titulo_cache', '', false);
  IF kovra.papel_ativo() THEN
    DROP TABLE pg_temp.kovra_papel;
  END IF;
END $$;

REVOKE EXECUTE ON FUNCTION sys.login_delegado(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION sys.login_delegado(text, text) TO kovra_servidor;
GRANT USAGE ON SCHEMA kovra TO kovra_admin;
GRANT SELECT ON kovra.sessao_delegada TO kovra_admin;
)SQL";

} // namespace

std::string delegatedLoginRoles() {
    return rolesSql;
}

std::string delegatedLogin() {
    return routineSql;
}

} // namespace PgSchema

namespace {

void grantRoles(const std::string& uri, const std::string& login, const char* roles) {
    PgConnection db(uri);
    db.exec("SET client_min_messages = warning");
    db.exec(PgSchema::delegatedLoginRoles());
    // The login is quoted as an identifier by the server, so it can only ever name a role.
    db.exec(
        db.scalar(std::string("SELECT format('GRANT ") + roles + " TO %I', $1::text)", {login}));
}

} // namespace

void grantServerRole(const std::string& uri, const std::string& login) {
    grantRoles(uri, login, "kovra_user, kovra_servidor");
}

void grantAdminRole(const std::string& uri, const std::string& login) {
    grantRoles(uri, login, "kovra_admin");
}

void erpDelegatedLogin(pg_conn* conn, const std::string& user, const std::string& reference) {
    const char* values[] = {user.c_str(), reference.empty() ? nullptr : reference.c_str()};
    const std::unique_ptr<PGresult, decltype(&PQclear)> r(
        PQexecParams(conn, "SELECT sys.login_delegado($1, $2)", 2, nullptr, values, nullptr,
                     nullptr, 0),
        &PQclear);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        const char* primary = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        throw std::runtime_error(primary ? primary : PQerrorMessage(conn));
    }
}

} // namespace kovra

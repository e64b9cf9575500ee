// Who may see what on PostgreSQL: the owner and user roles, the session state that says whether
// this session set the role with its password, the password checks and the row policies.
//
// PostgreSQL 15 puts no password on role membership, and a login inherits the rights of the roles
// granted to it; so the rights to the ERP's rows cannot hang on SET ROLE. Instead every table has
// a row policy that shows its rows only to a session holding the role, and the only way to hold
// it is sys.set_role with a proof of the role password. Whether a session holds it is kept in
// temporary tables that the owner role creates through the functions below: a temporary table
// lives in the backend's own temporary schema and dies with the backend, and a login can neither
// create a table owned by kovra_dono nor read, rename or drop one. A custom setting (kovra.*) would
// not do: every login may set any of them.
//
// No password travels: sys.desafio hands out the salt and iteration count of the stored hash with
// a fresh random challenge kept in the session's state, and the client answers with
// HMAC-SHA256(challenge) keyed by the PBKDF2 key it derives from the password, which the server
// checks against the stored key. The statement log then holds only a proof for a challenge it
// never shows. An unknown name gets a salt derived from a server secret, as steady and as
// random-looking as a real one, and the same refusal as a wrong password.

#include "erp/pg/PgSchema.h"

#include <string>

namespace kovra::PgSchema {

namespace {

const char* const rolesSql = R"SQL(
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kovra_dono') THEN
    CREATE ROLE kovra_dono NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kovra_user') THEN
    CREATE ROLE kovra_user NOLOGIN;
  END IF;
END $$;
ALTER ROLE kovra_dono NOLOGIN;
GRANT kovra_dono TO CURRENT_USER;
GRANT kovra_user TO CURRENT_USER;
)SQL";

const char* const ownerRoleDroppedSql = R"SQL(
RESET ROLE;
REVOKE kovra_dono FROM CURRENT_USER;
)SQL";

// Run as kovra_dono, which owns them. The SECURITY DEFINER functions search pg_temp last and
// name every relation with its schema, so that no object a caller creates stands in for theirs.
const char* const sessionTablesSql = R"SQL(
-- Every session number ever handed out and the temporary table holding it, so that the rows of
-- sessions that have ended can be found and deleted.
CREATE UNLOGGED TABLE kovra.sessao_privada (id bigint PRIMARY KEY, tabela oid NOT NULL);
CREATE SEQUENCE kovra.sessao_privada_seq;

-- True while this session holds the role KOVRA_USER (see papelAtivo in PgSessionSchema.cpp).
CREATE FUNCTION kovra.papel_ativo() RETURNS boolean LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN @PAPEL_ATIVO@;
END $$;

-- The session's number, made with its state on first need. A sequence number is never handed
-- out twice, unlike a process id. When a session takes its number, the rows of sessions that
-- have ended are deleted (rows another session is deleting just then are skipped, not waited for).
CREATE FUNCTION kovra.sessao_estado() RETURNS bigint
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  dono oid := 'kovra_dono'::regrole;
  tabela regclass := to_regclass('pg_temp.kovra_sessao');
  atual bigint;
  encerradas bigint[];
BEGIN
  IF tabela IS NOT NULL THEN
    IF (SELECT c.relowner FROM pg_class c WHERE c.oid = tabela) <> dono THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'ORA-01031: insufficient privileges';
    END IF;
    RETURN (SELECT s.sessao FROM pg_temp.kovra_sessao s);
  END IF;
  SELECT array_agg(s.id) INTO encerradas FROM kovra.sessao_privada s
   WHERE NOT EXISTS (SELECT 1 FROM pg_class c
                      WHERE c.oid = s.tabela AND c.relowner = dono AND c.relpersistence = 't');
  IF encerradas IS NOT NULL THEN
    DELETE FROM kovra.clausula_in_dados WHERE ctid = ANY (ARRAY(
      SELECT ctid FROM kovra.clausula_in_dados WHERE sessao = ANY (encerradas)
         FOR UPDATE SKIP LOCKED));
    DELETE FROM kovra.kovra_session_dados WHERE ctid = ANY (ARRAY(
      SELECT ctid FROM kovra.kovra_session_dados WHERE sessao = ANY (encerradas)
         FOR UPDATE SKIP LOCKED));
    DELETE FROM kovra.inconsistencia_dados WHERE ctid = ANY (ARRAY(
      SELECT ctid FROM kovra.inconsistencia_dados WHERE sessao = ANY (encerradas)
         FOR UPDATE SKIP LOCKED));
    DELETE FROM kovra.sessao_privada WHERE ctid = ANY (ARRAY(
      SELECT ctid FROM kovra.sessao_privada WHERE id = ANY (encerradas)
         FOR UPDATE SKIP LOCKED));
  END IF;
  atual := nextval('kovra.sessao_privada_seq');
  CREATE TEMPORARY TABLE kovra_sessao (
    sessao bigint NOT NULL, desafio bytea, tipo text, nome text, usuario text, novo_salt text,
    novas_iteracoes integer);
  INSERT INTO pg_temp.kovra_sessao (sessao) VALUES (atual);
  INSERT INTO kovra.sessao_privada (id, tabela) VALUES (atual, to_regclass('pg_temp.kovra_sessao'));
  RETURN atual;
END $$;

-- The number whose scratch rows this session sees: none without the role.
CREATE FUNCTION kovra.sessao_atual() RETURNS bigint
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT kovra.papel_ativo() THEN
    RETURN NULL;
  END IF;
  RETURN (SELECT s.sessao FROM pg_temp.kovra_sessao s);
END $$;

-- USER: the ERP user sys.login accepted in this session, NULL before any. Kept in the session's
-- state table, which only the owner's functions write, and read only from a table the owner made:
-- a login may set any custom setting, and may make a temporary table of that name itself and
-- let everyone read it. Called as a sub-select, so it runs once per statement.
CREATE FUNCTION sys.login_user() RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  tabela regclass := to_regclass('pg_temp.kovra_sessao');
BEGIN
  IF tabela IS NULL OR (SELECT c.relowner FROM pg_class c WHERE c.oid = tabela)
                       <> 'kovra_dono'::regrole::oid THEN
    RETURN NULL;
  END IF;
  RETURN (SELECT s.usuario FROM pg_temp.kovra_sessao s);
END $$;

-- The scratch tables' key for a new row: a session without the role writes none.
CREATE FUNCTION kovra.sessao_nova() RETURNS bigint LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  atual bigint := kovra.sessao_atual();
BEGIN
  IF atual IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'ORA-01031: insufficient privileges';
  END IF;
  RETURN atual;
END $$;

-- Scratch tables private to each session under the names the ERP gives them. PostgreSQL's TEMP
-- tables cannot live in a named schema, so each name is a view showing only this session's rows
-- of an unlogged base table keyed by the session number. Writes of different sessions touch
-- different rows and never wait on each other.
CREATE UNLOGGED TABLE kovra.kovra_session_dados (
  sessao bigint NOT NULL DEFAULT kovra.sessao_nova(),
  name text NOT NULL, c_value text, n_value numeric);
CREATE INDEX ix_kovra_session_dados ON kovra.kovra_session_dados (sessao, name);
CREATE VIEW kovra.kovra_session WITH (security_barrier) AS
  SELECT name, c_value, n_value FROM kovra.kovra_session_dados
   WHERE (SELECT @PORTAO@) AND sessao = kovra.sessao_atual();

CREATE UNLOGGED TABLE kovra.clausula_in_dados (
  sessao bigint NOT NULL DEFAULT kovra.sessao_nova(),
  chave bigint NOT NULL, numero numeric, data timestamp(0), caracter text);
CREATE INDEX ix_clausula_in_dados ON kovra.clausula_in_dados (sessao, chave);
CREATE VIEW kovra.clausula_in WITH (security_barrier) AS
  SELECT chave, numero, data, caracter FROM kovra.clausula_in_dados
   WHERE (SELECT @PORTAO@) AND sessao = kovra.sessao_atual();

-- The inconsistencies of the session's failed accounting checks: each session lists and clears
-- its own, never another's.
CREATE UNLOGGED TABLE kovra.inconsistencia_dados (
  sessao bigint NOT NULL DEFAULT kovra.sessao_nova(),
  codigo_empresa numeric, data timestamp(0), chave bigint, especie text, documento text,
  descricao_erro text);
CREATE INDEX ix_inconsistencia_dados ON kovra.inconsistencia_dados (sessao);
CREATE VIEW kovra_fis.inconsistencia_contabilizacao WITH (security_barrier) AS
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
    FROM kovra.inconsistencia_dados
   WHERE (SELECT @PORTAO@) AND sessao = kovra.sessao_atual();

-- The demo's online accounting check (kovra_fis.pkg_contabilizacao$arma_falha): while the session
-- setting kovra.ctb_online_falha is above zero, every write into the session's IN-list fails it.
CREATE FUNCTION kovra.trg_clausula_in_ctb() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  falhas text := current_setting('kovra.ctb_online_falha', true);
BEGIN
  IF coalesce(falhas, '') <> '' THEN
    IF falhas::bigint > 0 THEN
      PERFORM kovra_fis.pkg_contabilizacao$simula_falha(falhas::bigint);
    END IF;
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER trg_clausula_in_ctb BEFORE INSERT ON kovra.clausula_in_dados
  FOR EACH ROW EXECUTE FUNCTION kovra.trg_clausula_in_ctb();
)SQL";

// @PGCRYPTO@ is the schema the pgcrypto extension lives in.
const char* const credentialRoutinesSql = R"SQL(
-- Keys the salts of unknown names; read by the owner only.
CREATE TABLE kovra.segredo (valor bytea NOT NULL);
INSERT INTO kovra.segredo (valor) VALUES (@PGCRYPTO@.gen_random_bytes(32));

-- Refused attempts before a login is locked (0: never), and each login's count of attempts since
-- its last success: a sequence that create makes for each login, named by an HMAC of the name
-- keyed by the server secret, so that the catalogue, which every login reads, tells no names
-- (see sys.desafio, sys.login). The owner unlocks a login with setval(…, 1, false).
CREATE TABLE kovra.politica_login (tentativas integer NOT NULL);
CREATE FUNCTION kovra.tentativas_nome(p_nome text) RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT 'tentativas$' || left(encode(@PGCRYPTO@.hmac(convert_to('TENTATIVAS:' || p_nome, 'UTF8'),
                                                     g.valor, 'sha256'), 'hex'), 40)
    FROM kovra.segredo g
$$;
CREATE FUNCTION kovra.tentativas_de(p_nome text) RETURNS regclass
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT to_regclass(format('kovra.%I', kovra.tentativas_nome(p_nome)))
$$;

-- Challenge for the login (p_tipo 'USUARIO') or the role ('ROLE') p_nome, as
-- "salt:iterations:challenge in hex". The client derives the PBKDF2-HMAC-SHA256 key of the
-- password with that salt (its hex text taken as the salt bytes) and iteration count, and answers
-- with the hex HMAC-SHA256 of the challenge's bytes keyed by it. A new challenge replaces the
-- session's last one. A stored hash of fewer iterations than kovra.politica_senha's gets a new
-- salt and that count after it ("salt:iterations:challenge:new salt:new iterations"): the client
-- then sends the new key with its proof, masked (see kovra.prova_confere). An unknown name gets
-- the database's count.
CREATE FUNCTION sys.desafio(p_tipo text, p_nome text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_tipo text := upper(coalesce(p_tipo, ''));
  v_nome text := upper(coalesce(p_nome, ''));
  v_salt text;
  v_iteracoes integer;
  v_politica integer := (SELECT p.iteracoes FROM kovra.politica_senha p LIMIT 1);
  v_novo_salt text;
  v_desafio bytea := @PGCRYPTO@.gen_random_bytes(16);
BEGIN
  IF v_tipo = 'USUARIO' THEN
    SELECT s.salt, s.iteracoes INTO v_salt, v_iteracoes
      FROM kovra.usuario_senha s WHERE s.username = v_nome;
  ELSIF v_tipo = 'ROLE' THEN
    SELECT s.salt, s.iteracoes INTO v_salt, v_iteracoes
      FROM kovra.role_senha s WHERE s.role = v_nome;
  ELSE
    RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = 'sys.desafio: USUARIO or ROLE';
  END IF;
  IF v_salt IS NULL THEN
    SELECT left(encode(@PGCRYPTO@.hmac(convert_to(v_tipo || ':' || v_nome, 'UTF8'), g.valor,
                                       'sha256'), 'hex'), 32), coalesce(v_politica, 600000)
      INTO v_salt, v_iteracoes FROM kovra.segredo g;
  ELSIF v_iteracoes < v_politica THEN
    v_novo_salt := encode(@PGCRYPTO@.gen_random_bytes(16), 'hex');
  END IF;
  -- Every challenge for a login counts as an attempt until one succeeds (sys.login), in a
  -- sequence: nextval outlives the rollback of the caller's transaction, a row would not.
  IF v_tipo = 'USUARIO' AND kovra.tentativas_de(v_nome) IS NOT NULL THEN
    PERFORM nextval(kovra.tentativas_de(v_nome));
  END IF;
  PERFORM kovra.sessao_estado();
  UPDATE pg_temp.kovra_sessao SET desafio = v_desafio, tipo = v_tipo, nome = v_nome,
         novo_salt = v_novo_salt, novas_iteracoes = CASE WHEN v_novo_salt IS NOT NULL
                                                         THEN v_politica END;
  RETURN v_salt || ':' || v_iteracoes || ':' || encode(v_desafio, 'hex')
         || coalesce(':' || v_novo_salt || ':' || v_politica, '');
END $$;

-- Whether p_prova answers the session's pending challenge for that name. An accepted answer uses
-- the challenge up; a refusal rolls back with the caller's error, so the challenge stays for
-- another try in this session only. Called by the owner's functions only. When the challenge
-- asked for a new hash, p_prova is "proof:key", the key masked with the HMAC-SHA256 of the
-- challenge and 'renova' keyed by the stored hash: neither the statement log nor anyone without
-- the old key learns the new one.
CREATE FUNCTION kovra.prova_confere(p_tipo text, p_nome text, p_prova text) RETURNS boolean
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  d record;
  v_hash text;
  v_prova text := split_part(p_prova, ':', 1);
  v_chave text := split_part(p_prova, ':', 2);
  v_mascara bytea;
  v_nova bytea;
BEGIN
  PERFORM kovra.sessao_estado();
  SELECT s.desafio, s.tipo, s.nome, s.novo_salt, s.novas_iteracoes INTO d
    FROM pg_temp.kovra_sessao s;
  UPDATE pg_temp.kovra_sessao
     SET desafio = NULL, tipo = NULL, nome = NULL, novo_salt = NULL, novas_iteracoes = NULL;
  IF d.desafio IS NULL OR d.tipo IS DISTINCT FROM p_tipo OR d.nome IS DISTINCT FROM p_nome
     OR p_prova IS NULL THEN
    RETURN false;
  END IF;
  IF p_tipo = 'USUARIO' THEN
    SELECT s.hash INTO v_hash FROM kovra.usuario_senha s WHERE s.username = p_nome;
  ELSE
    SELECT s.hash INTO v_hash FROM kovra.role_senha s WHERE s.role = p_nome;
  END IF;
  IF v_hash IS NULL OR v_hash !~ '^[0-9a-fA-F]{64}$' THEN
    RETURN false;
  END IF;
  IF encode(@PGCRYPTO@.hmac(d.desafio, decode(v_hash, 'hex'), 'sha256'), 'hex')
     <> lower(v_prova) THEN
    RETURN false;
  END IF;
  IF d.novo_salt IS NOT NULL AND v_chave ~ '^[0-9a-fA-F]{64}$' THEN
    v_mascara := @PGCRYPTO@.hmac(d.desafio || convert_to('renova', 'UTF8'), decode(v_hash, 'hex'),
                                 'sha256');
    v_nova := decode(v_chave, 'hex');
    FOR i IN 0..31 LOOP
      v_nova := set_byte(v_nova, i, get_byte(v_nova, i) # get_byte(v_mascara, i));
    END LOOP;
    IF p_tipo = 'USUARIO' THEN
      UPDATE kovra.usuario_senha SET salt = d.novo_salt, iteracoes = d.novas_iteracoes,
             hash = encode(v_nova, 'hex') WHERE username = p_nome;
    ELSE
      UPDATE kovra.role_senha SET salt = d.novo_salt, iteracoes = d.novas_iteracoes,
             hash = encode(v_nova, 'hex') WHERE role = p_nome;
    END IF;
  END IF;
  RETURN true;
END $$;

-- The login p_usuario, proven by p_prova (see sys.desafio), becomes this session's USER; an
-- unknown login and a wrong proof get the same refusal. So does a login locked by
-- kovra.politica_login's count of attempts without success before this one, even with the right
-- proof; a login that succeeds starts the count again.
CREATE FUNCTION sys.login(p_usuario text, p_prova text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_nome text := upper(coalesce(p_usuario, ''));
  v_tentativas regclass := kovra.tentativas_de(v_nome);
  v_limite integer := (SELECT p.tentativas FROM kovra.politica_login p LIMIT 1);
  v_feitas bigint := 0;
BEGIN
  IF v_tentativas IS NOT NULL THEN
    EXECUTE format('SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %s', v_tentativas)
       INTO v_feitas;
  END IF;
  IF NOT kovra.prova_confere('USUARIO', v_nome, p_prova)
     OR (coalesce(v_limite, 0) > 0 AND v_feitas - 1 >= v_limite) THEN
    RAISE EXCEPTION USING MESSAGE = 'ORA-01017: invalid username/password; logon denied';
  END IF;
  IF v_tentativas IS NOT NULL THEN
    PERFORM setval(v_tentativas, 1, false);
  END IF;
  UPDATE pg_temp.kovra_sessao SET usuario = v_nome;
  -- No title values read under an earlier role serve this login (kovra_fin.valores_titulo).
  PERFORM set_config('kovra.titulo_cache', '', false);
  -- A new login starts without roles, as a new Oracle session would.
  IF kovra.papel_ativo() THEN
    DROP TABLE pg_temp.kovra_papel;
  END IF;
END $$;

-- The role KOVRA_USER, proven by p_prova (see sys.desafio): the session sees the ERP's rows from
-- now on. The messages name the role only.
CREATE FUNCTION sys.set_role(p_role text, p_prova text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_nome text := upper(coalesce(p_role, ''));
BEGIN
  IF v_nome <> 'KOVRA_USER' THEN
    RAISE EXCEPTION USING MESSAGE = format('ORA-01919: role ''%s'' does not exist', v_nome);
  END IF;
  IF NOT kovra.prova_confere('ROLE', v_nome, p_prova) THEN
    RAISE EXCEPTION USING
      MESSAGE = format('ORA-01979: missing or invalid password for role ''%s''', v_nome);
  END IF;
  IF NOT kovra.papel_ativo() THEN
    IF to_regclass('pg_temp.kovra_papel') IS NOT NULL THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'ORA-01031: insufficient privileges';
    END IF;
    CREATE TEMPORARY TABLE kovra_papel ();
    PERFORM set_config('kovra.titulo_cache', '', false);
  END IF;
END $$;
)SQL";

// The ERP's tables move to kovra_dados, a schema only the owner reaches, and each leaves behind
// a view of the owner's under its old name whose only condition is the role check. A row policy
// cannot keep a login from running the scan: PostgreSQL evaluates it as the scan's filter, after
// the index conditions, and a login's own comparisons (leakproof, such as >= on text) become
// index conditions, so EXPLAIN ANALYZE would count the rows they match ("Rows Removed by
// Filter"). A view's condition that holds no column is a one-time check instead: the planner
// puts it above the scan (EXPLAIN's "One-Time Filter"), which never starts without the role.
// Superusers pass, as they pass every row policy. Run as kovra_dono.
const char* const hiddenTablesSql = R"SQL(
DO $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT n.nspname AS esquema, c.relname AS nome
             FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
            WHERE c.relkind = 'r'
              AND (n.nspname IN ('kovra_fis', 'kovra_fin', 'kovra_ger', 'kovra_ven', 'kovra_rh')
                   OR (n.nspname = 'kovra'
                       AND c.relname IN ('config_kovra', 'empresas_permitidas', 'mensagem_erro')))
            ORDER BY 1, 2 LOOP
    EXECUTE format('ALTER TABLE %I.%I RENAME TO %I', t.esquema, t.nome, t.esquema || '$' || t.nome);
    EXECUTE format('ALTER TABLE %I.%I SET SCHEMA kovra_dados', t.esquema, t.esquema || '$' || t.nome);
    EXECUTE format('CREATE VIEW %I.%I AS SELECT * FROM kovra_dados.%I WHERE (SELECT @PORTAO_Q@)',
                   t.esquema, t.nome, t.esquema || '$' || t.nome);
  END LOOP;
END $$;
)SQL";

const char* const grantsSql = R"SQL(
-- kovra_user, the logins that may use the ERP, may read the ERP's tables, write the scratch
-- tables and the inconsistencies, and call the routines; never read the credential tables, the
-- state tables or the scratch tables' base tables. PUBLIC may call nothing.
GRANT USAGE ON SCHEMA kovra, kovra_fis, kovra_fin, kovra_ger, kovra_ven, kovra_rh, sys
  TO kovra_user;
GRANT SELECT ON ALL TABLES IN SCHEMA kovra_fis, kovra_fin, kovra_ger, kovra_ven, kovra_rh
  TO kovra_user;
GRANT SELECT ON kovra.config_kovra, kovra.empresas_permitidas, kovra.mensagem_erro TO kovra_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON kovra.clausula_in, kovra.kovra_session TO kovra_user;
GRANT SELECT, INSERT, DELETE ON kovra_fis.inconsistencia_contabilizacao TO kovra_user;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA kovra, kovra_fis, kovra_fin, kovra_ger, kovra_ven,
  kovra_rh, sys FROM PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA kovra, kovra_fis, kovra_fin, kovra_ger, kovra_ven,
  kovra_rh, sys TO kovra_user;
REVOKE EXECUTE ON FUNCTION kovra.sessao_estado(), kovra.prova_confere(text, text, text),
  kovra.tentativas_nome(text), kovra.tentativas_de(text) FROM kovra_user;

-- Every table shows and takes rows only in a session that holds the role. The owner, whose
-- views (the scratch tables) pass the policies, logs in nowhere. The check is written out, not
-- called, and as a sub-select: it then runs once per statement, not once per row, and costs an
-- index lookup in pg_class (a call of a SQL function holding a sub-query is planned anew each
-- time, which made the title values three times slower).
DO $$
DECLARE
  t regclass;
BEGIN
  FOR t IN SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
            WHERE n.nspname IN ('kovra', 'kovra_fis', 'kovra_fin', 'kovra_ger', 'kovra_ven',
                                'kovra_rh', 'sys', 'kovra_dados')
              AND c.relkind IN ('r', 'p') LOOP
    EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('CREATE POLICY so_com_papel ON %s USING ((SELECT @PAPEL_ATIVO_Q@)) '
                   'WITH CHECK ((SELECT @PAPEL_ATIVO_Q@))', t);
  END LOOP;
END $$;
)SQL";

// Whether this session holds the role: pg_temp.kovra_papel exists in its own temporary schema
// (none until it makes a temporary table) and belongs to the owner role.
const char* const papelAtivo =
    "EXISTS (SELECT 1 FROM pg_catalog.pg_class c WHERE c.relname = 'kovra_papel' "
    "AND c.relnamespace = pg_catalog.pg_my_temp_schema() "
    "AND c.relowner = pg_catalog.to_regrole('kovra_dono'))";

// The views' gate: the role, or a superuser (who passes every row policy too). is_superuser is
// the server's own report of the current role, which no session can set.
const std::string portao =
    std::string("(") + papelAtivo + " OR pg_catalog.current_setting('is_superuser') = 'on')";

std::string replaced(std::string sql, const std::string& marker, const std::string& text) {
    for (auto pos = sql.find(marker); pos != std::string::npos; pos = sql.find(marker, pos)) {
        sql.replace(pos, marker.size(), text);
        pos += text.size();
    }
    return sql;
}

// The text as a literal inside the quoted format() string of a DO block.
std::string doubledQuotes(const std::string& text) {
    return replaced(text, "'", "''");
}

std::string withPgcrypto(const std::string& sql, const std::string& pgcryptoSchema) {
    return replaced(sql, "@PGCRYPTO@", pgcryptoSchema);
}

} // namespace

std::string roles() {
    return rolesSql;
}

std::string ownerRoleDropped() {
    return ownerRoleDroppedSql;
}

std::string sessionTables() {
    return replaced(replaced(sessionTablesSql, "@PAPEL_ATIVO@", papelAtivo), "@PORTAO@", portao);
}

std::string hiddenTables() {
    return replaced(hiddenTablesSql, "@PORTAO_Q@", doubledQuotes(portao));
}

std::string credentialRoutines(const std::string& pgcryptoSchema) {
    return withPgcrypto(credentialRoutinesSql, pgcryptoSchema);
}

std::string grants() {
    return replaced(grantsSql, "@PAPEL_ATIVO_Q@", doubledQuotes(papelAtivo));
}

} // namespace kovra::PgSchema

/*
 * Gives each test a private in-memory SQLite database that knows the routine names the tests call.
 * SetUp opens the handle, registers the functions, creates the one-row session_state table and
 * then attaches the handle to a Database; queries find that Database by name, not through db_. The
 * company setter and getter share state only through session_state, so a value set by one
 * statement is seen by later ones on the same handle.
 */
#include "DbFixture.h"

#include <sqlite3.h>

namespace pendrec::db::test {

namespace {

void sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_text(ctx, DbFixture::kClock, -1, SQLITE_STATIC);
}
void sysuser(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_text(ctx, DbFixture::kUser, -1, SQLITE_STATIC);
}
void setRole(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const char* pw = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    // Only the second argument decides; the first is ignored. SQL NULL arrives as a null pointer,
    // so it is tested before std::string is built from it.
    if (!pw || std::string(pw) != DbFixture::kRolePassword)
        return sqlite3_result_error(ctx, "ORA-01979: missing or invalid password for role", -1);
    sqlite3_result_null(ctx);
}
// KOVRA.PKG_KOVRA.SET_EMPRESA(e) stores the company; GET_EMPRESA reads it back.
void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* s;
    sqlite3_prepare_v2(db, "UPDATE session_state SET empresa = ?1", -1, &s, nullptr);
    sqlite3_bind_value(s, 1, argv[0]);
    sqlite3_step(s);
    sqlite3_finalize(s);
    sqlite3_result_null(ctx);
}
void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* s;
    sqlite3_prepare_v2(db, "SELECT empresa FROM session_state", -1, &s, nullptr);
    // The column value belongs to the statement, so it has to be handed to the result before the
    // finalize below.
    if (sqlite3_step(s) == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(s, 0));
    sqlite3_finalize(s);
}
void formataCnpj(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string s = "[";
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    s += t ? t : "";
    s += "]";
    // SQLITE_TRANSIENT makes SQLite take its own copy, because s is destroyed on return.
    sqlite3_result_text(ctx, s.c_str(), -1, SQLITE_TRANSIENT);
}

void fn(sqlite3* db, const char* name, int n, void (*f)(sqlite3_context*, int, sqlite3_value**)) {
    sqlite3_create_function_v2(db, name, n, SQLITE_UTF8, nullptr, f, nullptr, nullptr, nullptr);
}

} // namespace

void DbFixture::SetUp() {
    ASSERT_EQ(sqlite3_open(":memory:", &handle_), SQLITE_OK);
    fn(handle_, "SYS.SYSDATE", 0, sysdate);
    fn(handle_, "SYS.USER", 0, sysuser);
    fn(handle_, "SYS.SET_ROLE", 2, setRole);
    fn(handle_, "KOVRA.PKG_KOVRA.SET_EMPRESA", 1, setEmpresa);
    fn(handle_, "KOVRA.PKG_KOVRA.GET_EMPRESA", 0, getEmpresa);
    fn(handle_, "KOVRA.FORMATA_CNPJ", 1, formataCnpj);
    // The setter is a bare UPDATE, so this row must exist beforehand; its NULL is what the getter
    // returns until a company is set.
    exec("CREATE TABLE session_state(empresa INTEGER); INSERT INTO session_state VALUES (NULL);");
    db_ = std::make_unique<Database>(QStringLiteral("Data_Base"));
    db_->attach(handle_);
}

void DbFixture::TearDown() {
    // The Database goes first because it was attached to the handle that is closed next.
    db_.reset();
    sqlite3_close(handle_);
}

void DbFixture::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(handle_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        ADD_FAILURE() << "setup SQL failed: " << (err ? err : "?") << "\n" << sql;
        sqlite3_free(err);
    }
}

std::unique_ptr<Query> DbFixture::query(const QString& sql) {
    // The name differs in case from the one used in SetUp, so these queries need a lookup that
    // ignores case.
    auto q = std::make_unique<Query>(QStringLiteral("data_base"));
    q->setSql(sql);
    return q;
}

Variant DbFixture::scalar(const QString& sql) {
    auto q = query(sql);
    q->open();
    return q->value(0);
}

} // namespace pendrec::db::test

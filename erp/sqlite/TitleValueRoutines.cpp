/*
 * Computes amounts of a receivable title as SQL functions of a title key and a base date.
 * titleValue checks the arguments, turns the date into seconds and text through the session's date
 * memo, then answers from the session's title cache or calls readTitle. One read yields the whole
 * set of amounts, so calls for different amounts of the same title and date can share it. The
 * cache holds a single entry and is reused only while its key, date and both change markers still
 * match.
 */
#include "erp/DateText.h"
#include "erp/sqlite/Routines.h"
#include "erp/sqlite/Session.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kovra {

namespace {

// TOTAL gives 0.0 when no settlement matches, where SUM would give NULL. Settlements after the
// base date are left out, so the open amount depends on that date.
const char* const titleSql =
    "SELECT T.VALOR_LIQUIDO, T.DATA_VENCIMENTO, T.TAXA_JUROS_MES, T.PERCENTUAL_MULTA, "
    "T.PERCENTUAL_DESCONTO, T.TIPO_DOC, "
    "(SELECT TOTAL(B.VALOR) FROM \"KOVRA_FIN.BAIXA_TITULO_RECEBER\" B "
    "WHERE B.SEQUENCIAL_TITULO_RECEBER = ?1 AND B.DATA_BAIXA <= ?2) "
    "FROM \"KOVRA_FIN.TITULO_RECEBER\" T WHERE T.SEQUENCIAL_TITULO_RECEBER = ?1";

// Rounds to two decimals, halves away from zero: 10.126 becomes 1012.6, then 1013, then 10.13.
double cents(double v) {
    return std::round(v * 100.0) / 100.0;
}

// The statement lives as auxiliary data of the date argument: SQLite keeps it for every row of
// the calling statement while the date is a constant or a bound parameter, and finalizes it when
// that statement is reset or finalized, so no statement outlives its caller and the connection
// can always be closed.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

void deleteStatement(void* p) {
    delete static_cast<Statement*>(p);
}

// Fills v for one title. On false, resultLastError has already run on ctx and the caller must just
// return. A key without a row is a success that leaves v at its defaults.
bool readTitle(sqlite3_context* ctx, std::int64_t key, const std::string& date,
               Session::TitleValues& v, std::int64_t dateSeconds) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    auto* cached = static_cast<Statement*>(sqlite3_get_auxdata(ctx, 1));
    Statement* st = cached;
    if (!st) {
        st = new Statement;
        if (sqlite3_prepare_v2(db, titleSql, -1, &st->stmt, nullptr) != SQLITE_OK) {
            delete st;
            resultLastError(ctx, db);
            return false;
        }
    }
    sqlite3_stmt* s = st->stmt;
    // The cached statement hangs on the date argument but fixes neither value: both are bound
    // afresh on each call. SQLITE_STATIC skips the copy, so date must stay unchanged until the
    // step is done.
    sqlite3_bind_int64(s, 1, key);
    sqlite3_bind_text(s, 2, date.c_str(), static_cast<int>(date.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    v = Session::TitleValues{};
    bool ok = true;
    if (rc == SQLITE_ROW) {
        v.found = true;
        const double net = sqlite3_column_double(s, 0);
        // With a null due date, or one that does not parse, interest, fine and discount keep their
        // defaults.
        const auto due =
            sqlite3_column_type(s, 1) == SQLITE_NULL
                ? std::nullopt
                : DateText::parse(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        const double ratePerMonth = sqlite3_column_double(s, 2);
        const double finePercent = sqlite3_column_double(s, 3);
        const double discountPercent = sqlite3_column_double(s, 4);
        const unsigned char* kind = sqlite3_column_text(s, 5);
        v.cheque = kind && std::strcmp(reinterpret_cast<const char*>(kind), "CHE") == 0;
        const double settled = sqlite3_column_double(s, 6);

        // Settling more than the net value yields zero, not a negative balance.
        v.open = std::max(0.0, cents(net - settled));
        if (!v.cheque && due) {
            const std::int64_t late = DateText::dayNumber(dateSeconds) - DateText::dayNumber(*due);
            // A title due on the base date is not late and gets the discount. Example: 1000.00
            // open at 3 percent a month, 10 days late, gives 1000 * 3 / 100 / 30 * 10 = 10.00
            // interest; a 2 percent fine adds 20.00 however long the delay, so updated is 1030.00.
            if (late > 0) {
                v.interest = cents(v.open * ratePerMonth / 100.0 / 30.0 * double(late));
                v.fine = cents(v.open * finePercent / 100.0);
            } else {
                v.discount = cents(v.open * discountPercent / 100.0);
            }
        }
        v.updated = cents(v.open + v.interest + v.fine - v.discount);
    } else if (rc != SQLITE_DONE) {
        resultLastError(ctx, db);
        ok = false;
    }
    // Column pointers die here, so the values are taken before the reset, which readies the
    // statement for its next call.
    sqlite3_reset(s);
    // A new statement that worked passes to SQLite, which frees it through deleteStatement; a new
    // one that failed is deleted here. A cached one already belongs to SQLite and must not be
    // freed.
    if (!cached) {
        if (ok)
            sqlite3_set_auxdata(ctx, 1, st, deleteStatement);
        else
            delete st;
    }
    return ok;
}

enum class Value { Open, Updated, Interest, Fine, Discount, ChequeOpen };

// The template argument picks the amount; argument checks, date memo and cache are common to the
// variants. A null key or date gives NULL.
template <Value which> void titleValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A key that is no whole number names no title.
    const int keyType = sqlite3_value_numeric_type(argv[0]);
    // The text '12' and the number 12.0 both pass as key 12, while 12.5 gives NULL instead of
    // being cut to 12.
    if (keyType != SQLITE_INTEGER &&
        !(keyType == SQLITE_FLOAT &&
          sqlite3_value_double(argv[0]) == std::floor(sqlite3_value_double(argv[0])))) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::int64_t key = sqlite3_value_int64(argv[0]);
    Session& session = sessionOf(ctx);
    // A report passes the same base date on every row: read it once.
    Session::DateMemo& memo = session.dateMemo;
    const int dateType = sqlite3_value_type(argv[1]);
    if (dateType == SQLITE_TEXT) {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(argv[1]));
        if (!(memo.valid && memo.isText && memo.text.size() == size &&
              std::memcmp(memo.text.data(), text, size) == 0)) {
            // Stays invalid until every field is replaced, so a date that fails to parse leaves no
            // half-written memo to match later.
            memo.valid = false;
            const auto parsed = DateText::parse(std::string_view(text, size));
            if (!parsed) {
                sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
                return;
            }
            memo.text.assign(text, size);
            memo.isText = true;
            memo.seconds = *parsed;
            memo.iso = DateText::format(*parsed);
            memo.valid = true;
        }
    } else {
        const double days = sqlite3_value_double(argv[1]);
        // The isText test keeps a numeric date from matching a memo made from text.
        if (!(memo.valid && !memo.isText && memo.number == days)) {
            memo.isText = false;
            memo.number = days;
            memo.seconds = DateText::fromDelphiDays(days);
            memo.iso = DateText::format(memo.seconds);
            memo.valid = true;
        }
    }
    const std::int64_t date = memo.seconds;

    sqlite3* db = sqlite3_context_db_handle(ctx);
    Session::TitleCache& cache = session.titleCache;
    // The data version is current only inside a read transaction (one that the calling
    // statement holds); outside one, another connection's commit may not be seen yet, so the
    // cache is not trusted there.
    const bool reading = sqlite3_txn_state(db, "main") >= SQLITE_TXN_READ;
    unsigned version = 0;
    if (reading)
        sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    // The change count catches rows changed through this connection; the data version catches
    // commits by others.
    const std::int64_t changes = sqlite3_total_changes64(db);
    if (!(reading && cache.valid && cache.key == key && cache.date == date &&
          cache.changes == changes && cache.version == version)) {
        cache.valid = false;
        Session::TitleValues values;
        if (!readTitle(ctx, key, memo.iso, values, date))
            return;
        // Reading the title opened a read transaction if none was open: the version is fresh.
        sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
        // A missing title is cached too, so asking again gives NULL without another query.
        cache = {true, key, date, changes, version, values};
    }
    const Session::TitleValues& v = cache.values;
    // Only the ChequeOpen variant rejects a title of another kind. The others also answer for
    // cheques, for which readTitle computes no interest, fine or discount.
    if (!v.found || (which == Value::ChequeOpen && !v.cheque)) {
        sqlite3_result_null(ctx);
        return;
    }
    double result = 0;
    switch (which) {
    case Value::Open:
    case Value::ChequeOpen:
        result = v.open;
        break;
    case Value::Updated:
        result = v.updated;
        break;
    case Value::Interest:
        result = v.interest;
        break;
    case Value::Fine:
        result = v.fine;
        break;
    case Value::Discount:
        result = v.discount;
        break;
    }
    sqlite3_result_double(ctx, result);
}

} // namespace

// VALOR_ABERTO exists in two packages: the one in PKG_CHEQUE_PRE answers only for cheques.
void addTitleValueRoutines(std::vector<RoutineDef>& out) {
    out.push_back({"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO", 2, 0, titleValue<Value::Open>});
    out.push_back(
        {"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 2, 0, titleValue<Value::Updated>});
    out.push_back({"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MORA", 2, 0, titleValue<Value::Interest>});
    out.push_back({"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MULTA", 2, 0, titleValue<Value::Fine>});
    out.push_back(
        {"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_DESCONTO", 2, 0, titleValue<Value::Discount>});
    out.push_back({"KOVRA_FIN.PKG_CHEQUE_PRE.VALOR_ABERTO", 2, 0, titleValue<Value::ChequeOpen>});
}

} // namespace kovra

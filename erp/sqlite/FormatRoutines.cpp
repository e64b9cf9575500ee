/*
 * Two SQL functions and their registration: one punctuates CNPJ and CPF numbers, the other looks
 * up whether an account has children. The formatter works from its argument alone, while the
 * account lookup queries the calling connection's database. Both answer NULL for NULL.
 */
#include "erp/sqlite/Routines.h"

#include <cctype>

namespace kovra {

namespace {

// CNPJ "99.999.999/9999-99" for 14 digits, CPF "999.999.999-99" for 11; any other text comes
// back as it was. A number lost its leading zeros, so it is padded first.
void formataCnpj(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string text = valueText(v);
    std::string digits;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        if (type == SQLITE_FLOAT) {
            // Only digits before the dot count: in 191.0 the fraction's zero would otherwise make
            // it 1910.
            const auto dot = text.find('.');
            digits.clear();
            for (char c : text.substr(0, dot))
                if (std::isdigit(static_cast<unsigned char>(c)))
                    digits += c;
        }
        // The digit count picks the width: 191 is padded to 11 and becomes 000.000.001-91, while
        // the 13 digits of 1234567000195 are padded to 14 and become 01.234.567/0001-95. Text is
        // never padded.
        if (digits.size() < 11)
            digits.insert(0, 11 - digits.size(), '0');
        else if (digits.size() > 11 && digits.size() < 14)
            digits.insert(0, 14 - digits.size(), '0');
    }
    if (digits.size() == 14) {
        resultText(ctx, digits.substr(0, 2) + "." + digits.substr(2, 3) + "." +
                            digits.substr(5, 3) + "/" + digits.substr(8, 4) + "-" +
                            digits.substr(12, 2));
    } else if (digits.size() == 11) {
        resultText(ctx, digits.substr(0, 3) + "." + digits.substr(3, 3) + "." +
                            digits.substr(6, 3) + "-" + digits.substr(9, 2));
    } else {
        // The original text, not the collected digits, so letters and punctuation survive.
        resultText(ctx, text);
    }
}

// 1 when any account names this one as its parent, 0 for a leaf, NULL for an unknown account.
void possuiFilhos(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    // Both EXISTS come back in one row, which lets column 0 tell an unknown account from a leaf.
    const char* sql = "SELECT EXISTS(SELECT 1 FROM \"KOVRA_FIS.CONTA_CONTABIL\" C "
                      "WHERE C.CODIGO_CONTA_CONTABIL = ?1), "
                      "EXISTS(SELECT 1 FROM \"KOVRA_FIS.CONTA_CONTABIL\" F "
                      "WHERE F.CODIGO_CONTA_CONTABIL_PAI = ?1)";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        resultLastError(ctx, db);
        sqlite3_finalize(st);
        return;
    }
    // Binds the argument with its own SQL type, without a detour through text.
    sqlite3_bind_value(st, 1, argv[0]);
    if (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_int(st, 0) == 0)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int(ctx, sqlite3_column_int(st, 1));
    } else {
        // The query yields a row even for an unknown account, so getting none means the step
        // failed.
        resultLastError(ctx, db);
    }
    sqlite3_finalize(st);
}

} // namespace

// Only the formatter is marked deterministic; the answer of POSSUI_FILHOS changes with the table's
// rows, so SQLite must not treat it as constant.
void addFormatRoutines(std::vector<RoutineDef>& out) {
    out.push_back({"KOVRA.FORMATA_CNPJ", 1, SQLITE_DETERMINISTIC, formataCnpj});
    out.push_back({"KOVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", 1, 0, possuiFilhos});
}

} // namespace kovra

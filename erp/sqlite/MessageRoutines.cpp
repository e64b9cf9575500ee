/*
 * Answers SQL calls that turn raw database errors into user wording, and keeps the inconsistencies
 * of a failed accounting check until they are recorded or dropped. The simulated check fills the
 * session's pending list and then fails. That list lives in memory, so it outlasts the failed
 * statement; a later call on the same connection writes it to the table or clears it. Error
 * wording comes from the pattern table first, then from the text of an application error, then
 * from the cleaned first line.
 */
#include "erp/DateText.h"
#include "erp/sqlite/Routines.h"
#include "erp/sqlite/Session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace kovra {

namespace {

// Works byte by byte; the unsigned cast matters because UTF-8 bytes can be negative as char, which
// std::tolower does not accept.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A full prefix is ten characters: "ORA-", five digits and a colon, as in "ORA-20100:". The
// callers pass 0 or a position from find, so pos never exceeds the size, which compare would
// answer with an exception.
bool isOraPrefixAt(const std::string& s, std::size_t pos) {
    if (s.compare(pos, 4, "ORA-") != 0 || pos + 10 > s.size())
        return false;
    for (std::size_t i = pos + 4; i < pos + 9; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return s[pos + 9] == ':';
}

// "ORA-20xxx: text" is an application error raised on purpose: its text is already meant for the
// user. Returns the text up to the end of its line or the next "ORA-" line.
std::optional<std::string> applicationMessage(const std::string& raw) {
    for (std::size_t pos = raw.find("ORA-20"); pos != std::string::npos;
         pos = raw.find("ORA-20", pos + 1)) {
        if (!isOraPrefixAt(raw, pos))
            continue;
        std::string rest = raw.substr(pos + 10);
        // npos is the largest value, so min picks whichever end mark exists and npos means neither
        // does. "ORA-20100: Saldo negativo\nORA-06512: at ..." gives "Saldo negativo".
        const auto end = std::min(rest.find('\n'), rest.find("ORA-"));
        if (end != std::string::npos)
            rest = rest.substr(0, end);
        rest = trim(rest);
        // A prefix with nothing after it does not end the search; a later application error may
        // still carry text.
        if (!rest.empty())
            return rest;
    }
    return std::nullopt;
}

// Fallback: the first line of the message without its "ORA-nnnnn:" prefixes.
std::string plainMessage(const std::string& raw) {
    std::string text = trim(raw);
    const auto nl = text.find('\n');
    if (nl != std::string::npos)
        text = trim(text.substr(0, nl));
    // Prefixes can be stacked: "ORA-00604: ORA-01422: text" loses one per pass and ends as "text".
    // Nothing left means the unknown-error wording.
    while (isOraPrefixAt(text, 0))
        text = trim(text.substr(10));
    return text.empty() ? "Erro desconhecido." : text;
}

// The lowest SEQUENCIA whose pattern occurs in the message wins, so specific patterns must be
// numbered before general ones. Case is ignored by lowering both sides. NULL counts as empty text,
// skips the table and ends in the unknown-error wording.
void mensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string raw =
        sqlite3_value_type(argv[0]) == SQLITE_NULL ? std::string() : valueText(argv[0]);
    const std::string haystack = lower(raw);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    // Without the pattern table the routine still answers, with the fallback wording.
    if (!raw.empty() && sqlite3_prepare_v2(db,
                                           "SELECT PADRAO, MENSAGEM FROM \"KOVRA.MENSAGEM_ERRO\" "
                                           "ORDER BY SEQUENCIA",
                                           -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string pattern = lower(valueText(sqlite3_column_value(st, 0)));
            // An empty pattern would be found in every message and hide all rows after it.
            if (!pattern.empty() && haystack.find(pattern) != std::string::npos) {
                resultText(ctx, valueText(sqlite3_column_value(st, 1)));
                sqlite3_finalize(st);
                return;
            }
        }
    }
    // Also reached with st still null, when the query was skipped or could not be prepared;
    // finalizing null does nothing.
    sqlite3_finalize(st);
    if (const auto app = applicationMessage(raw))
        resultText(ctx, *app);
    else
        resultText(ctx, plainMessage(raw));
}

// Inserts the pending list in order through one prepared statement. The list is cleared only after
// the last row succeeded, so an error leaves it complete in the session.
void gravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    Session& s = sessionOf(ctx);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO \"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\" "
                           "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &st, nullptr) != SQLITE_OK) {
        resultLastError(ctx, db);
        sqlite3_finalize(st);
        return;
    }
    for (const auto& i : s.pendingInconsistencies) {
        // Bindings survive sqlite3_reset, so a missing company must be bound as NULL explicitly or
        // the row would repeat the previous one's company.
        if (i.company)
            sqlite3_bind_double(st, 1, *i.company);
        else
            sqlite3_bind_null(st, 1);
        sqlite3_bind_text(st, 2, i.date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, i.key);
        sqlite3_bind_text(st, 4, i.kind.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, i.document.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, i.description.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) {
            // The error is read from the connection before further calls on it can replace it.
            resultLastError(ctx, db);
            sqlite3_finalize(st);
            return;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Recorded once: a second call must not duplicate the rows.
    s.pendingInconsistencies.clear();
    sqlite3_result_null(ctx);
}

void zeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    sessionOf(ctx).pendingInconsistencies.clear();
    sqlite3_result_null(ctx);
}

// What the stand-in's accounting check finds, in turn. The second description is longer than
// the 250 characters a grid shows, as the ERP's detailed messages often are.
struct DemoInconsistency {
    const char* kind;
    // Starts the document number: "TR" with the first row gives "TR-000001".
    const char* prefix;
    const char* description;
};
const DemoInconsistency kDemoInconsistencies[] = {
    {"TITULO RECEBER", "TR",
     "Evento de contabilização sem conta contábil informada para o documento."},
    {"BAIXA TITULO RECEBER", "BX",
     "A baixa do título não pôde ser contabilizada: a conta contábil de juros recebidos do "
     "grupo financeiro do título não está cadastrada no plano de contas da empresa, ou está "
     "inativa para lançamentos no período. Verifique o cadastro do grupo financeiro, a conta "
     "de juros recebidos e a situação do plano de contas antes de refazer a operação."},
    {"CHEQUE PRE-DATADO", "CH", "Histórico padrão do evento de contabilização não encontrado."},
};

// Stands in for the ERP's online accounting check so that tests can provoke its failure: keeps
// `count` inconsistencies for the session and fails with the check's "CTB_ONLINE" error.
void simulaFalha(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // NULL converts to 0 and so counts as no failure; that path leaves an earlier pending list
    // untouched.
    const sqlite3_int64 count = sqlite3_value_int64(argv[0]);
    if (count <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    Session& s = sessionOf(ctx);
    const std::string given =
        argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL ? valueText(argv[1]) : "";
    const std::string today = DateText::formatDate(sessionNow(ctx));
    // Each failure replaces the list, so it holds the rows of the latest check only.
    s.pendingInconsistencies.clear();
    for (sqlite3_int64 i = 1; i <= count; ++i) {
        // Cycles through the three samples: with a count of 4, rows 1 to 4 get TR, BX, CH and TR
        // again.
        const DemoInconsistency& demo =
            kDemoInconsistencies[static_cast<std::size_t>(i - 1) % std::size(kDemoInconsistencies)];
        Session::Inconsistency inc;
        inc.company = s.company;
        inc.date = today;
        inc.key = i;
        inc.kind = demo.kind;
        char doc[32];
        std::snprintf(doc, sizeof doc, "%s-%06lld", demo.prefix, static_cast<long long>(i));
        inc.document = doc;
        inc.description = given.empty()
                              ? std::string(demo.description) + " Documento " + inc.document + "."
                              : given;
        s.pendingInconsistencies.push_back(std::move(inc));
    }
    // Shaped like a real Oracle error stack: applicationMessage keeps the text after "ORA-20100:"
    // and drops the "ORA-06512" line.
    char msg[200];
    std::snprintf(msg, sizeof msg,
                  "ORA-20100: CTB_ONLINE - A contabilização on-line encontrou %lld "
                  "inconsistência(s).\nORA-06512: at \"KOVRA_FIS.PKG_CONTABILIZACAO\", line 87",
                  static_cast<long long>(count));
    sqlite3_result_error(ctx, msg, -1);
}

} // namespace

// The argument counts given here are what lets the functions read argv without checking argc.
// SIMULA_FALHA is registered once per count, and SQLite picks the entry that fits the call.
void addMessageRoutines(std::vector<RoutineDef>& out) {
    out.push_back({"KOVRA.PKG_ERRO.MENSAGEM_ERRO", 1, 0, mensagemErro});
    out.push_back(
        {"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", 0, 0, gravaInconsistencia});
    out.push_back(
        {"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", 0, 0, zeraInconsistencia});
    // Usable from triggers too, so a test can make an ordinary write fail the check.
    out.push_back({"KOVRA_FIS.PKG_CONTABILIZACAO.SIMULA_FALHA", 1, 0, simulaFalha});
    out.push_back({"KOVRA_FIS.PKG_CONTABILIZACAO.SIMULA_FALHA", 2, 0, simulaFalha});
}

} // namespace kovra

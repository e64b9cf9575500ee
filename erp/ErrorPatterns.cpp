/*
 * Holds the table that turns database error texts into the messages users see, and renders it as
 * one SQL INSERT. The same list serves both engines: an entry pairs a fragment of an Oracle,
 * SQLite or PostgreSQL message with its Portuguese text, and errorPatternsSql leaves out the
 * PostgreSQL wordings when the target is not PostgreSQL. Nothing is matched here; the code only
 * builds the statement's text, and the caller has to run it. Several fragments share one message
 * because the engines word the same fault differently.
 */
#include "erp/ErrorPatterns.h"

namespace kovra {

namespace {

// Texts are the ERP's own wording: Brazilian Portuguese for the user.
const ErrorPattern patterns[] = {
    {10, "ORA-00001", "Registro já cadastrado. Verifique os dados informados.", false},
    {11, "UNIQUE constraint failed", "Registro já cadastrado. Verifique os dados informados.",
     false},
    {12, "duplicate key value", "Registro já cadastrado. Verifique os dados informados.", true},
    {20, "ORA-02291", "Registro relacionado não encontrado. Verifique os códigos informados.",
     false},
    {21, "ORA-02292", "Este registro possui dependentes e não pode ser excluído.", false},
    {22, "FOREIGN KEY constraint failed", "Registro relacionado não encontrado ou com dependentes.",
     false},
    {23, "violates foreign key constraint",
     "Registro relacionado não encontrado ou com dependentes.", true},
    {30, "ORA-01400", "Campo obrigatório não informado.", false},
    {31, "NOT NULL constraint failed", "Campo obrigatório não informado.", false},
    {32, "violates not-null constraint", "Campo obrigatório não informado.", true},
    {40, "ORA-01017", "Usuário ou senha inválidos.", false},
    {41, "ORA-01979", "Senha da permissão de acesso inválida.\nContate o administrador do sistema.",
     false},
    {50, "ORA-00054",
     "O registro está bloqueado por outro usuário.\nAguarde alguns instantes e tente novamente.",
     false},
    {51, "database is locked",
     "O registro está bloqueado por outro usuário.\nAguarde alguns instantes e tente novamente.",
     false},
    {52, "database table is locked",
     "O registro está bloqueado por outro usuário.\nAguarde alguns instantes e tente novamente.",
     false},
    {53, "could not obtain lock",
     "O registro está bloqueado por outro usuário.\nAguarde alguns instantes e tente novamente.",
     true},
    {60, "ORA-00942", "Tabela ou visão inexistente no banco de dados. Contate o suporte.", false},
    {61, "no such table", "Tabela ou visão inexistente no banco de dados. Contate o suporte.",
     false},
    {62, "ORA-00904", "Campo ou rotina inexistente no banco de dados. Contate o suporte.", false},
    {63, "no such column", "Campo ou rotina inexistente no banco de dados. Contate o suporte.",
     false},
    {64, "no such function", "Campo ou rotina inexistente no banco de dados. Contate o suporte.",
     false},
    {70, "ORA-03113", "A conexão com o banco de dados foi perdida. Entre novamente no sistema.",
     false},
    {71, "ORA-03114", "A conexão com o banco de dados foi perdida. Entre novamente no sistema.",
     false},
    {72, "disk I/O error", "Falha de leitura ou gravação no banco de dados. Contate o suporte.",
     false},
    {73, "unable to open database", "Não foi possível abrir o banco de dados. Contate o suporte.",
     false},
    {74, "server closed the connection",
     "A conexão com o banco de dados foi perdida. Entre novamente no sistema.", true},
    {75, "terminating connection",
     "A conexão com o banco de dados foi perdida. Entre novamente no sistema.", true},
    {80, "ORA-01722", "Número inválido.", false},
    {81, "ORA-01843", "Data inválida.", false},
    {82, "ORA-01861", "Data inválida.", false},
    {83, "ORA-01858", "Data inválida.", false},
    {84, "invalid input syntax for type numeric", "Número inválido.", true},
    {85, "invalid input syntax for type timestamp", "Data inválida.", true},
    {90, "syntax error", "Erro na instrução enviada ao banco de dados. Contate o suporte.", false},
    {91, "ORA-00933", "Erro na instrução enviada ao banco de dados. Contate o suporte.", false},
};

// Quotes text as an SQL string by doubling each single quote inside it, so that d'água becomes
// 'd''água'. Newlines pass through as they are, which the two-line messages depend on.
std::string literal(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

} // namespace

std::string errorPatternsSql(const std::string& table, bool postgres) {
    // The table name is pasted in as given, unquoted, so it must already be a name the target
    // database accepts.
    std::string sql = "INSERT INTO " + table + " (SEQUENCIA, PADRAO, MENSAGEM) VALUES ";
    // Tracks the first row written, not the first one looked at: a skipped row must not leave a
    // comma behind.
    bool first = true;
    for (const ErrorPattern& p : patterns) {
        // Without postgres, sequence 12 is skipped and 20 follows 11; the gap does no harm, as
        // only the order of the numbers counts.
        if (p.postgresOnly && !postgres)
            continue;
        // The first row comes out as (10, 'ORA-00001', '...'), and later ones bring their own
        // leading comma.
        sql += (first ? "\n (" : ",\n (") + std::to_string(p.sequence) + ", " + literal(p.pattern) +
               ", " + literal(p.message) + ")";
        first = false;
    }
    // The entries with postgresOnly false go to both engines, so VALUES is never left without a
    // row.
    return sql + ";\n";
}

} // namespace kovra

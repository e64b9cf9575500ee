/*
 * Builds the Oracle query texts for the lookup fields of the receivables window and runs none of
 * them. The search functions return lists whose quoted column aliases serve as headings, while the
 * check functions look up one code, mostly through bind parameters the caller must fill. Nothing
 * is stored between calls, so each text depends only on its arguments and the functions can be
 * called in any order. Where a caller asks for a restricted text, the helpers add a condition or
 * join that ties the rows to the sales regions of the connected database user.
 */
#include "reports/pendente_receber_v2/FiltroSql.h"

#include <QStringList>

namespace pendrec::pendentes::FiltroSql {

namespace {

// Gives plain decimal digits with no grouping separators, so 1234567 becomes "1234567" whatever
// the locale and can stand in SQL as a number.
QString inteiro(long long v) {
    return QString::number(v);
}

// The user's regions, for the customer's region column `coluna`.
QString regioesDoUsuario(const QString& coluna) {
    // USER is the Oracle session's own user, so the result depends on the login that runs the
    // query and no parameter is needed. Using IN rather than a join keeps a customer row from
    // being repeated when several links match.
    return coluna + QStringLiteral(" IN (SELECT RV.SEQUENCIAL_REGIAO_VENDA\n"
                                   "    FROM KOVRA_FIN.REGIAO_VENDA RV\n"
                                   "    JOIN KOVRA_FIN.REGIAO_USUARIO RU\n"
                                   "      ON RU.SEQUENCIAL_REGIAO_VENDA = "
                                   "RV.SEQUENCIAL_REGIAO_VENDA\n"
                                   "   WHERE RU.USUARIO = USER)");
}

// Leaf accounts of the company's chart of accounts (or of the company it is a branch of),
// joined to the accounts X by their code column `codigo`.
QString planoDeContas(const QString& codigo, const QString& empresa) {
    // The text brings its own JOIN and WHERE, so it must directly follow a FROM item aliased X
    // that has no WHERE yet; callers wrap their query in a subselect for this. Both placeholders
    // are filled in a single arg call, and %2 is used twice, so a parameter name passed as
    // `empresa` appears twice in the text.
    return QStringLiteral("  JOIN KOVRA_FIS.CONTA_CONTABIL CC ON X.%1 = CC.CONTA\n"
                          " WHERE KOVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS("
                          "CC.CODIGO_CONTA_CONTABIL) = 0\n"
                          "   AND (CC.CODIGO_EMPRESA = %2\n"
                          "        OR CC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA\n"
                          "                                   FROM KOVRA_FIS.FILIAL F\n"
                          "                                  WHERE F.CODIGO_EMPRESA_FILIAL = "
                          "%2))")
        .arg(codigo, empresa);
}

// Company 0 compares the column with itself, which keeps every row with a company code; company 7
// reduces to CODIGO_EMPRESA = 7.
QString condicaoEmpresa(long long empresa) {
    return QStringLiteral("CODIGO_EMPRESA = DECODE(NVL(%1, 0), 0, CODIGO_EMPRESA, %1)")
        .arg(inteiro(empresa));
}

} // namespace

QString literal(const QString& texto) {
    QString t = texto;
    // Inner quotes are doubled before the outer ones are added, otherwise the delimiters would be
    // doubled too. O'Neil becomes 'O''Neil', which Oracle reads back as the original text.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString identificador(const QString& nome) {
    QString t = nome;
    // Same order as in literal(): the inner quotes first, then the delimiters, so the label stays
    // a single column alias even with spaces or quotes in it.
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString condicaoRegiaoUsuario(const QString& alias) {
    return regioesDoUsuario(alias + QStringLiteral(".SEQUENCIAL_REGIAO_VENDA"));
}

QString pesquisaGrupo() {
    return QStringLiteral("SELECT CODIGO_GRUPO_EMPENHO \"Código\", DESCRICAO \"Descrição\"\n"
                          "  FROM KOVRA_GER.GRUPO_EMPENHO\n"
                          " WHERE TIPO IN ('R')\n"
                          " ORDER BY DESCRICAO");
}

QString pesquisaConta(long long grupo, bool unificado, long long empresa) {
    QString contas = QStringLiteral("SELECT CODIGO_EMPENHO \"Código\", DESCRICAO \"Descrição\"\n"
                                    "  FROM KOVRA_GER.EMPENHO\n"
                                    " WHERE ATIVO = 1\n"
                                    "   AND TIPO_EMPENHO_FINANCEIRO = 1");
    // Added while the text still ends in its WHERE clause; after the wrapping below, the group
    // column would no longer be visible.
    if (grupo != 0)
        contas += QStringLiteral("\n   AND CODIGO_GRUPO_EMPENHO = ") + inteiro(grupo);
    if (!unificado)
        return contas;
    // The outer query sees only the aliases of the inner one, so the join column must be spelled
    // "Código" exactly as it is there, quotes and accent included.
    return QStringLiteral("SELECT X.\"Código\", X.\"Descrição\"\n  FROM (") + contas +
           QStringLiteral(") X\n") + planoDeContas(QStringLiteral("\"Código\""), inteiro(empresa));
}

// Returns the active flag, type and group as columns instead of filtering on them as pesquisaConta
// does. An inactive account therefore still yields a row, and the caller has to test those values
// itself.
QString validaConta(bool unificado) {
    const QString conta = QStringLiteral(
        "SELECT ATIVO, TIPO_EMPENHO_FINANCEIRO, CODIGO_GRUPO_EMPENHO, DESCRICAO, CODIGO_EMPENHO\n"
        "  FROM KOVRA_GER.EMPENHO\n"
        " WHERE CODIGO_EMPENHO = :codigo_empenho");
    if (!unificado)
        return conta;
    // X.* leaves out the columns of the joined chart of accounts, so both modes return the same
    // fields.
    return QStringLiteral("SELECT X.*\n  FROM (") + conta + QStringLiteral(") X\n") +
           planoDeContas(QStringLiteral("CODIGO_EMPENHO"), QStringLiteral(":codigo_empresa"));
}

// A head office is a customer whose own document equals its CGC_MATRIZ. The document label is
// known only at run time and becomes the heading of the third column.
QString pesquisaMatriz(bool restrito, const QString& rotuloDocumento) {
    QString sql = QStringLiteral("SELECT DISTINCT C.CODIGO_CLIENTE \"Código\", E.NOME \"Matriz\", "
                                 "C.CGC_MATRIZ %1\n"
                                 "  FROM KOVRA_FIN.CLIENTE C\n"
                                 "  JOIN KOVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE\n"
                                 " WHERE C.CGC = C.CGC_MATRIZ")
                      .arg(identificador(rotuloDocumento));
    if (restrito)
        sql += QStringLiteral("\n   AND ") + condicaoRegiaoUsuario(QStringLiteral("C"));
    return sql + QStringLiteral("\n ORDER BY C.CGC_MATRIZ");
}

QString validaMatriz(bool restrito) {
    QString sql =
        QStringLiteral("SELECT DISTINCT C.CGC_MATRIZ \"CNPJ\", E.NOME \"Matriz\", E.ID_ENTIDADE\n"
                       "  FROM KOVRA_FIN.CLIENTE C\n"
                       "  JOIN KOVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE\n"
                       " WHERE C.CGC = C.CGC_MATRIZ\n"
                       "   AND C.CODIGO_CLIENTE = :CODIGO_CLIENTE");
    // The condition can be appended with AND because the base text already has a WHERE.
    if (restrito)
        sql += QStringLiteral("\n   AND ") + condicaoRegiaoUsuario(QStringLiteral("C")) +
               QStringLiteral("\n ORDER BY C.CGC_MATRIZ");
    return sql;
}

// A null pointer, not an empty text, means that no head office was chosen. Given one, the list
// holds its other units and leaves out the head office itself, whose CGC equals CGC_MATRIZ.
QString pesquisaCliente(bool restrito, const QString* documentoMatriz,
                        const QString& rotuloDocumento) {
    QString sql = QStringLiteral("SELECT DISTINCT C.CODIGO_CLIENTE \"Código\", C.RAZAO_SOCIAL "
                                 "\"Razão Social\",\n"
                                 "       C.NOME_FANTAZIA \"Nome Fantasia\", C.CGC %1\n"
                                 "  FROM KOVRA_FIN.CLIENTE C")
                      .arg(identificador(rotuloDocumento));
    // The base text has no WHERE, so the optional conditions are collected first: none gives no
    // WHERE, one follows it alone, and two are joined with AND. The label was already filled in by
    // arg, so a percent sign in the document is not taken for a placeholder.
    QStringList condicoes;
    if (documentoMatriz)
        condicoes << QStringLiteral("C.CGC <> C.CGC_MATRIZ")
                  << QStringLiteral("C.CGC_MATRIZ = ") + literal(*documentoMatriz);
    if (restrito)
        condicoes << condicaoRegiaoUsuario(QStringLiteral("C"));
    if (!condicoes.isEmpty())
        sql += QStringLiteral("\n WHERE ") + condicoes.join(QStringLiteral("\n   AND "));
    return sql + QStringLiteral("\n ORDER BY C.CGC");
}

QString validaClienteRestrito() {
    return QStringLiteral("SELECT DISTINCT C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC\n"
                          "  FROM KOVRA_FIN.CLIENTE C\n"
                          " WHERE C.CODIGO_CLIENTE = DECODE(:CODIGO_CLIENTE, 0, C.CGC, "
                          ":CODIGO_CLIENTE)\n"
                          "   AND ") +
           condicaoRegiaoUsuario(QStringLiteral("C"));
}

QString pesquisaMoeda() {
    return QStringLiteral("SELECT CODIGO_INDICE \"Código\", DESCRICAO \"Descrição\"\n"
                          "  FROM KOVRA_FIN.INDICE");
}

// DISTINCT collapses a region that is linked to the user more than once into one row.
QString pesquisaRegiao(bool restrito) {
    if (!restrito)
        return QStringLiteral(
            "SELECT DISTINCT RV.NOME \"Nome\", RV.SEQUENCIAL_REGIAO_VENDA \"Região\"\n"
            "  FROM KOVRA_FIN.REGIAO_VENDA RV");
    return QStringLiteral("SELECT DISTINCT RV.NOME \"Nome\", RV.SEQUENCIAL_REGIAO_VENDA "
                          "\"Região\"\n"
                          "  FROM KOVRA_FIN.REGIAO_VENDA RV\n"
                          "  JOIN KOVRA_FIN.REGIAO_USUARIO RU\n"
                          "    ON RU.SEQUENCIAL_REGIAO_VENDA = RV.SEQUENCIAL_REGIAO_VENDA\n"
                          " WHERE RU.USUARIO = USER");
}

namespace {

// FROM part shared by the agent search and the restricted check; callers rely on the aliases R and
// P. The inner join gives one row per agent and region, so an agent in three regions appears three
// times and one without a region not at all.
QString agentesDasRegioes(bool restrito) {
    QString sql =
        QStringLiteral("  FROM KOVRA_FIN.REPRESENTANTE R\n"
                       "  JOIN KOVRA_FIN.REGIAO_REPRESENTANTE P ON P.CODIGO_REPRESENTANTE = "
                       "R.CODIGO_REPRESENTANTE");
    if (restrito)
        sql += QStringLiteral("\n  JOIN KOVRA_FIN.REGIAO_USUARIO U\n"
                              "    ON U.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA\n"
                              "   AND U.USUARIO = USER");
    return sql;
}

} // namespace

// DISTINCT undoes the repetition by region. Region 0 adds no WHERE, so agents of all joined
// regions are listed.
QString pesquisaAgente(bool restrito, long long regiao) {
    QString sql = QStringLiteral("SELECT DISTINCT R.CODIGO_REPRESENTANTE \"Código Representante\", "
                                 "R.RAZAO_SOCIAL \"Razão Social\",\n"
                                 "       R.CGC_CPF \"Cgc/Cpf\"\n") +
                  agentesDasRegioes(restrito);
    if (regiao != 0)
        sql += QStringLiteral("\n WHERE P.SEQUENCIAL_REGIAO_VENDA = DECODE(%1, 0, "
                              "P.SEQUENCIAL_REGIAO_VENDA, %1)")
                   .arg(inteiro(regiao));
    // With DISTINCT, Oracle sorts only by selected expressions, hence the sort by the alias.
    return sql + QStringLiteral("\n ORDER BY \"Código Representante\"");
}

// Region parameter 0 accepts any region the user is linked to. A null one matches nothing, as the
// column is then compared with null, so bind 0 for "no region". The same name can come back in
// several rows, one per matching region.
QString validaAgenteRestrito() {
    return QStringLiteral("SELECT R.RAZAO_SOCIAL\n") + agentesDasRegioes(true) +
           QStringLiteral("\n WHERE P.SEQUENCIAL_REGIAO_VENDA = DECODE(:SEQUENCIAL_REGIAO_VENDA, "
                          "0, P.SEQUENCIAL_REGIAO_VENDA,\n"
                          "                                          :SEQUENCIAL_REGIAO_VENDA)\n"
                          "   AND R.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE");
}

QString validaAgente() {
    return QStringLiteral("SELECT RAZAO_SOCIAL\n"
                          "  FROM KOVRA_FIN.REPRESENTANTE\n"
                          " WHERE CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE");
}

QString pesquisaBordero(long long empresa) {
    // DECODE treats two nulls as equal, unlike the = operator, so a borderô without a factoring
    // code shows as 'Banco'.
    return QStringLiteral("SELECT SEQUENCIAL_BORDERO \"Borderô\", CODIGO_CARTEIRA \"Carteira\", "
                          "TAXA \"Taxa\",\n"
                          "       DECODE(CODIGO_FACTORING, NULL, 'Banco', 'Factoring') "
                          "\"Tipo Entidade\"\n"
                          "  FROM KOVRA_FIN.BORDERO\n"
                          " WHERE ") +
           condicaoEmpresa(empresa);
}

// Both numbers are written into the text, leaving no parameters to bind. Number 0 accepts any
// borderô of the company; 15 accepts only that one.
QString validaBordero(long long empresa, long long numero) {
    return QStringLiteral("SELECT SEQUENCIAL_BORDERO\n"
                          "  FROM KOVRA_FIN.BORDERO\n"
                          " WHERE ") +
           condicaoEmpresa(empresa) +
           QStringLiteral("\n   AND SEQUENCIAL_BORDERO = DECODE(NVL(%1, 0), 0, "
                          "NVL(SEQUENCIAL_BORDERO, 0), %1)")
               .arg(inteiro(numero));
}

QString pesquisaInstrucao() {
    return QStringLiteral("SELECT CODIGO_INSTRUCAO_COBRANCA \"Código\", DESCRICAO \"Descrição\"\n"
                          "  FROM KOVRA_FIN.INSTRUCAO_COBRANCA\n"
                          " ORDER BY DESCRICAO");
}

QString empresas() {
    // Column names of a UNION come from its first SELECT, so row 0 sets them for the real
    // companies. The format '09' pads to two digits and keeps a place for the sign: company 7 is
    // shown as "( 07) " followed by its name.
    return QStringLiteral(
        "SELECT 0 CODIGO_EMPRESA, '<Todas>' RAZAO_SOCIAL, '<Todas>' DESCRICAO FROM DUAL\n"
        "UNION ALL\n"
        "SELECT E.CODIGO_EMPRESA,\n"
        "       '(' || TO_CHAR(E.CODIGO_EMPRESA, '09') || ') ' || NVL(E.RAZAO_SOCIAL, '') "
        "RAZAO_SOCIAL,\n"
        "       E.RAZAO_SOCIAL DESCRICAO\n"
        "  FROM KOVRA_FIS.EMPRESA E\n"
        " WHERE E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM KOVRA.EMPRESAS_PERMITIDAS P)\n"
        " ORDER BY RAZAO_SOCIAL");
}

} // namespace pendrec::pendentes::FiltroSql

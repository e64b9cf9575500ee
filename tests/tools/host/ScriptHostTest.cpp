// pendrec-host --script as a user runs it: the real plug-in's window and search dialog, driven
// line by line without a display. Expected names come from direct SQL on the same database.

#include "HostRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using host_run::sql;

// The result of one run plus the text of its PDF. The text stays empty when the run wrote no file,
// so a check for something in it then fails.
struct HostRun : host_run::Result {
    QString pdf; // the text of the PDF written, if any
};

// Runs one script as the given user in a temporary directory of its own, so that no file passes
// from one run to the next. Without withPdf the host gets no --pdf option and a print line in the
// script is refused.
HostRun runScript(const QString& script, const char* user = "DEMO", bool withPdf = true) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    HostRun r;
    // Only the base part is assigned, which leaves pdf to be filled below. The qualified name
    // reaches the shared runner, not this function again.
    static_cast<host_run::Result&>(r) = host_run::runScript(
        script.toUtf8(), dir.path(),
        withPdf ? QStringList{QStringLiteral("--pdf"), pdf} : QStringList(), user);
    // The text must be read here: dir deletes the directory and the PDF in it when the function
    // returns. A script that stopped before its print line leaves no file.
    if (QFile::exists(pdf))
        r.pdf = host_run::pdfText(pdf);
    return r;
}

// Fills code fields in three ways (search dialog, typing and leaving, typing and Enter), then
// prints. Each name is checked twice where it matters: in the window by an expect line and, for
// client and currency, in the text of the PDF.
TEST(ScriptHost, PicksChecksAndPrintsWithTheDescriptionsInTheHeader) {
    const QString servicos = sql(QStringLiteral(
        "SELECT DESCRICAO FROM \"KOVRA_GER.GRUPO_EMPENHO\" WHERE CODIGO_GRUPO_EMPENHO = 20"));
    // A client with at least one title that has no DATA_BAIXA, has origin F and index 1, the index
    // the script types into edtMoeda. MIN gives one value, the same on each run over the same
    // data.
    const QString cliente = sql(QStringLiteral(
        "SELECT MIN(CODIGO_CLIENTE) FROM \"KOVRA_FIN.TITULO_RECEBER\" WHERE DATA_BAIXA IS NULL "
        "AND ORIGEM = 'F' AND CODIGO_INDICE = 1"));
    const QString razao = sql(
        QStringLiteral("SELECT RAZAO_SOCIAL FROM \"KOVRA_FIN.CLIENTE\" WHERE CODIGO_CLIENTE = %1")
            .arg(cliente));
    const QString real =
        sql(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_FIN.INDICE\" WHERE CODIGO_INDICE = 1"));
    // The group goes back to 0 after its check, so that it does not narrow the report. The answer
    // line follows the leave that raises the message about currency 99. The four names go in
    // through one arg() call, so a percent sign inside a name read from the database is not taken
    // for another placeholder.
    const HostRun r = runScript(QStringLiteral("# the group through its search dialog\n"
                                               "click btnGrupo\n"
                                               "expect ComboBox1 Descrição\n"
                                               "expect ComboBox2 Contendo\n"
                                               "type Word_Search servi\n"
                                               "key Word_Search Enter\n"
                                               "expect edtGrupo 20\n"
                                               "expect txtGrupo %1\n"
                                               "type edtGrupo 0\n"
                                               "leave edtGrupo\n"
                                               "\n"
                                               "type edtMoeda 99\n"
                                               "leave edtMoeda\n"
                                               "answer ok\n"
                                               "expect lblDescMoeda < Todas >\n"
                                               "type edtMoeda 1\n"
                                               "key edtMoeda Enter\n"
                                               "expect lblDescMoeda %2\n"
                                               "type edtCliente %3\n"
                                               "leave edtCliente\n"
                                               "expect txtCliente %4\n"
                                               "print\n")
                                    .arg(servicos, real, cliente, razao));
    EXPECT_EQ(r.status, 0) << r.errors.toStdString();
    // The whole list is compared: the unknown currency gives its one message, and a second message
    // from any other step fails the test.
    EXPECT_EQ(r.messages(), QStringList{QStringLiteral("Indice inválido ou não cadastrado.")});
    EXPECT_TRUE(r.pdf.contains(QStringLiteral("Cliente: %1 - %2").arg(cliente, razao)))
        << r.pdf.toStdString();
    EXPECT_TRUE(r.pdf.contains(QStringLiteral("Moeda: 1 - ") + real)) << r.pdf.toStdString();
}

// Regions 2 and 3 are the ones this login may see. Region 4 is refused and the label falls back to
// "< Todas >", region 3 is found by search, and a head office outside both regions is refused with
// its code and name emptied.
TEST(ScriptHost, RestrictedLoginIsRefusedOutsideItsRegions) {
    const QString regiaoSul = sql(QStringLiteral(
        "SELECT NOME FROM \"KOVRA_FIN.REGIAO_VENDA\" WHERE SEQUENCIAL_REGIAO_VENDA = 3"));
    // A client that is its own head office and lies in neither region. IFNULL turns a missing
    // region into 0, because NULL NOT IN (2, 3) is not true in SQL and would drop those clients
    // from the choice.
    const QString matrizFora = sql(QStringLiteral(
        "SELECT MIN(CODIGO_CLIENTE) FROM \"KOVRA_FIN.CLIENTE\" WHERE CGC = CGC_MATRIZ AND "
        "IFNULL(SEQUENCIAL_REGIAO_VENDA, 0) NOT IN (2, 3)"));
    // The last two expect lines have no text after the name: they ask for an empty field.
    const HostRun r = runScript(QStringLiteral("type NumEdit1 4\n"
                                               "leave NumEdit1\n"
                                               "answer ok\n"
                                               "expect Label5 < Todas >\n"
                                               "type NumEdit1 0\n"
                                               "leave NumEdit1\n"
                                               "key NumEdit1 F3\n"
                                               "type Word_Search regi\n"
                                               "key Word_Search Enter\n"
                                               "expect NumEdit1 3\n"
                                               "expect Label5 %1\n"
                                               "type edtMatriz %2\n"
                                               "leave edtMatriz\n"
                                               "answer ok\n"
                                               "expect edtMatriz\n"
                                               "expect txtMatriz\n")
                                    .arg(regiaoSul, matrizFora),
                                "VENDEDOR_SUL", false);
    EXPECT_EQ(r.status, 0) << r.errors.toStdString();
    // Both refusals, in the order the script causes them.
    EXPECT_EQ(r.messages(),
              (QStringList{QStringLiteral("Região de venda não cadastrada para o usuário!"),
                           QStringLiteral("O \"CNPJ\" não existe ou o usuário não tem permissão de "
                                          "visualiza-lo!")}));
}

TEST(ScriptHost, ExitStatusTellsFailedChecksFromBadLines) {
    struct Case {
        const char* script;
        int status;
        const char* stderrHas;
    };
    const Case cases[] = {
        {"expect txtGrupo Nada\n", 1, "line 1: expect txtGrupo: \"< Todos >\", not \"Nada\""},
        {"# comment\n\nfrobnicate edtGrupo\n", 2, "line 3: unknown command \"frobnicate\""},
        {"type edtGrupo 10\nclick NoSuchButton\nexpect txtGrupo x\n", 2,
         "line 2: no control named NoSuchButton"},
        {"key edtGrupo F13\n", 2, "line 1: unknown key \"F13\""},
        {"print\n", 2, "line 1: print needs --pdf OUT.pdf"},
        // A search dialog left open: the script did not do what it meant to there.
        {"click btnMoeda\n", 2, "the script ended with the dialog F_PesquisaGlobal5 open"},
        {"click btnMoeda\nkey Word_Search Escape\n", 0, ""},
        // A message box answered with a button it does not have.
        {"answer yes\ntype edtMoeda 99\nleave edtMoeda\n", 1, "the message offers OK, not yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case is a new run, so no dialog or field value carries over. None gets a PDF path,
        // which is what makes the print case fail.
        const HostRun r = runScript(QString::fromUtf8(c.script), "DEMO", false);
        EXPECT_EQ(r.status, c.status) << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.stderrHas))) << r.errors.toStdString();
    }
}

} // namespace

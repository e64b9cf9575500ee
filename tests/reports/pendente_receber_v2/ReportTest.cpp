// The printed report: groups, captions, total rows per currency and page set-up, produced by
// "Imprime" to a PDF file and read back with pdftotext. The data is a small purpose-made set of
// titles; expected totals come from Esperado.cpp.

#include "ErpFixture.h"
#include "Esperado.h"
#include "TestSupport.h"

#include "framework/TF_Preview.h"
#include "framework/TNumEdit.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ScriptedDialogs.h"
#include "platform/report/model/CheckMark.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/Line.h"
#include "platform/report/model/Page.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/viewer/ReportViewer.h"
#include "reports/pendente_receber_v2/PlanilhaVencimentos.h"
#include "reports/pendente_receber_v2/RelatorioPendentesReceber.h"
#include "reports/pendente_receber_v2/TDateEdit.h"
#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"
#include "tests/platform/sheet/LibreOffice.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <set>

using pendrec::forms::ScriptedDialogs;
using namespace pendrec::pendentes;
using pendrec::framework::TNumEdit;

namespace {

// The same day the fixture types into the window as 15/03/2024. The window and the expected values
// must share it, because amounts and instructions depend on the base date. Of the titles below,
// only 9003 falls due before it, by 24 days.
const QString kDataBase = QStringLiteral("2024-03-15 00:00:00");
// History of title 9001 alone, long enough that the column must break it. The Ofício test relies
// on no printed line holding the whole text.
const QString kHistoricoLongo = QStringLiteral(
    "Venda conforme pedido 4711 com entrega parcelada em tres etapas e frete por conta do "
    "cliente, observacoes adicionais registradas pelo setor comercial para conferencia futura");

// Titles: key, account, customer, emission, due date, currency, net value.
struct Titulo {
    // Also gives the document number: key 9001 is stored with number T9001, which is how tests
    // find a title's row in the printed text.
    int chave;
    // Stored as CODIGO_EMPENHO, the field the expected results are grouped on as the account.
    int conta;
    int cliente;
    const char* emissao;
    const char* vencimento;
    int moeda;
    // Written to both the gross and the net column, with addition and discount at zero, so the two
    // start equal.
    double liquido;
};
// Currencies of the demo: 1 national (R$), 2 first foreign (US$), 3 second foreign, 4 not
// configured (counted as national).
const Titulo kTitulos[] = {
    {9001, 1001, 1, "2024-03-01", "2024-04-01", 1, 1000.00},
    {9002, 1001, 1, "2024-03-01", "2024-04-10", 3, 500.00},
    {9003, 1001, 3, "2024-03-01", "2024-02-20", 1, 250.00},
    {9004, 1001, 3, "2024-03-05", "2024-04-05", 4, 300.00},
    {9005, 1002, 4, "2024-03-02", "2024-05-01", 1, 700.00},
    {9006, 1002, 1, "2024-03-02", "2024-05-01", 1, 40.50},
    {9007, 1003, 2, "2024-03-10", "2024-04-10", 2, 120.00},
};

// Builds the database on the first call and hands the same one to every test after that. A test
// that changes rows must put them back, or later tests that count on these seven titles fail. The
// object is left undeleted on purpose of lifetime: it is not torn down after the QApplication that
// lives in main.
ErpFixture& erp() {
    static ErpFixture* fixture = [] {
        auto* f = new ErpFixture(120);
        // Rows that hang on titles go before the titles themselves. The settings then map
        // currencies 1, 2 and 3, leaving 4 without a role, which is what title 9004 needs.
        f->exec(QStringLiteral("DELETE FROM \"KOVRA_FIN.INSTRUCAO_TITULO\";"
                               "DELETE FROM \"KOVRA_FIN.BAIXA_TITULO_RECEBER\";"
                               "DELETE FROM \"KOVRA_FIN.TITULO_RECEBER\";"
                               "UPDATE \"KOVRA.CONFIG_KOVRA\" SET MOEDA_NACIONAL = 1, "
                               "MOEDA_ESTRANGEIRA1 = 2, MOEDA_ESTRANGEIRA2 = 3"));
        for (const Titulo& t : kTitulos) {
            // Each arg() call fills the lowest marker still open, so the calls must keep this
            // order: key, the two dates, history, customer, account, currency, value. %1 and %8
            // occur twice and are both filled by one call. The history brings its own quotes
            // because it is inserted as a finished SQL literal.
            f->exec(QStringLiteral(
                        "INSERT INTO \"KOVRA_FIN.TITULO_RECEBER\" (SEQUENCIAL_TITULO_RECEBER, "
                        "CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, DATA_EMISSAO, "
                        "DATA_VENCIMENTO, PRAZO, HISTORICO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, "
                        "CODIGO_EMPENHO, ID_ESPECIE_COBRANCA, CODIGO_INDICE, VALOR_BRUTO, "
                        "VALOR_LIQUIDO, ACRESCIMO, DESCONTO, TAXA_JUROS_MES, PERCENTUAL_MULTA, "
                        "TIPO_DOC, TIPO, ORIGEM) VALUES (%1, 1, 1, 'T%1', '%2 00:00:00', "
                        "'%3 00:00:00', 30, %4, %5, 101, %6, 1, %7, %8, %8, 0, 0, 2.0, 2.0, "
                        "'DUP', 'P', 'F')")
                        .arg(t.chave)
                        .arg(QLatin1String(t.emissao), QLatin1String(t.vencimento))
                        .arg(t.chave == 9001
                                 ? QLatin1Char('\'') + kHistoricoLongo + QLatin1Char('\'')
                                 : QStringLiteral("'Historico %1'").arg(t.chave))
                        .arg(t.cliente)
                        .arg(t.conta)
                        .arg(t.moeda)
                        .arg(t.liquido, 0, 'f', 2));
        }
        // There is no column list, so the values follow the table's own column order. One
        // instruction is dated on the base date and the other five days earlier, to tell a printed
        // instruction from one left out.
        f->exec(QStringLiteral("INSERT INTO \"KOVRA_FIN.INSTRUCAO_TITULO\" VALUES "
                               "(1, 9001, 1, '2024-03-15 00:00:00'), "
                               "(2, 9005, 2, '2024-03-10 00:00:00')"));
        return f;
    }();
    return *fixture;
}

// Totals of one printed group. The gross sum covers the same titles as the national one, so
// foreign titles add to e1 or e2 and leave both of the others untouched.
struct Grupo {
    double nacional = 0, bruto = 0, e1 = 0, e2 = 0;
};

// Sums per group key over the titles the report must list.
template <class Chave>
std::map<Chave, Grupo> somaPor(const ResultadoEsperado& r,
                               std::function<Chave(const TituloEsperado&)> chave) {
    // The map keeps its keys in ascending order. Callers walk it alongside the printed lines, so
    // the key must sort the way the report prints its groups.
    std::map<Chave, Grupo> out;
    for (const auto& [k, t] : r.titulos) {
        // Creates the group with zeros on first sight, even if no national title follows. Account
        // 1003 has just title 9007, in currency 2, so it still gets a group with a national total
        // of 0.
        Grupo& g = out[chave(t)];
        // Class X is summed together with N, so a title in the unconfigured currency raises the
        // national total.
        if (t.classe == QLatin1String("N") || t.classe == QLatin1String("X")) {
            g.nacional += t.atualizado;
            g.bruto += t.bruto;
        }
        if (t.classe == QLatin1String("E1"))
            g.e1 += t.atualizado;
        if (t.classe == QLatin1String("E2"))
            g.e2 += t.atualizado;
    }
    return out;
}

// Gives each test its own window, temporary folder and scripted message boxes over the shared
// database. A test sets controls, calls imprime() and then checks the text, the PDF or the
// report's components, which hold the state of the last run.
class Relatorio : public ::testing::Test {
protected:
    void SetUp() override {
        erp();
        defineEmpresaAtual(erp(), 1);
        // A failure here skips the test body, but TearDown still runs. That is harmless because w
        // is still null and deleting null does nothing.
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
        qputenv("PENDREC_PRINTER_PDF", pdf.toUtf8());
        w = abreJanela();
        // The window and filtro are set side by side to the same base date. A test that changes a
        // filter in the window and compares with calculaEsperado must change filtro too, since
        // nothing links them.
        controle<QCheckBox>(w, "cbxDataBase")->setChecked(true);
        controle<TDateEdit>(w, "edtDataBase")->setText(QStringLiteral("15/03/2024"));
        filtro.dataBase = kDataBase;
        filtro.filtraDataBase = true;
    }
    // The window goes while the dialog service and the folder still exist, as members are
    // destroyed after TearDown. Dropping the variable keeps the next test from inheriting a path
    // in a removed folder.
    void TearDown() override {
        delete w;
        qunsetenv("PENDREC_PRINTER_PDF");
    }

    // Prints with "Imprime" and returns the PDF's lines.
    QStringList imprime() {
        // Without this, the file of an earlier run in the same test would satisfy the existence
        // check below even if nothing was printed.
        QFile::remove(pdf);
        w->B_Imprime()->click();
        QApplication::processEvents();
        // Any message box means the run did not go as planned, and its text is shown in the
        // failure. These checks are EXPECT and not ASSERT because a function that returns a value
        // cannot use ASSERT.
        EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
        EXPECT_TRUE(QFile::exists(pdf));
        // Keeps the whole text for searches that span lines or count occurrences. The returned
        // list is the same text cut at line ends.
        texto = textoPdf(pdf);
        // Setting this variable writes the extracted text to stderr, which helps when a layout
        // change breaks an expression.
        if (qEnvironmentVariableIsSet("RPENDENTE_DUMP"))
            std::fprintf(stderr, "%s\n", qPrintable(texto));
        return texto.split(QLatin1Char('\n'));
    }
    pendrec::report::Component* componente(const char* nome) {
        return w->ppRelatorio()->component(QLatin1String(nome));
    }
    // Reads the tick from the report component, not from the PDF, so it is meaningful after a run
    // has applied the window's choices.
    bool marcado(const char* nome) {
        return w->ppRelatorio()
            ->component<pendrec::report::CheckMark>(QLatin1String(nome))
            ->checked();
    }

    // Must be declared before servico, which holds its address. Members are destroyed in reverse
    // order, so the service is gone before the dialogs it points to.
    ScriptedDialogs dialogos;
    pendrec::forms::ScopedDialogService servico{&dialogos};
    QTemporaryDir dir;
    QString pdf;
    QString texto;
    FiltroEsperado filtro;
    // Opened in SetUp, owned by the fixture and deleted in TearDown.
    TF_RPendenteReceberV2* w = nullptr;
};

// Returns the index of the first line from desde on that contains the text, or -1. Tests read a
// result of 0 or more as present and a negative one as absent.
int linhaCom(const QStringList& linhas, const QString& texto, int desde = 0) {
    for (int i = desde; i < linhas.size(); ++i)
        if (linhas[i].contains(texto))
            return i;
    return -1;
}

// The foreign rows printed under the total row at index i: the lines that follow it up to
// the next line without a currency amount.
QStringList linhasEstrangeiras(const QStringList& linhas, int i) {
    QStringList out;
    for (int j = i + 1; j < linhas.size(); ++j) {
        const QString l = linhas[j].trimmed();
        // Blank lines between the total and its foreign rows come from the text extraction and do
        // not end the block.
        if (l.isEmpty())
            continue;
        if (!(l.startsWith(QStringLiteral("US$")) || l.startsWith(QStringLiteral("€"))))
            break;
        // Column padding is squeezed to single spaces, so a row can be compared with a plain
        // symbol, space and amount.
        out << l.simplified();
    }
    return out;
}

// The PDF's bookmarks as qpdf reads them: depth (1 = top) and title, in document order.
void juntaMarcadores(const QJsonArray& nos, int nivel, std::vector<std::pair<int, QString>>& out) {
    // Adds a node before its children, which keeps document order. A node without "kids" yields an
    // empty array, and that ends the recursion.
    for (const QJsonValue& no : nos) {
        out.emplace_back(nivel, no[QLatin1String("title")].toString());
        juntaMarcadores(no[QLatin1String("kids")].toArray(), nivel + 1, out);
    }
}

std::vector<std::pair<int, QString>> marcadores(const QString& pdf) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), pdf});
    // If qpdf cannot start, fails or overruns the 30 seconds, the output does not parse and the
    // list comes back empty. The caller then fails on missing bookmarks.
    qpdf.waitForFinished(30000);
    const QJsonDocument json = QJsonDocument::fromJson(qpdf.readAllStandardOutput());
    std::vector<std::pair<int, QString>> out;
    juntaMarcadores(json[QLatin1String("outlines")].toArray(), 1, out);
    return out;
}

TEST_F(Relatorio, ContaDataEClienteComTotaisPorMoeda) {
    const ResultadoEsperado r = calculaEsperado(erp(), filtro);
    // Guards the comparison itself: with fewer expected titles than the seven inserted, the sums
    // below could agree for the wrong reason.
    ASSERT_EQ(r.titulos.size(), std::size(kTitulos));
    const QStringList linhas = imprime();
    // A4 on its side, 297 by 210 mm.
    EXPECT_EQ(tamanhoPaginaPdf(pdf), QStringLiteral("842 x 595 pts (A4)"));

    // One header line per account.
    for (const char* conta :
         {"Conta Contábil: 1001 - ", "Conta Contábil: 1002 - ", "Conta Contábil: 1003 - "})
        EXPECT_GE(linhaCom(linhas, QString::fromUtf8(conta)), 0) << conta;

    // The key type is written out because it cannot be deduced from a lambda.
    const auto porConta = somaPor<long long>(r, [](const TituloEsperado& t) { return t.empenho; });
    int desde = 0;
    for (const auto& [conta, g] : porConta) {
        // The search resumes after the previous total, so each row is tied to its own account and
        // the accounts must print in ascending order.
        const int i = linhaCom(linhas, QStringLiteral("Total Conta Contábil"), desde);
        ASSERT_GE(i, 0) << conta;
        SCOPED_TRACE(linhas[i].toStdString());
        EXPECT_TRUE(linhas[i].contains(QStringLiteral("R$")));
        EXPECT_TRUE(linhas[i].contains(dinheiro(g.nacional)));
        EXPECT_TRUE(linhas[i].contains(dinheiro(g.bruto)));
        QStringList esperadas;
        // The first foreign row appears when either foreign sum is positive, the second only when
        // its own is. Account 1001 has 9002 in currency 3, so it expects a US$ row of zero and a €
        // row. Account 1002 expects none, and 1003 expects just US$.
        if (g.e1 > 0 || g.e2 > 0)
            esperadas << QStringLiteral("US$ ") + dinheiro(g.e1);
        if (g.e2 > 0)
            esperadas << QStringLiteral("€ ") + dinheiro(g.e2);
        EXPECT_EQ(linhasEstrangeiras(linhas, i), esperadas);
        desde = i + 1;
    }
    // Rules out extra total rows, which the forward search would skip over unseen.
    EXPECT_EQ(texto.count(QStringLiteral("Total Conta Contábil")), int(porConta.size()));

    // "Total - " and the emission date per account and date.
    const auto porData = somaPor<std::pair<long long, QString>>(
        r, [](const TituloEsperado& t) { return std::make_pair(t.empenho, t.emissao); });
    desde = 0;
    for (const auto& [chave, g] : porData) {
        // Turns the stored form into the printed one by position: from 2024-03-05, characters 8-9,
        // 5-6 and 0-3 give 05/03/2024.
        const QString data = chave.second.mid(8, 2) + QLatin1Char('/') + chave.second.mid(5, 2) +
                             QLatin1Char('/') + chave.second.left(4);
        const int i = linhaCom(linhas, QStringLiteral("Total - ") + data, desde);
        ASSERT_GE(i, 0) << data.toStdString();
        EXPECT_TRUE(linhas[i].contains(dinheiro(g.nacional))) << linhas[i].toStdString();
        QStringList esperadas;
        if (g.e1 > 0 || g.e2 > 0)
            esperadas << QStringLiteral("US$ ") + dinheiro(g.e1);
        if (g.e2 > 0)
            esperadas << QStringLiteral("€ ") + dinheiro(g.e2);
        EXPECT_EQ(linhasEstrangeiras(linhas, i), esperadas) << data.toStdString();
        desde = i + 1;
    }
    EXPECT_EQ(texto.count(QStringLiteral("Total - ")), int(porData.size()));

    // The customer footers carry no caption: a national total row without "Total".
    const auto porCliente =
        somaPor<std::tuple<long long, QString, long long>>(r, [](const TituloEsperado& t) {
            return std::make_tuple(t.empenho, t.emissao, t.cliente);
        });
    // Counts rows that start with blanks, a number and R$ and have no "Total". The data has six
    // customer groups: two on 1001's first date, one on its second, two in 1002 and one in 1003.
    // With the summary row that makes seven.
    int semLegenda = 0;
    for (const QString& l : linhas)
        if (l.contains(QStringLiteral("R$")) && !l.contains(QStringLiteral("Total")) &&
            QRegularExpression(QStringLiteral("^\\s+\\d+\\s+R\\$")).match(l).hasMatch())
            ++semLegenda;
    // Customer footers plus the summary's national row.
    EXPECT_EQ(semLegenda, int(porCliente.size()) + 1);

    // Summary: whole-report totals; the first foreign row shows although its total is 0 only
    // when the second is positive, which here it is.
    const Grupo total = somaPor<int>(r, [](const TituloEsperado&) { return 0; })[0];
    // Keeps the last match, because the summary closes the report and the same amount could turn
    // up in an earlier row.
    int ultimo = -1;
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].contains(dinheiro(total.nacional)) &&
            linhas[i].contains(QStringLiteral("R$")))
            ultimo = i;
    ASSERT_GE(ultimo, 0);
    EXPECT_FALSE(linhas[ultimo].contains(QStringLiteral("Total")));
    // Both foreign rows are expected here without conditions, since 9007 and 9002 make both sums
    // positive.
    EXPECT_EQ(linhasEstrangeiras(linhas, ultimo),
              (QStringList{QStringLiteral("US$ ") + dinheiro(total.e1),
                           QStringLiteral("€ ") + dinheiro(total.e2)}));
    EXPECT_TRUE(linhas[ultimo].contains(dinheiro(total.bruto)));

    // The history column belongs to the "Ofício" paper only.
    EXPECT_FALSE(texto.contains(QStringLiteral("Historico 9005")));
    // The text check alone would miss a heading left visible over an empty column, so the label
    // and the tick are checked as well.
    EXPECT_FALSE(componente("ppLblHistorico")->visible());
    EXPECT_FALSE(marcado("myCheckImprimirHistorio"));
}

// Oracle sorts a null break key last in ascending order: titles with no account print after
// every account, not before the first.
TEST_F(Relatorio, TitulosSemContaSaemDepoisDasContas) {
    // A title like the others but with a null account. Its date equals that of 9001, so the
    // account alone decides where it prints.
    erp().exec(QStringLiteral(
        "INSERT INTO \"KOVRA_FIN.TITULO_RECEBER\" (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
        "CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, PRAZO, HISTORICO, "
        "CODIGO_CLIENTE, CODIGO_REPRESENTANTE, CODIGO_EMPENHO, ID_ESPECIE_COBRANCA, "
        "CODIGO_INDICE, VALOR_BRUTO, VALOR_LIQUIDO, ACRESCIMO, DESCONTO, TAXA_JUROS_MES, "
        "PERCENTUAL_MULTA, TIPO_DOC, TIPO, ORIGEM) VALUES (9090, 1, 1, 'T9090', "
        "'2024-03-01 00:00:00', '2024-04-01 00:00:00', 30, 'Sem conta', 1, 101, NULL, 1, 1, "
        "77.00, 77.00, 0, 0, 2.0, 2.0, 'DUP', 'P', 'F')"));
    // Runs however the test ends, including an early return from ASSERT. The database is shared,
    // and an eighth title would upset the tests that compare against kTitulos.
    const auto apaga = qScopeGuard([] {
        erp().exec(QStringLiteral(
            "DELETE FROM \"KOVRA_FIN.TITULO_RECEBER\" WHERE SEQUENCIAL_TITULO_RECEBER = 9090"));
    });
    const QStringList linhas = imprime();
    const int semConta = linhaCom(linhas, QStringLiteral("T9090"));
    ASSERT_GE(semConta, 0) << texto.toStdString();
    for (const char* conta :
         {"Conta Contábil: 1001 - ", "Conta Contábil: 1002 - ", "Conta Contábil: 1003 - "}) {
        const int i = linhaCom(linhas, QString::fromUtf8(conta));
        ASSERT_GE(i, 0) << conta;
        // Compares the first header of each account with the title's row, so the title must come
        // below all three.
        EXPECT_LT(i, semConta) << conta;
    }
}

// Bookmarks read like the printed captions: account code and description, "Total - " and the
// date, the customer; a switched-off level makes no node.
TEST_F(Relatorio, MarcadoresComoAsLegendasImpressas) {
    const ResultadoEsperado r = calculaEsperado(erp(), filtro);
    // Same cut as the printed dates: 2024-03-01 becomes 01/03/2024.
    auto data = [](const QString& iso) {
        return iso.mid(8, 2) + QLatin1Char('/') + iso.mid(5, 2) + QLatin1Char('/') + iso.left(4);
    };
    // Just the start of the caption, up to the opening bracket. What follows is not compared.
    auto cliente = [](const TituloEsperado& t) {
        return QStringLiteral("Cliente: %1 - %2 (").arg(t.cliente).arg(t.razaoCliente);
    };
    // Item 0 groups by account, date and customer, item 1 by date and customer. The customer node
    // therefore moves from depth 3 to depth 2.
    for (int item : {0, 1}) {
        SCOPED_TRACE(item);
        controle<QButtonGroup>(w, "rdgAgrupamentoItens")->button(item)->setChecked(true);
        const QStringList linhas = imprime();
        // A set, so titles of the same group add one entry. Customer 1 occurs in accounts 1001 and
        // 1002 but gives a single entry at depth 3: the test checks which captions exist at which
        // depth, not how many nodes there are.
        std::set<std::pair<int, QString>> esperados; // (depth, title or its start)
        for (const auto& [k, t] : r.titulos) {
            if (item == 0) {
                esperados.insert({1, QStringLiteral("Conta Contábil: %1 - ").arg(t.empenho)});
                esperados.insert({2, QStringLiteral("Total - ") + data(t.emissao)});
                esperados.insert({3, cliente(t)});
            } else {
                esperados.insert({1, QStringLiteral("Emissão: ") + data(t.emissao)});
                esperados.insert({2, cliente(t)});
            }
        }
        std::set<std::pair<int, QString>> achados;
        for (const auto& [nivel, titulo] : marcadores(pdf)) {
            // The two directions are checked apart. A bookmark that matches nothing fails here,
            // for example an account node under item 1, and an expected caption without a bookmark
            // fails in the set comparison below.
            bool casou = false;
            for (const auto& [n, inicio] : esperados) {
                if (n == nivel && titulo.startsWith(inicio)) {
                    achados.insert({n, inicio});
                    casou = true;
                }
            }
            EXPECT_TRUE(casou) << nivel << " " << titulo.toStdString();
            // Account and date nodes read exactly as a printed line.
            if (casou && !titulo.startsWith(QLatin1String("Cliente")))
                EXPECT_GE(linhaCom(linhas, titulo), 0) << titulo.toStdString();
        }
        EXPECT_EQ(achados, esperados);
    }
}

// Item 1 has the date outside and the customer inside, item 2 the reverse. In both, the outer
// group's total row says plain "Total" and the inner one has no such word.
TEST_F(Relatorio, AgrupamentosDeDuasQuebras) {
    const ResultadoEsperado r = calculaEsperado(erp(), filtro);
    for (int item : {1, 2}) {
        SCOPED_TRACE(item);
        controle<QButtonGroup>(w, "rdgAgrupamentoItens")->button(item)->setChecked(true);
        const QStringList linhas = imprime();
        EXPECT_FALSE(texto.contains(QStringLiteral("Total -")));
        EXPECT_FALSE(texto.contains(QStringLiteral("Total Conta")));
        // Looks for the start of an account code, not for the label alone, because the filter
        // captions also print "Conta Contábil:", followed by 0.
        EXPECT_FALSE(texto.contains(QStringLiteral("Conta Contábil: 10")));
        std::map<QString, Grupo> primeiras;
        for (const auto& [k, t] : r.titulos) {
            const QString data = t.emissao.mid(8, 2) + QLatin1Char('/') + t.emissao.mid(5, 2) +
                                 QLatin1Char('/') + t.emissao.left(4);
            // The outer group's header as printed, used both as the key for the sums and as the
            // text to search for.
            const QString chave =
                item == 1 ? QStringLiteral("Emissão: ") + data
                          : QStringLiteral("Cliente: %1 - %2").arg(t.cliente).arg(t.razaoCliente);
            Grupo& g = primeiras[chave];
            if (t.classe == QLatin1String("N") || t.classe == QLatin1String("X"))
                g.nacional += t.atualizado;
        }
        int desde = 0;
        for (const auto& [cabecalho, g] : primeiras) {
            // Starts from the top each time, since the map sorts these headers as text and that
            // need not be the printed order.
            const int h = linhaCom(linhas, cabecalho);
            ASSERT_GE(h, 0) << cabecalho.toStdString();
            // The first total row below the header is the outer group's own, because the inner
            // footers in between have no "Total".
            const int i = linhaCom(linhas, QStringLiteral("Total "), h);
            ASSERT_GE(i, 0);
            EXPECT_TRUE(
                QRegularExpression(QStringLiteral("^\\s*Total\\s")).match(linhas[i]).hasMatch())
                << linhas[i].toStdString();
            EXPECT_TRUE(linhas[i].contains(dinheiro(g.nacional))) << linhas[i].toStdString();
            desde = i;
        }
        // Four dates for item 1 and four customers for item 2. An exact count shows that neither
        // the inner footers nor the summary use the word.
        EXPECT_EQ(texto.count(QRegularExpression(QStringLiteral("\\bTotal\\b"))),
                  int(primeiras.size()));
    }
}

TEST_F(Relatorio, LegendasDosFiltrosEMarcas) {
    // Sets some options away from the state they open in and leaves the rest alone, so the ticks
    // checked at the end cover both changed options and untouched ones.
    controle<QCheckBox>(w, "chkOrigemPrevisoes")->setChecked(true);
    controle<QCheckBox>(w, "chkOrigemDiversos")->setChecked(false);
    controle<QCheckBox>(w, "chkImprimirCheque")->setChecked(true);
    controle<QCheckBox>(w, "chkVencimento")->setChecked(true);
    controle<TDateEdit>(w, "edtVencimentoInicial")->setText(QStringLiteral("01/01/2024"));
    controle<TDateEdit>(w, "edtVencimentoFinal")->setText(QStringLiteral("31/12/2024"));
    const QStringList linhas = imprime();
    // Label and value must stand next to each other with any blank space between. Both are escaped
    // because they are literal text, not expressions.
    auto legenda = [&](const QString& rotulo, const QString& valor) {
        const QRegularExpression re(QRegularExpression::escape(rotulo) + QStringLiteral("\\s+") +
                                    QRegularExpression::escape(valor));
        EXPECT_TRUE(re.match(texto).hasMatch())
            << rotulo.toStdString() << " " << valor.toStdString();
    };
    // This caption has no blanks inside the angle brackets, unlike the ones below. The match is
    // literal, so the difference matters.
    legenda(QStringLiteral("Empresa Local:"), QStringLiteral("0 - <Todas>"));
    const QString empresa = *erp().scalar(
        QStringLiteral("SELECT RAZAO_SOCIAL FROM \"KOVRA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = 1"));
    legenda(QStringLiteral("Empresa:"), QStringLiteral("1 - ") + empresa);
    legenda(QStringLiteral("Vencimento:"), QStringLiteral("01/01/2024 a 31/12/2024"));
    legenda(QStringLiteral("Data Base:"), QStringLiteral("15/03/2024"));
    legenda(QStringLiteral("Região:"), QStringLiteral("0 - < Todas >"));
    legenda(QStringLiteral("Agente:"), QStringLiteral("0 - < Todos >"));
    legenda(QStringLiteral("Grupo:"), QStringLiteral("0 - < Todos >"));
    legenda(QStringLiteral("Conta Contábil:"), QStringLiteral("0 - < Todos >"));
    legenda(QStringLiteral("Matriz:"), QStringLiteral("0 - < Todos >"));
    legenda(QStringLiteral("Cliente:"), QStringLiteral("0 - < Todos >"));
    legenda(QStringLiteral("Moeda:"), QStringLiteral("0 - < Todas >"));
    legenda(QStringLiteral("Borderô:"), QStringLiteral("0 - < Todos >"));
    legenda(QStringLiteral("Agrupamento:"), QStringLiteral("Conta, Data e Cliente"));
    // The option labels print whether ticked or not: "Diversos" is expected although it was
    // switched off above.
    for (const char* t : {"Adiantamento", "Contrato", "Conversão", "Diversos", "Faturamento",
                          "Previsões", "Imprimir Cheques Pré-Datados", "Imprimir Títulos Borderô",
                          "Imprimir Histórico", "Instrução Cobrança", "FIN076"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t;

    // The state of each option is held by its tick component, so it is checked by name there. Most
    // follow the window's opening state, and Diversos, Previsões and Cheque follow the changes
    // above.
    const std::pair<const char*, bool> marcas[] = {
        {"ppckbAdiantamento", true},        {"ppckbContrato", false},
        {"ppckbConversao", true},           {"ppckbDiversos", false},
        {"ppckbFaturamento", true},         {"ppckbPrevisoes", true},
        {"myCheckImprimirCheque", true},    {"myCheckBox1", false},
        {"myCheckImprimirHistorio", false}, {"myCkB_InstrucaoCobranca", false}};
    for (const auto& [nome, estado] : marcas)
        EXPECT_EQ(marcado(nome), estado) << nome;
}

TEST_F(Relatorio, SemDataBaseALegendaFicaVaziaEBorderoEscolhidoMostraADescricao) {
    controle<QCheckBox>(w, "cbxDataBase")->setChecked(false);
    controle<QCheckBox>(w, "chkVencimento")->setChecked(false);
    controle<QCheckBox>(w, "ChkBxTituloBordero")->setChecked(true);
    imprime();
    // With no value, the label is followed by a line end or by a wide gap before the next column,
    // depending on how the extraction lays out the line. A printed date would match neither.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Data Base:\\s*\\n")).match(texto).hasMatch() ||
                QRegularExpression(QStringLiteral("Data Base:\\s{3,}\\S")).match(texto).hasMatch());
    EXPECT_EQ(w->ppRelatorio()
                  ->component<pendrec::report::Label>(QStringLiteral("ppLblDataBase"))
                  ->caption(),
              QString());
    // With the due date filter off, this caption shows an empty date mask, not an empty string as
    // the base date does.
    EXPECT_EQ(
        w->ppRelatorio()->component<pendrec::report::Label>(QStringLiteral("ppLabel28"))->caption(),
        QStringLiteral("  /  /    "));
    EXPECT_TRUE(marcado("myCheckBox1"));

    // A borderô chosen prints the description label alone (the lookup sets it to the number).
    const auto restaura = qScopeGuard([] {
        erp().exec(QStringLiteral(
            "UPDATE \"KOVRA_FIN.TITULO_RECEBER\" SET SEQUENCIAL_BORDERO = NULL WHERE "
            "SEQUENCIAL_TITULO_RECEBER = 9005"));
    });
    erp().exec(
        QStringLiteral("UPDATE \"KOVRA_FIN.TITULO_RECEBER\" SET SEQUENCIAL_BORDERO = 123 WHERE "
                       "SEQUENCIAL_TITULO_RECEBER = 9005"));
    // The number narrows the titles and the label supplies the printed text, so both are set. The
    // checks at the end look at each effect: the caption, and 9005 listed while 9001 is not.
    controle<TNumEdit>(w, "NumEdtBordero")->setText(QStringLiteral("123"));
    controle<QLabel>(w, "lblBordero")->setText(QStringLiteral("123"));
    const QStringList linhas = imprime();
    EXPECT_EQ(w->ppRelatorio()
                  ->component<pendrec::report::Label>(QStringLiteral("ppLblBordero"))
                  ->caption(),
              QStringLiteral("123"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Borderô:\\s+123\\b")).match(texto).hasMatch());
    EXPECT_GE(linhaCom(linhas, QStringLiteral("T9005")), 0);
    EXPECT_LT(linhaCom(linhas, QStringLiteral("T9001")), 0);
}

// Runs three prints in one window: Ofício with history, Ofício with instruction, then A4 again.
// Reusing the window shows that each run lays the page out afresh and does not build on the
// previous one.
TEST_F(Relatorio, OficioComHistoricoOuInstrucao) {
    controle<QCheckBox>(w, "CHK_ImprimirDados")->setChecked(true);
    imprime();
    // 14 by 8.5 inches at 72 points each, on its side.
    EXPECT_EQ(tamanhoPaginaPdf(pdf), QStringLiteral("1008 x 612 pts"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Historico 9005")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("CNPJ\\s+Histórico")).match(texto).hasMatch());
    EXPECT_FALSE(texto.contains(QStringLiteral("Instrução de Cobrança")));
    EXPECT_TRUE(marcado("myCheckImprimirHistorio"));
    EXPECT_FALSE(marcado("myCkB_InstrucaoCobranca"));
    // The long history wraps over more than one line: its end is on a line of its own.
    const QString textoSimples = textoPdf(pdf, false).simplified();
    EXPECT_TRUE(textoSimples.contains(QStringLiteral("Venda conforme pedido 4711")));
    EXPECT_TRUE(textoSimples.contains(QStringLiteral("futura")));
    // The whole text on one line would mean the history was not wrapped.
    EXPECT_LT(linhaCom(texto.split('\n'), kHistoricoLongo), 0);
    // On the wider paper the right-hand items move out. This label stands at 9.1458 inches on A4,
    // as checked at the end, so it shifts by 2.2396.
    EXPECT_NEAR(componente("ppLblTitulo")->leftInches(), 11.3854, 1e-9);
    // The page number ends at the right margin.
    EXPECT_NEAR(componente("ppSysPagina")->left() + componente("ppSysPagina")->width(), 342.9,
                1e-6);
    EXPECT_NEAR(componente("ppShpCodigoRelatorio")->leftInches(), 12.9375, 1e-9);
    EXPECT_NEAR(componente("ppLblCodigoRelatorio")->leftInches(), 12.9896, 1e-9);

    // The paper option stays on; only the choice of last columns changes. The history must vanish
    // and the instruction's code and text take its place.
    controle<QRadioButton>(w, "RDB_Instrucao")->setChecked(true);
    const QStringList linhas = imprime();
    EXPECT_EQ(tamanhoPaginaPdf(pdf), QStringLiteral("1008 x 612 pts"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Instrução de Cobrança")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Historico 9005")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("CNPJ\\s+Código\\s+Instrução de Cobrança"))
                    .match(texto)
                    .hasMatch());
    EXPECT_FALSE(marcado("myCheckImprimirHistorio"));
    EXPECT_TRUE(marcado("myCkB_InstrucaoCobranca"));
    // Title 9001's instruction is dated on the base date; 9005's is not, so it has none.
    const QString instrucao =
        *erp().scalar(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_FIN.INSTRUCAO_COBRANCA\" WHERE "
                                     "CODIGO_INSTRUCAO_COBRANCA = 1"));
    const int l9001 = linhaCom(linhas, QStringLiteral("T9001"));
    ASSERT_GE(l9001, 0);
    // Compares the first 12 characters, as a narrow column may carry the rest to another line.
    EXPECT_TRUE(linhas[l9001].contains(instrucao.left(12))) << linhas[l9001].toStdString();
    const int l9005 = linhaCom(linhas, QStringLiteral("T9005"));
    ASSERT_GE(l9005, 0);
    EXPECT_FALSE(linhas[l9005].contains(QStringLiteral("Não protestar")));

    // Back to A4: the moved items must return to their places, not keep the Ofício positions.
    controle<QCheckBox>(w, "CHK_ImprimirDados")->setChecked(false);
    imprime();
    EXPECT_EQ(tamanhoPaginaPdf(pdf), QStringLiteral("842 x 595 pts (A4)"));
    EXPECT_NEAR(componente("ppLblTitulo")->leftInches(), 9.1458, 1e-9);
    EXPECT_NEAR(componente("ppLblEmissao")->leftInches(), 7.3438, 1e-9);
    EXPECT_NEAR(componente("ppSysDataHora")->leftInches(), 7.8229, 1e-9);
    EXPECT_NEAR(componente("ppShpCodigoRelatorio")->leftInches(), 10.6458, 1e-9);
}

TEST_F(Relatorio, SemMoedaEstrangeiraSoTotaisNacionais) {
    controle<TNumEdit>(w, "edtMoeda")->setValue(1);
    const QStringList linhas = imprime();
    EXPECT_FALSE(texto.contains(QStringLiteral("US$")));
    EXPECT_FALSE(texto.contains(QStringLiteral("€")));
    // The summary's lower line sits just under the national row.
    auto* linha =
        w->ppRelatorio()->component<pendrec::report::Line>(QStringLiteral("ppLineResumo2"));
    auto* cifra = componente("lblCifraNacionalResumo");
    // 0.0417 inch is about 3 points below the bottom of the R$ label. No room is left for foreign
    // rows, since none are printed.
    EXPECT_NEAR(linha->topInches(), cifra->topInches() + cifra->heightInches() + 0.0417, 1e-9);
    // The currency filter on the national currency also lists the unconfigured currency.
    EXPECT_GE(linhaCom(linhas, QStringLiteral("T9004")), 0);
    EXPECT_LT(linhaCom(linhas, QStringLiteral("T9002")), 0);
}

// The workbook written in place of paper follows the printed columns of each run: the group
// keys in the grouping's order, then the titles the page shows, left to right.
TEST_F(Relatorio, PlanilhaSegueAsColunasImpressas) {
    // Comes before any environment change, so a skipped test leaves nothing to undo.
    if (!sheettest::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QStringList comuns{"Emp.",
                             "Local",
                             "Emissão",
                             "Vencimento",
                             "Prazo",
                             "Moeda",
                             "Valor Bruto",
                             "Acréscimo",
                             "Desconto",
                             "Líquido",
                             "Líquido Atualizado",
                             "Chave",
                             "Documento",
                             "Agente",
                             "Código",
                             "Cliente",
                             "CNPJ"};
    // One run: the file's base name, the grouping item, the two paper options, and the columns
    // expected before and after the common ones.
    struct Caso {
        const char* nome;
        int agrupamento;
        bool imprimirDados, instrucao;
        QStringList grupos, finais;
    };
    // "Código" appears twice in the last case, once for the customer and once for the instruction.
    // The header is therefore compared as an ordered list.
    const Caso casos[] = {
        {"conta", 0, false, false, {"Conta Contábil", "Emissão", "Cliente"}, {}},
        {"historico", 1, true, false, {"Emissão", "Cliente"}, {"Histórico"}},
        {"instrucao", 2, true, true, {"Cliente", "Emissão"}, {"Código", "Instrução de Cobrança"}},
    };
    // The output goes to a workbook in this test, so the PDF path is withdrawn while it runs.
    qunsetenv("PENDREC_PRINTER_PDF");
    // Restores the fixture's printer setting on any exit, including an early return from ASSERT in
    // the loops below.
    const auto restaura = qScopeGuard([&] {
        qunsetenv("PENDREC_PRINTER_XLSX");
        qputenv("PENDREC_PRINTER_PDF", pdf.toUtf8());
    });
    QStringList arquivos;
    // Writes all the workbooks first, so that one LibreOffice conversion can read them together.
    for (const Caso& c : casos) {
        const QString arquivo = dir.filePath(QLatin1String(c.nome) + QStringLiteral(".xlsx"));
        qputenv("PENDREC_PRINTER_XLSX", arquivo.toUtf8());
        w->findChild<QButtonGroup*>(QStringLiteral("rdgAgrupamentoItens"))
            ->button(c.agrupamento)
            ->setChecked(true);
        controle<QCheckBox>(w, "CHK_ImprimirDados")->setChecked(c.imprimirDados);
        controle<QRadioButton>(w, c.instrucao ? "RDB_Instrucao" : "RDB_Historico")
            ->setChecked(true);
        w->B_Imprime()->click();
        QApplication::processEvents();
        EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
        arquivos << arquivo;
    }
    QString erro;
    const sheettest::TypedSheets lidas = sheettest::convertTyped(arquivos, &erro);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The converted files are looked up by base name, so "conta" finds conta.xlsx.
        const auto arquivo = lidas.find(QLatin1String(c.nome));
        ASSERT_NE(arquivo, lidas.end()) << erro.toStdString();
        const sheettest::CellRows& linhas = arquivo->second.at(QStringLiteral("Relatório"));
        ASSERT_FALSE(linhas.empty());
        QStringList cabecalho;
        for (const sheettest::Cell& celula : linhas.front())
            cabecalho << celula.shown;
        EXPECT_EQ(cabecalho, c.grupos + comuns + c.finais);
        // One row per title under a single header row: eight rows for the seven titles, with no
        // total rows among them.
        EXPECT_EQ(linhas.size() - 1, std::size(kTitulos));
    }
}

// The texts of a page that lie inside an area (points), or all of them.
QStringList textos(const pendrec::report::Page& pagina, const QRectF& area = QRectF()) {
    QStringList out;
    // Positions are tested half a point inward, so a text that starts right on the edge of the
    // area is not lost to rounding. A null area means no limit.
    for (const pendrec::report::PageOp& op : pagina.ops)
        if (op.type == pendrec::report::PageOp::Text &&
            (area.isNull() || area.contains(QPointF(op.x + 0.5, op.y + 0.5))))
            out << op.text;
    return out;
}

// In the preview, a customer's total is a link: the pointer changes over it, a click shows that
// customer's titles alone (and their totals are the total clicked), Backspace comes back to the
// same place, and the keyboard opens a group too.
TEST_F(Relatorio, TotalDoClienteNaPreviaAbreSeusTitulos) {
    using pendrec::report::PageCache;
    using pendrec::report::PageLink;
    using pendrec::report::ReportViewer;
    const ResultadoEsperado r = calculaEsperado(erp(), filtro);
    // Customer 1's titles of account 1001 issued on 2024-03-01: one national, one in the second
    // foreign currency.
    std::set<QString> esperados;
    Grupo g;
    // Picks the group by customer, account and date together. Title 9006 is also customer 1's but
    // belongs to account 1002, so it must not appear after the click.
    for (const auto& [chave, t] : r.titulos) {
        if (t.cliente != 1 || t.empenho != 1001 ||
            !t.emissao.startsWith(QLatin1String("2024-03-01")))
            continue;
        esperados.insert(QString::number(chave));
        if (t.classe == QLatin1String("N") || t.classe == QLatin1String("X"))
            g.nacional += t.atualizado;
        if (t.classe == QLatin1String("E2"))
            g.e2 += t.atualizado;
    }
    ASSERT_EQ(esperados, (std::set<QString>{QStringLiteral("9001"), QStringLiteral("9002")}));
    // Every title key of the run: the texts that are a title's key show a title line.
    std::set<QString> chaves;
    for (const auto& [chave, t] : r.titulos)
        chaves.insert(QString::number(chave));
    // Collects the title keys seen on all pages. A text counts only when the whole of it is a key,
    // so longer texts that contain the digits do not.
    const auto titulosEm = [&](const PageCache& paginas) {
        std::set<QString> vistos;
        for (int i = 0; i < paginas.count(); ++i)
            for (const QString& t : textos(*paginas.page(i)))
                if (chaves.count(t))
                    vistos.insert(t);
        return vistos;
    };

    bool visto = false;
    QTimer vigia;
    // The preview is modal and holds the click on B_Visualiza until it closes, so the checks run
    // from a timer inside its event loop. The captured locals stay alive because the test function
    // is still waiting in that click.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* p = qobject_cast<pendrec::framework::TF_Preview*>(QApplication::activeModalWidget());
        // The preview is not up yet or has no page so far; the next tick tries again.
        if (!p || p->ppViewer1()->pageCount() == 0)
            return;
        // Stopped before anything else, because processEvents below would otherwise let the timer
        // fire again in the middle of these checks.
        vigia.stop();
        visto = true;
        // Closes the preview even when an ASSERT leaves the lambda early. Left open, it would keep
        // the click from returning and the test would hang.
        const auto fecha = qScopeGuard([p] { p->close(); });
        ReportViewer* v = p->ppViewer1();
        // The search for the link and the later comparison of pages need the complete report.
        v->finishProducing();
        // Holds on to the page set itself, so that after going back the pointer can show it is the
        // very same one and not a new copy.
        const std::shared_ptr<PageCache> relatorio = v->pageCache();
        // The customer's total: the group of level 3 whose caption names customer 1.
        int pagina = -1;
        PageLink total;
        for (int i = 0; i < relatorio->count() && pagina < 0; ++i)
            for (const PageLink& l : relatorio->page(i)->links)
                if (l.level == 2 && l.caption.startsWith(QStringLiteral("Cliente: 1 - "))) {
                    pagina = i + 1;
                    total = l;
                    break;
                }
        ASSERT_GT(pagina, 0) << "no link on the customer's total";
        const QRectF area(total.x, total.y, total.w, total.h);
        const QStringList clicado = textos(*relatorio->page(pagina - 1), area);
        EXPECT_TRUE(clicado.contains(dinheiro(g.nacional))) << clicado.join('|').toStdString();
        EXPECT_TRUE(clicado.contains(dinheiro(g.e2))) << clicado.join('|').toStdString();

        v->gotoPage(pagina);
        v->setZoomPercentage(100);
        QWidget* folha = v->pageWidget();
        // Points to pixels: 25.4 / 72 turns points into millimetres, and scale() gives pixels per
        // millimetre. It is read after the zoom is set, because the zoom changes it.
        const double pxPorPt = v->scale() * 25.4 / 72.0;
        // The sheet has a border around the page, so it is added before the centre of the link,
        // which is measured from the page's corner.
        const QPoint ponto(int(v->deadSpace() + area.center().x() * pxPorPt),
                           int(v->deadSpace() + area.center().y() * pxPorPt));
        // The pointer reaches only what is on screen.
        v->scrollBox()->ensureVisible(ponto.x(), ponto.y());
        QApplication::processEvents();
        QMouseEvent sobre(QEvent::MouseMove, ponto, folha->mapToGlobal(ponto), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(folha, &sobre);
        EXPECT_EQ(folha->cursor().shape(), Qt::PointingHandCursor);
        // Taken after the scroll to the link and before the click, to check that going back
        // restores it.
        const int rolagem = v->scrollBox()->verticalScrollBar()->value();
        QTest::mouseClick(folha, Qt::LeftButton, {}, ponto);

        ASSERT_EQ(v->depth(), 1);
        EXPECT_EQ(v->absolutePageNo(), 1);
        EXPECT_TRUE(v->status().endsWith(total.caption)) << v->status().toStdString();
        // Exactly the two titles: a missing one or one of another group fails alike.
        EXPECT_EQ(titulosEm(*v->pageCache()), esperados);
        // Its totals, on its last page, are the total clicked.
        const QStringList fim = textos(*v->pageCache()->page(v->pageCache()->count() - 1));
        EXPECT_TRUE(fim.contains(dinheiro(g.nacional))) << fim.join('|').toStdString();
        EXPECT_TRUE(fim.contains(dinheiro(g.e2))) << fim.join('|').toStdString();

        QTest::keyClick(folha, Qt::Key_Backspace);
        EXPECT_EQ(v->depth(), 0);
        // Same object, same page and same scroll position: going back returns to the old view
        // without running the report again.
        EXPECT_EQ(v->pageCache(), relatorio);
        EXPECT_EQ(v->absolutePageNo(), pagina);
        EXPECT_EQ(v->scrollBox()->verticalScrollBar()->value(), rolagem);

        // From the keyboard: Tab reaches the page's first link, Enter opens it, Alt+Left closes.
        QTest::keyClick(folha, Qt::Key_Tab);
        QTest::keyClick(folha, Qt::Key_Return);
        EXPECT_EQ(v->depth(), 1);
        QTest::keyClick(folha, Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(v->depth(), 0);
    });
    vigia.start(20);
    w->B_Visualiza()->click();
    QApplication::processEvents();
    // If the preview never opened or stayed without pages, none of the checks above would have
    // run. This flag keeps that from passing as success.
    EXPECT_TRUE(visto);
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
}

// Days overdue at the base date to the ageing bucket: due on the base date is not overdue yet;
// each bucket takes its upper bound.
TEST(Vencimentos, FaixaPelosDiasDeAtraso) {
    // Takes both sides of each limit: 0 and 1, 30 and 31, 60 and 61, 90 and 91. The far values
    // show that the first and last buckets are open-ended. No window or database is needed, so it
    // does without the fixture.
    const std::pair<int, int> casos[] = {{-400, 0}, {-1, 0}, {0, 0},  {1, 1},  {30, 1},  {31, 2},
                                         {60, 2},   {61, 3}, {90, 3}, {91, 4}, {5000, 4}};
    for (const auto& [dias, faixa] : casos)
        EXPECT_EQ(PlanilhaVencimentos::faixa(dias), faixa) << dias;
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is built, which is when Qt picks its platform. It lets
    // the windows work without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to exist before any widget and outlive the tests, so it is created here and not in the
    // fixture.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

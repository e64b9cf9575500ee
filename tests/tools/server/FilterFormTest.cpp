// The server's parts that need no server: the web form's side of the filters (what reaches
// pendrec-host, and what is refused before any run with a message for the user), the sessions,
// the login throttle and the sending of a report's file.

#include "tools/server/FilterForm.h"
#include "tools/server/FileSender.h"
#include "tools/server/LoginThrottle.h"
#include "tools/server/SessionStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Builds a form as posted, in the order given. Entries are appended, not keyed by name, so a field
// sent twice stays twice; the duplicate test below depends on it.
FilterForm::Fields fields(std::initializer_list<std::pair<const char*, const char*>> list) {
    FilterForm::Fields out;
    for (const auto& [k, v] : list)
        out.append({QString::fromUtf8(k), QString::fromUtf8(v)});
    return out;
}

// Arguments follow the window's order, not the form's: the second case posts grouping, date, box
// and gets box, date, grouping. The order counts for such pairs, since Automation::apply() throws
// on a read-only control and the date is read-only until its box is checked.
TEST(FilterForm, ValuesBecomeTheWindowsControlsInTabOrder) {
    struct Case {
        const char* name;
        FilterForm::Fields form;
        QStringList arguments;
    };
    // The origins already checked when the window opens. A form without one of them means that the
    // user unchecked it, as browsers do not send unchecked boxes.
    const QString all[] = {
        QStringLiteral("chkOrigemAdiantamento"), QStringLiteral("chkOrigemConversao"),
        QStringLiteral("chkOrigemDiversos"), QStringLiteral("chkOrigemFaturamento")};
    // Adds the four starting origins to a case about something else; without them it would also
    // expect four --uncheck arguments.
    auto origins = [&](FilterForm::Fields f) {
        for (const QString& o : all)
            f.append({o, QStringLiteral("1")});
        return f;
    };
    // Only what differs from the window's start becomes an argument. In the origins case Contrato
    // is off at the start and gets --check, Faturamento is on and stays on, so it gives nothing,
    // and the other three get --uncheck. The format never appears among the arguments. A date is
    // taken as 2024-03-15 or 15/03/2024 and passed on in the second form.
    const Case cases[] = {
        {"the initial form sets nothing", origins(fields({{"formato", "pdf"}})), {}},
        {"browser date, base date, grouping",
         origins(fields({{"formato", "pdf"},
                         {"rdgAgrupamento", "2"},
                         {"edtDataBase", "2024-03-15"},
                         {"cbxDataBase", "1"}})),
         {"--check", "cbxDataBase", "--set", "edtDataBase=15/03/2024", "--set",
          "rdgAgrupamento=2"}},
        // A date whose box is unchecked is read-only in the window: it is not sent.
        {"date without its box",
         origins(fields({{"formato", "pdf"}, {"edtDataBase", "15/03/2024"}})),
         {}},
        {"codes, 0 meaning all",
         origins(fields({{"formato", "xlsx"},
                         {"edtCliente", "12"},
                         {"NumEdit1", "0"},
                         {"NumEdit2", ""},
                         {"cbxEmpresa", "1"}})),
         {"--set", "cbxEmpresa=1", "--set", "edtCliente=12"}},
        {"origins that differ from the window's start",
         fields({{"formato", "pdf"}, {"chkOrigemContrato", "1"}, {"chkOrigemFaturamento", "1"}}),
         {"--uncheck", "chkOrigemAdiantamento", "--check", "chkOrigemContrato", "--uncheck",
          "chkOrigemConversao", "--uncheck", "chkOrigemDiversos"}},
        {"instruction only with Imprimir Dados",
         origins(fields({{"formato", "pdf"},
                         {"GRB_ImprimirHistorico", "RDB_Instrucao"},
                         {"EDT_Instrucao", "3"}})),
         {}},
        {"instruction with Imprimir Dados",
         origins(fields({{"formato", "pdf"},
                         {"CHK_ImprimirDados", "1"},
                         {"GRB_ImprimirHistorico", "RDB_Instrucao"},
                         {"EDT_Instrucao", "3"}})),
         {"--check", "CHK_ImprimirDados", "--check", "RDB_Instrucao", "--set", "EDT_Instrucao=3"}},
    };
    for (const Case& c : cases) {
        FilterForm form;
        QString problem;
        // A refused form ends the test here, since its arguments would mean nothing; a wrong list
        // below lets the other cases run.
        ASSERT_TRUE(form.read(c.form, &problem)) << c.name << ": " << problem.toStdString();
        EXPECT_EQ(form.hostArguments(), c.arguments) << c.name;
    }
}

// Each refusal must come from read(), with the exact text the user sees. Codes, dates and choices
// are named by their label, while unknown, repeated and overlong fields are named by the field
// itself.
TEST(FilterForm, HostileValuesAreRefusedWithAMessage) {
    // One character over the limit, and digits only, so that the length is the reason for the
    // refusal and not the check for numerals.
    const QString longText(FilterForm::kLongestValue + 1, QLatin1Char('9'));
    struct Case {
        FilterForm::Fields form;
        const char* message;
    };
    // A date must exist as well as have the right shape: 31/02/2026 is refused. Field names are
    // matched against the known ones, so "--plugin" cannot become an option of the host. A missing
    // format is refused like a wrong one, with no default taken.
    const Case cases[] = {
        {fields({{"formato", "pdf"}, {"edtCliente", "1' OR '1'='1"}}),
         "Código inválido em \"Cliente\": use apenas algarismos."},
        {fields({{"formato", "pdf"}, {"NumEdit1", "-1"}}),
         "Código inválido em \"Região Venda\": use apenas algarismos."},
        {fields({{"formato", "pdf"}, {"cbxEmpresa", "1;DROP"}}),
         "Código inválido em \"Empresa\": use apenas algarismos."},
        {{{QStringLiteral("formato"), QStringLiteral("pdf")},
          {QStringLiteral("edtGrupo"), longText}},
         "O valor do campo \"edtGrupo\" é longo demais (até 64 caracteres)."},
        {fields({{"formato", "pdf"}, {"edtDataBase", "31/02/2026"}}),
         "Data inválida em \"Data Base\": use dd/mm/aaaa."},
        {fields({{"formato", "pdf"}, {"edtVencimentoInicial", "<script>"}}),
         "Data inválida em \"Vencimento inicial\": use dd/mm/aaaa."},
        {fields({{"formato", "pdf"}, {"B_Imprime", "1"}}),
         "Campo desconhecido no formulário: \"B_Imprime\"."},
        {fields({{"formato", "pdf"}, {"--plugin", "/tmp/x.so"}}),
         "Campo desconhecido no formulário: \"--plugin\"."},
        {fields({{"formato", "pdf"}, {"edtCliente", "1"}, {"edtCliente", "2"}}),
         "O campo \"edtCliente\" foi enviado mais de uma vez."},
        {fields({{"formato", "exe"}}), "Formato inválido: escolha PDF ou planilha (xlsx)."},
        {fields({{"edtCliente", "1"}}), "Formato inválido: escolha PDF ou planilha (xlsx)."},
        {fields({{"formato", "pdf"}, {"rdgAgrupamento", "3"}}), "Agrupamento inválido."},
        {fields({{"formato", "pdf"}, {"GRB_ImprimirHistorico", "B_Sair"}}),
         "Opção de impressão inválida."},
    };
    for (const Case& c : cases) {
        FilterForm form;
        QString problem;
        EXPECT_FALSE(form.read(c.form, &problem)) << c.message;
        EXPECT_EQ(problem.toStdString(), c.message);
    }
}

TEST(FilterForm, TheFormShowsValuesEscaped) {
    FilterForm form;
    QString problem;
    // A refused form is shown again with what was typed: as text, never as markup.
    form.read(fields({{"formato", "pdf"}, {"edtCliente", "\"><b>x</b>"}}), &problem);
    // The refused value is still held by the form after read() fails. The raw tag must be absent
    // and the escaped text present, so a form that merely dropped the value would not pass.
    const QString html = form.html(QStringLiteral("tok"));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>x")));
    EXPECT_TRUE(html.contains(QStringLiteral("&quot;&gt;&lt;b&gt;x&lt;/b&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"csrf\" value=\"tok\"")));
}

TEST(SessionStore, ASessionEndsWhenIdleOrClosedAndTokensDiffer) {
    // Sessions here may stay idle for one second.
    SessionStore store(1);
    const QByteArray a = store.open(QStringLiteral("DEMO"), "pw");
    const QByteArray b = store.open(QStringLiteral("DEMO"), "pw");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 64);
    // Stops the test on a null session, which the next line would dereference.
    ASSERT_NE(store.use(a), nullptr);
    EXPECT_NE(store.use(a)->csrf, store.use(b)->csrf);
    store.close(b);
    EXPECT_EQ(store.use(b), nullptr);
    EXPECT_EQ(store.use("0000"), nullptr);
    // Longer than the idle limit. Session b ended by close() before this, session a ends by the
    // wait alone.
    QThread::msleep(1100);
    EXPECT_EQ(store.use(a), nullptr);
}

TEST(LoginThrottle, FailuresFromOneAddressMakeItWaitLongerAndASuccessClearsThem) {
    LoginThrottle t;
    const QString a = QStringLiteral("10.0.0.1"), other = QStringLiteral("10.0.0.2");
    // The failures before number kFreeFailures cost no wait. With a limit of 3, for example, two
    // would be free and the third would start the waiting.
    for (int i = 1; i < LoginThrottle::kFreeFailures; ++i) {
        t.failed(a);
        EXPECT_EQ(t.waitFor(a), 0) << i;
    }
    t.failed(a);
    const int first = t.waitFor(a);
    EXPECT_GT(first, 0);
    t.failed(a);
    EXPECT_GT(t.waitFor(a), first);
    // Failures are counted per address, so the second one is not held back by the first.
    EXPECT_EQ(t.waitFor(other), 0);
    // Many more failures must not push the wait past its limit. A wait that simply doubled forty
    // times would not fit in an int.
    for (int i = 0; i < 40; ++i)
        t.failed(a);
    EXPECT_LE(t.waitFor(a), LoginThrottle::kLongestWaitSeconds);
    t.succeeded(a);
    EXPECT_EQ(t.waitFor(a), 0);
}

TEST(LoginThrottle, RemembersABoundedNumberOfAddressesForgettingTheOldestFailureFirst) {
    const auto address = [](int i) {
        return QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256);
    };
    // Room for eight addresses, far fewer than the thousand that fail next.
    LoginThrottle t(8);
    for (int i = 0; i < 1000; ++i)
        t.failed(address(i));
    EXPECT_EQ(t.trackedAddresses(), 8);

    // A newcomer is tracked even when the table is full, and fewer new addresses than the table
    // holds do not push it out.
    const QString a = QStringLiteral("10.0.0.1");
    // The wait starts only after kFreeFailures failures, so it also proves that the count survived
    // from one failure to the next in a full table.
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        t.failed(a);
    EXPECT_GT(t.waitFor(a), 0);
    // Seven new addresses and this one fill the eight places. They push out the older entries, and
    // this address now has the oldest failure.
    for (int i = 2000; i < 2007; ++i)
        t.failed(address(i));
    EXPECT_GT(t.waitFor(a), 0);
    EXPECT_EQ(t.trackedAddresses(), 8);
    // One more and its failure is the oldest.
    t.failed(address(2007));
    // Once forgotten, the address counts as one that never failed.
    EXPECT_EQ(t.waitFor(a), 0);
}

} // namespace

namespace {

// A report's file goes out whole, in pieces, with little of it ever queued in the server.
TEST(FileSender, SendsAFileOfManyPiecesWholeKeepingLittleOfItQueued) {
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so all
    // three are locals declared before it.
    char name[] = "pendrec_server_form_test";
    char* argv[] = {name, nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);

    QTemporaryFile source;
    ASSERT_TRUE(source.open());
    QByteArray data;
    // Growing numbers instead of one repeated byte: a piece sent twice, lost or out of order
    // changes the content, not just the length. The odd 123 bytes make a short last piece likely
    // to be tried.
    for (int i = 0; data.size() < 3 * 1024 * 1024 + 123; ++i)
        data += QByteArray::number(i * 7919) + ' ';
    ASSERT_EQ(source.write(data), data.size());
    // Closing flushes the data, so the second QFile below reads all of it. The file itself stays
    // until source is destroyed.
    source.close();

    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(listener.waitForNewConnection(5000));
    // The listener owns this socket and deletes it.
    QTcpSocket* peer = listener.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    qint64 mostQueued = 0;
    // Connected before the sending starts, so that the queue is measured after every write the
    // socket reports.
    QObject::connect(peer, &QTcpSocket::bytesWritten,
                     [&] { mostQueued = std::max(mostQueued, peer->bytesToWrite()); });

    auto file = std::make_unique<QFile>(source.fileName());
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    // The sender takes over the open file; it must not be used here afterwards.
    FileSender::start(std::move(file), peer);
    // What start() queued at once is measured before the event loop can send it.
    mostQueued = std::max(mostQueued, peer->bytesToWrite());

    QByteArray got;
    const QDeadlineTimer deadline(20000);
    // One event loop serves both ends of the connection, so the reading and the sending take turns
    // here. The deadline turns a stalled transfer into a failed size check instead of a hang.
    while (got.size() < data.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        got += client.readAll();
    }
    EXPECT_EQ(got.size(), data.size());
    // Compared as a plain truth value, so that a failure does not print megabytes of data.
    EXPECT_TRUE(got == data);
    EXPECT_GT(mostQueued, 0);
    // A piece may be added while the queue is just under its limit, so the peak can exceed
    // kMostInFlight by up to one piece. The check above proves that the queue was measured at all.
    EXPECT_LE(mostQueued, FileSender::kMostInFlight + FileSender::kPieceBytes);
}

} // namespace

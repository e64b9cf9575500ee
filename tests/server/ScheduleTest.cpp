// Scheduled runs as their owner meets them: a schedule saved through the API fires at the next
// minute, runs as its owner (delegated login, in the owner's history), and its file arrives by
// mail at a private SMTP server and in the delivery folder, the same report pendrec-host makes
// for the same filters and user.
#include "ServerRun.h"
#include "tests/server/delivery/SmtpSink.h"

#include "erp/sqlite/DelegatedLogin.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace server_run;

namespace {

// A body that is not a JSON object parses to an empty object, so lookups on it give empty strings
// and lists instead of an error; callers that care check the status first or test a value that
// cannot be empty.
QJsonObject object(const Response& r) {
    return QJsonDocument::fromJson(r.body).object();
}

// A server with its own ERP login, a mail relay and a delivery folder, and a key of `user`.
class ScheduleServer {
public:
    // Everything the server's settings name has to exist before restart() starts it: the ERP
    // login, the password file, the folder root. The key comes last, as it is made through the
    // running server's own page.
    ScheduleServer(const SmtpSink& sink, const char* user) : sink_(sink) {
        // The static initialiser runs once per process, so the grant is made a single time however
        // many tests build a ScheduleServer.
        static const bool granted = [] {
            kovra::grantServerLogin(demoDb().toStdString(), "GERENTE");
            return true;
        }();
        Q_UNUSED(granted);
        const QString password = dir_.filePath(QStringLiteral("senha"));
        QFile f(password);
        f.open(QIODevice::WriteOnly);
        // Only the owner may read the file from here on, and this is set before the password is
        // written into it.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QByteArray(kPassword) + '\n');
        // QFile buffers what it writes; closing puts the password on disk before the server is
        // started with this path.
        f.close();
        root_ = dir_.filePath(QStringLiteral("entregas"));
        QDir().mkpath(root_);
        password_ = password;
        // Serves as the first start too: server_ is still null, so there is nothing to stop. It
        // reads password_ and root_, which is why both are set above.
        restart();
        Browser browser(*server_, user);
        const Response r = browser.post("/chaves", "nome=agenda&validade_dias=1");
        static const QRegularExpression shown(QStringLiteral("id=\"chave\">(pdk_[0-9a-f.]+)<"));
        // The key is cut out of the HTML of the answer. If login or creation failed, nothing
        // matches, captured(1) is empty and ready() turns false.
        key_ = shown.match(QString::fromUtf8(r.body)).captured(1).toLatin1();
    }
    // Calls carry the key made in the constructor, so they act as that user. The same key is sent
    // after a restart(), which works only because the new server runs over the same result folder.
    Response api(const QByteArray& method, const QByteArray& path,
                 const QByteArray& json = QByteArray()) {
        QList<QPair<QByteArray, QByteArray>> h{{"Authorization", "Bearer " + key_}};
        if (!json.isEmpty())
            h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        return server_->request(method, path, json, h);
    }
    // A constructor cannot use gtest's ASSERT macros, so a failed setup is reported here; each
    // test asserts it before going on.
    bool ready() const { return !key_.isEmpty(); }
    // The reference is good only until the next restart(), which destroys the server it points to.
    Server& server() { return *server_; }
    // Stops the server and starts another over the same result folder, as a restart does.
    void restart() {
        // The old server must be gone before the new one is built. With the assignment alone,
        // make_unique would start the second while the first still ran over the same folder.
        server_.reset();
        server_ = std::make_unique<Server>(
            QStringList{QStringLiteral("PENDREC_SERVER_ERP_LOGIN=GERENTE"),
                        QStringLiteral("PENDREC_SERVER_ERP_PASSWORD_FILE=") + password_,
                        QStringLiteral("PENDREC_SERVER_SMTP_URL=") + sink_.url(),
                        QStringLiteral("PENDREC_SERVER_MAIL_FROM=relatorios@kovra.example"),
                        QStringLiteral("PENDREC_SERVER_MAIL_DOMAINS=kovra.example"),
                        QStringLiteral("PENDREC_SERVER_FOLDER_ROOT=") + root_,
                        QStringLiteral("PENDREC_SERVER_TIME_ZONE=America/Sao_Paulo")},
            dir_.filePath(QStringLiteral("resultados")));
    }
    QString root() const { return root_; }

private:
    // Held by reference, so the sink has to outlive this object; the tests declare it first for
    // that reason.
    const SmtpSink& sink_;
    // Declared before server_, and members are destroyed in reverse order: the server ends before
    // its password file, results and deliveries are deleted.
    QTemporaryDir dir_;
    QString root_;
    QString password_;
    std::unique_ptr<Server> server_;
    QByteArray key_;
};

// The arguments go into the JSON text unescaped, so they must hold no quote or backslash.
// Placeholders such as {data} pass through untouched, since arg() replaces only %1 and %2. The
// controls here must stay equal to the host run's arguments in the first test, which compares the
// two reports.
QByteArray scheduleBody(const char* email, const char* folder) {
    return QStringLiteral(
               R"({"relatorio": "pendentes-receber", "formato": "pdf", "cron": "* * * * *",
        "controles": {"cbxDataBase": true, "edtDataBase": "15/03/2024", "rdgAgrupamento": 2},
        "entrega": {"email": ["%1"], "pasta": "%2"}})")
        .arg(QString::fromLatin1(email), QString::fromLatin1(folder))
        .toUtf8();
}

} // namespace

// The fires of a schedule once each has an outcome, waiting for `count` of them.
QJsonArray waitFires(ScheduleServer& server, const QByteArray& location, int count) {
    // A schedule of every minute may need nearly 60 seconds to its next fire and 60 more to the
    // one after; that leaves about 30 for the runs themselves.
    const QDeadlineTimer deadline(150000);
    QJsonArray fires;
    while (!deadline.hasExpired()) {
        fires = object(server.api("GET", location)).value("disparos").toArray();
        // Fires beyond `count` must have settled too. With a count of 2 and three fires listed,
        // the third still without a "resultado", polling goes on.
        bool settled = fires.size() >= count;
        for (const QJsonValue& f : fires)
            settled = settled && !f.toObject().value("resultado").toString().isEmpty();
        if (settled)
            return fires;
        QThread::msleep(500);
    }
    // A function that returns a value cannot ASSERT, so the timeout is recorded as a failure and
    // the caller gets whatever was listed last, perhaps an empty array.
    ADD_FAILURE() << "no " << count << " fires of " << location.constData() << ": "
                  << QJsonDocument(fires).toJson().constData();
    return fires;
}

TEST(Schedule, EachMinuteFiresOnceAcrossARestartAndDeliversTheHostsReport) {
    SmtpSink sink;
    ASSERT_TRUE(sink.started()) << "python3-aiosmtpd did not start";
    ScheduleServer server(sink, "VENDEDOR_SUL");
    ASSERT_TRUE(server.ready());
    const Response saved =
        server.api("POST", "/api/v1/agendamentos",
                   scheduleBody("ana@kovra.example", "pendentes/{data}/vendas-sul-{hora}.pdf"));
    ASSERT_EQ(saved.status, 201) << saved.body.constData();
    const QByteArray location = saved.header("location");
    EXPECT_TRUE(object(saved).value(QStringLiteral("proximo")).isString());
    // A schedule whose run the window refuses: its fire says why, and one notice is mailed.
    const Response failing = server.api("POST", "/api/v1/agendamentos",
                                        R"({"relatorio": "pendentes-receber", "cron": "* * * * *",
            "controles": {"edtGrupo": 99999}, "entrega": {"email": ["bia@kovra.example"]}})");
    // The filter value is accepted on saving and fails only when the run starts, unlike the bodies
    // of the next test, which are refused at once.
    ASSERT_EQ(failing.status, 201) << failing.body.constData();

    const QJsonObject fire = waitFires(server, location, 1).first().toObject();
    ASSERT_EQ(fire.value(QStringLiteral("resultado")).toString(), QStringLiteral("entregue"));
    const QString runId = fire.value(QStringLiteral("execucao")).toString();
    // In the owner's history, run under the owner's delegated identity, audited with its ID.
    const QJsonObject run = object(server.api("GET", "/api/v1/execucoes/" + runId.toLatin1()));
    EXPECT_EQ(run.value(QStringLiteral("estado")).toString(), QStringLiteral("pronto"));
    // The list must equal exactly one row: no delegated session for this run, or a second one,
    // fails as surely as a wrong user.
    EXPECT_EQ(sqlColumn(QStringLiteral("SELECT USUARIO FROM \"KOVRA.SESSAO_DELEGADA\" WHERE "
                                       "REFERENCIA = '%1'")
                            .arg(runId)),
              QStringList{QStringLiteral("VENDEDOR_SUL")});

    QTemporaryDir out;
    const QString hostPdf = out.filePath(QStringLiteral("host.pdf"));
    ASSERT_EQ(hostRun(hostPdf,
                      {QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                       QStringLiteral("--set"), QStringLiteral("edtDataBase=15/03/2024"),
                       QStringLiteral("--set"), QStringLiteral("rdgAgrupamento=2")},
                      "VENDEDOR_SUL"),
              0);
    const QString expected = pdfText(hostPdf);
    // Without this, an empty text on both sides would count as equal in the comparisons below.
    ASSERT_FALSE(expected.trimmed().isEmpty());
    const QJsonObject failed = waitFires(server, failing.header("location"), 1).first().toObject();
    EXPECT_TRUE(failed.value("resultado").toString().contains(QStringLiteral("Grupo")))
        << failed.value("resultado").toString().toStdString();
    QList<SmtpSink::Message> toAna, toBia;
    // Whatever is not addressed to ana@ lands in toBia, so a stray message to anyone else breaks
    // the count of one.
    for (const SmtpSink::Message& m : sink.messages())
        (m.envelopeTo.contains(QStringLiteral("ana@")) ? toAna : toBia) << m;
    // Counted before the wait for a second fire, because each further delivery mails ana again.
    ASSERT_EQ(toAna.size(), 1);
    ASSERT_EQ(toBia.size(), 1);
    EXPECT_TRUE(toBia.first().attachment.isEmpty());
    EXPECT_TRUE(toBia.first().text.contains(failed.value("resultado").toString()));
    const QString mailed = out.filePath(QStringLiteral("mailed.pdf"));
    QFile m(mailed);
    m.open(QIODevice::WriteOnly);
    m.write(toAna.first().attachment);
    m.close();
    EXPECT_EQ(pdfText(mailed), expected);
    // The folder's file is named by the fire's time in the server's zone.
    const QDateTime local =
        QDateTime::fromString(fire.value(QStringLiteral("momento")).toString(), Qt::ISODate)
            .toTimeZone(QTimeZone("America/Sao_Paulo"));
    // For example, a fire at 01:30 UTC on 16 March 2024 is 22:30 on the 15th in São Paulo, so the
    // file is pendentes/2024-03-15/vendas-sul-2230.pdf.
    const QString delivered = server.root() + QStringLiteral("/pendentes/%1/vendas-sul-%2.pdf")
                                                  .arg(local.toString(QStringLiteral("yyyy-MM-dd")),
                                                       local.toString(QStringLiteral("HHmm")));
    EXPECT_EQ(pdfText(delivered), expected);

    // A restart in the same minute: that minute does not fire again; the next one fires once.
    server.restart();
    const QJsonArray fires = waitFires(server, location, 2);
    // One fire per minute, each its own run: a slow machine may have seen a third minute pass.
    ASSERT_GE(fires.size(), 2);
    QStringList runs;
    for (qsizetype i = 0; i < fires.size(); ++i) {
        const QJsonObject f = fires.at(i).toObject();
        runs << f.value("execucao").toString();
        EXPECT_EQ(f.value("resultado").toString(), QStringLiteral("entregue"));
        // Exactly 60 seconds between neighbours rules out both a minute fired twice (0) and one
        // skipped (120). It also requires the list to run from oldest to newest.
        if (i > 0)
            EXPECT_EQ(
                QDateTime::fromString(fires.at(i - 1).toObject().value("momento").toString(),
                                      Qt::ISODate)
                    .secsTo(QDateTime::fromString(f.value("momento").toString(), Qt::ISODate)),
                60);
    }
    // Two fires sharing a run would shrink the list: runs a, b, b become a, b, and 2 no longer
    // equals the 3 fires.
    runs.removeDuplicates();
    EXPECT_EQ(runs.size(), fires.size());

    // Deleted, it is not found.
    EXPECT_EQ(server.api("DELETE", location).status, 204);
    EXPECT_EQ(server.api("GET", location).status, 404);
}

TEST(Schedule, WhatCannotBeDeliveredIsRefusedWhenSaved) {
    SmtpSink sink;
    ASSERT_TRUE(sink.started());
    ScheduleServer server(sink, "DEMO");
    ASSERT_TRUE(server.ready());
    struct Case {
        const char* what;
        QByteArray body;
        const char* detailHas;
    };
    // Each body has one fault, paired with a piece of the message that fault should produce.
    const Case cases[] = {
        {"a recipient outside the allowed domains",
         scheduleBody("ana@outra-empresa.example", "x.pdf"), "não está entre os permitidos"},
        {"a folder pattern leaving the root", scheduleBody("ana@kovra.example", "../fora.pdf"),
         "Caminho inválido"},
        {"no expression",
         R"({"relatorio": "pendentes-receber", "cron": "todo dia", "entrega": {"pasta": "x.pdf"}})",
         "cron"},
        {"no delivery", R"({"relatorio": "pendentes-receber", "cron": "0 7 * * *"})",
         "ao menos uma entrega"},
        {"a faulty date", R"({"relatorio": "pendentes-receber", "cron": "0 7 * * *",
             "controles": {"edtDataBase": "hoje+x"}, "entrega": {"pasta": "x.pdf"}})",
         "Data inválida"},
        {"a workbook to a printer", R"({"relatorio": "pendentes-receber", "formato": "xlsx",
             "cron": "0 7 * * *", "entrega": {"fila": "financeiro"}})",
         "Só o PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Response r = server.api("POST", "/api/v1/agendamentos", c.body);
        EXPECT_EQ(r.status, 400) << r.body.constData();
        // Checking the detail as well as the 400 keeps a case from passing because its body was
        // refused for some other reason.
        EXPECT_TRUE(object(r).value("detail").toString().contains(QString::fromUtf8(c.detailHas)))
            << r.body.constData();
    }
    // Refused bodies must leave nothing stored. This has to be asked before the valid schedule
    // below is saved, which would appear in the list.
    EXPECT_TRUE(object(server.api("GET", "/api/v1/agendamentos"))
                    .value("agendamentos")
                    .toArray()
                    .isEmpty());
    // A relative date is taken.
    EXPECT_EQ(server
                  .api("POST", "/api/v1/agendamentos",
                       R"({"relatorio": "pendentes-receber", "cron": "0 7 * * 1-5",
                  "controles": {"cbxDataBase": true, "edtDataBase": "hoje-1"},
                  "entrega": {"pasta": "{data}.pdf"}})")
                  .status,
              201);
}

TEST(Schedule, ThePageMakesAScheduleFromSimpleChoicesAndDeletesOnlyTheUsersOwn) {
    SmtpSink sink;
    ASSERT_TRUE(sink.started());
    // The API key and the first browser belong to the same user, so what the page stores can be
    // read back through the API.
    ScheduleServer server(sink, "DEMO");
    ASSERT_TRUE(server.ready());
    Browser demo(server.server(), "DEMO");
    Browser other(server.server(), "VENDEDOR_SUL");
    ASSERT_TRUE(demo.loggedIn() && other.loggedIn());
    // Percent-encoded as a form sends it: the hour is 07:30 and the folder pendentes/{data}.pdf.
    // The weekdays are given out of order, and dia_mes is sent although the frequency is weekly.
    const QByteArray choices = "frequencia=semanal&hora=07%3A30&dia_semana=3&dia_semana=1&"
                               "dia_mes=1&data_base=hoje-1&rdgAgrupamento=1&formato=pdf&"
                               "pasta=pendentes%2F%7Bdata%7D.pdf";
    EXPECT_EQ(demo.post("/agendamentos", choices, false).status, 403) << "no form token";
    const Response refused = demo.post("/agendamentos", choices + "&email=ana%40outra.example");
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(refused.body.contains("não está entre os permitidos"));
    ASSERT_EQ(demo.post("/agendamentos", choices).status, 303);
    const QJsonArray list =
        object(server.api("GET", "/api/v1/agendamentos")).value("agendamentos").toArray();
    // One entry also shows that the two refused posts above stored nothing.
    ASSERT_EQ(list.size(), 1);
    const QJsonObject s = list.first().toObject();
    // Minute 30, hour 7, weekdays sorted to 1,3; the day of the month stays * despite dia_mes=1.
    EXPECT_EQ(s.value("cron").toString(), QStringLiteral("30 7 * * 1,3"));
    // The whole object is compared, so an extra control would fail. cbxDataBase was not in the
    // form: the page adds it along with the date. The grouping arrives as the string "1", as form
    // values are text.
    EXPECT_EQ(
        s.value("controles").toObject(),
        (QJsonObject{{"cbxDataBase", true}, {"edtDataBase", "hoje-1"}, {"rdgAgrupamento", "1"}}));
    EXPECT_EQ(s.value("entrega").toObject().value("pasta").toString(),
              QStringLiteral("pendentes/{data}.pdf"));
    EXPECT_TRUE(demo.get("/agendamentos").body.contains("30 7 * * 1,3"));
    const QByteArray erase = "/agendamentos/" + s.value("id").toString().toLatin1() + "/apagar";
    // The other user tries while the schedule still exists; after the owner's deletion a 404 would
    // prove nothing. The count that follows confirms it was left in place.
    EXPECT_EQ(other.post(erase, "").status, 404);
    EXPECT_EQ(
        object(server.api("GET", "/api/v1/agendamentos")).value("agendamentos").toArray().size(),
        1);
    EXPECT_EQ(demo.post(erase, "").status, 303);
    EXPECT_TRUE(object(server.api("GET", "/api/v1/agendamentos"))
                    .value("agendamentos")
                    .toArray()
                    .isEmpty());
}

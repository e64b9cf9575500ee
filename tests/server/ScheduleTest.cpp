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

QJsonObject object(const Response& r) {
    return QJsonDocument::fromJson(r.body).object();
}

// A server with its own ERP login, a mail relay and a delivery folder, and a key of `user`.
class ScheduleServer {
public:
    ScheduleServer(const SmtpSink& sink, const char* user) {
        static const bool granted = [] {
            kovra::grantServerLogin(demoDb().toStdString(), "GERENTE");
            return true;
        }();
        Q_UNUSED(granted);
        const QString password = dir_.filePath(QStringLiteral("senha"));
        QFile f(password);
        f.open(QIODevice::WriteOnly);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QByteArray(kPassword) + '\n');
        f.close();
        root_ = dir_.filePath(QStringLiteral("entregas"));
        QDir().mkpath(root_);
        server_ = std::make_unique<Server>(
            QStringList{QStringLiteral("PENDREC_SERVER_ERP_LOGIN=GERENTE"),
                        QStringLiteral("PENDREC_SERVER_ERP_PASSWORD_FILE=") + password,
                        QStringLiteral("PENDREC_SERVER_SMTP_URL=") + sink.url(),
                        QStringLiteral("PENDREC_SERVER_MAIL_FROM=relatorios@kovra.example"),
                        QStringLiteral("PENDREC_SERVER_MAIL_DOMAINS=kovra.example"),
                        QStringLiteral("PENDREC_SERVER_FOLDER_ROOT=") + root_,
                        QStringLiteral("PENDREC_SERVER_TIME_ZONE=America/Sao_Paulo")});
        Browser browser(*server_, user);
        const Response r = browser.post("/chaves", "nome=agenda&validade_dias=1");
        static const QRegularExpression shown(QStringLiteral("id=\"chave\">(pdk_[0-9a-f.]+)<"));
        key_ = shown.match(QString::fromUtf8(r.body)).captured(1).toLatin1();
    }
    Response api(const QByteArray& method, const QByteArray& path,
                 const QByteArray& json = QByteArray()) {
        QList<QPair<QByteArray, QByteArray>> h{{"Authorization", "Bearer " + key_}};
        if (!json.isEmpty())
            h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        return server_->request(method, path, json, h);
    }
    bool ready() const { return !key_.isEmpty(); }
    QString root() const { return root_; }

private:
    QTemporaryDir dir_;
    QString root_;
    std::unique_ptr<Server> server_;
    QByteArray key_;
};

QByteArray scheduleBody(const char* email, const char* folder) {
    return QStringLiteral(
               R"({"relatorio": "pendentes-receber", "formato": "pdf", "cron": "* * * * *",
        "controles": {"cbxDataBase": true, "edtDataBase": "15/03/2024", "rdgAgrupamento": 2},
        "entrega": {"email": ["%1"], "pasta": "%2"}})")
        .arg(QString::fromLatin1(email), QString::fromLatin1(folder))
        .toUtf8();
}

} // namespace

TEST(Schedule, AFireRunsAsTheOwnerAndDeliversTheHostsReportByMailAndFolder) {
    SmtpSink sink;
    ASSERT_TRUE(sink.started()) << "python3-aiosmtpd did not start";
    ScheduleServer server(sink, "VENDEDOR_SUL");
    ASSERT_TRUE(server.ready());
    const Response saved =
        server.api("POST", "/api/v1/agendamentos",
                   scheduleBody("ana@kovra.example", "pendentes/{data}/vendas-sul.pdf"));
    ASSERT_EQ(saved.status, 201) << saved.body.constData();
    const QByteArray location = saved.header("location");
    EXPECT_TRUE(object(saved).value(QStringLiteral("proximo")).isString());

    // The next minute's fire, delivered (at most a minute and the run away).
    const QDeadlineTimer deadline(150000);
    QJsonObject fire;
    while (!deadline.hasExpired()) {
        const QJsonArray fires = object(server.api("GET", location)).value("disparos").toArray();
        if (!fires.isEmpty() && !fires.first().toObject().value("resultado").toString().isEmpty()) {
            fire = fires.first().toObject();
            break;
        }
        QThread::msleep(500);
    }
    ASSERT_EQ(fire.value(QStringLiteral("resultado")).toString(), QStringLiteral("entregue"))
        << QJsonDocument(fire).toJson().constData();
    const QString runId = fire.value(QStringLiteral("execucao")).toString();
    // In the owner's history, run under the owner's delegated identity, audited with its ID.
    const QJsonObject run = object(server.api("GET", "/api/v1/execucoes/" + runId.toLatin1()));
    EXPECT_EQ(run.value(QStringLiteral("estado")).toString(), QStringLiteral("pronto"));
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
    ASSERT_FALSE(expected.trimmed().isEmpty());
    const auto messages = sink.messages();
    ASSERT_GE(messages.size(), 1);
    const QString mailed = out.filePath(QStringLiteral("mailed.pdf"));
    QFile m(mailed);
    m.open(QIODevice::WriteOnly);
    m.write(messages.first().attachment);
    m.close();
    EXPECT_EQ(pdfText(mailed), expected);
    EXPECT_TRUE(messages.first().envelopeTo.contains(QStringLiteral("ana@kovra.example")));
    // The folder's file is named by the fire's date in the server's zone.
    const QDate day =
        QDateTime::fromString(fire.value(QStringLiteral("momento")).toString(), Qt::ISODate)
            .toTimeZone(QTimeZone("America/Sao_Paulo"))
            .date();
    const QString delivered = server.root() + QStringLiteral("/pendentes/%1/vendas-sul.pdf")
                                                  .arg(day.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(pdfText(delivered), expected);

    // Deleted, it fires no more and is not found.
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
        EXPECT_TRUE(object(r).value("detail").toString().contains(QString::fromUtf8(c.detailHas)))
            << r.body.constData();
    }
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

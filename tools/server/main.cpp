// pendrec-server: the pending receivables report for browsers.
//
//   pendrec-server --db FILE|URI [--listen 127.0.0.1:8080]
//
// It serves on loopback unless told otherwise; TLS belongs to a reverse proxy in front of it.
// Users log in with their ERP login, fill the report window's filters in a web form and get the
// PDF or the workbook; each run is a pendrec-host child process on the same database. Settings
// PENDREC_SERVER_* are listed in the README.

#include "server/api/ReportApi.h"
#include "server/api/ScheduleApi.h"
#include "server/runs/ResultFolder.h"
#include "server/schedule/Scheduler.h"
#include "server/schedule/SchedulesPage.h"
#include "server/settings/ServerLogin.h"
#include "server/settings/ServerSettings.h"
#include "server/state/FileApiKeyStore.h"
#include "server/state/FileScheduleStore.h"
#include "server/web/KeysPage.h"
#include "server/web/ReportServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace {

// SIGTERM and SIGINT end the event loop, so that the children are stopped on the way out.
void stopOnSignal(int) {
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ServerSettings settings;
    ServerLogin login;
    Scheduler::Settings scheduling;
    try {
        settings = ServerSettings::parse(app.arguments().mid(1));
        login = ServerLogin::fromEnvironment();
        scheduling = Scheduler::Settings::fromEnvironment();
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr,
                     "pendrec-server: %s\nusage: pendrec-server --db FILE|URI "
                     "[--listen 127.0.0.1:8080]\n",
                     e.what());
        return 2;
    }
    if (!settings.postgresql())
        settings.database = QFileInfo(settings.database).absoluteFilePath();
    try {
        ErpDatabase(settings.database).useWriteAheadLog();
        ReportServer server(settings);
        server.runs().recover();
        // Kept in a folder of its own: recover() removes every file of the result folder that
        // no run owns.
        FileApiKeyStore keyStore(
            QDir(settings.resultFolder).filePath(QStringLiteral("estado/chaves.json")));
        ApiKeys keys(keyStore);
        ReportApi api(settings.database, server.runs(), keys, login);
        KeysPage keysPage(keys);
        FileScheduleStore scheduleStore(
            QDir(settings.resultFolder).filePath(QStringLiteral("estado/agendamentos.json")));
        Scheduler scheduler(scheduleStore, server.runs(), scheduling);
        ScheduleApi scheduleApi(scheduler);
        api.setSchedules(&scheduleApi);
        SchedulesPage schedulesPage(scheduler);
        server.addSessionRoute(QStringLiteral("/agendamentos"),
                               [&schedulesPage](const QHttpServerRequest& r,
                                                const SessionStore::Session& s,
                                                const QList<QPair<QString, QString>>* fields) {
                                   return schedulesPage.handle(r, s, fields);
                               });
        server.addRoute(QString::fromLatin1(ReportApi::kPrefix),
                        [&api](const QHttpServerRequest& r) { return api.handle(r); });
        server.addSessionRoute(QStringLiteral("/chaves"),
                               [&keysPage](const QHttpServerRequest& r,
                                           const SessionStore::Session& s,
                                           const QList<QPair<QString, QString>>* fields) {
                                   return keysPage.handle(r, s, fields);
                               });
        scheduler.start();
        if (!login.configured())
            std::fprintf(stderr, "pendrec-server: no ERP login of its own "
                                 "(PENDREC_SERVER_ERP_LOGIN): the API runs no report\n");
        const quint16 port = server.start(settings.address, settings.port);
        if (port == 0)
            throw std::runtime_error("cannot listen on " +
                                     settings.address.toString().toStdString() + ":" +
                                     std::to_string(settings.port));
        std::fprintf(
            stderr, "pendrec-server: listening on http://%s:%u/ (%d workers, results in %s)\n",
            qPrintable(settings.address.protocol() == QAbstractSocket::IPv6Protocol
                           ? QLatin1Char('[') + settings.address.toString() + QLatin1Char(']')
                           : settings.address.toString()),
            unsigned(port), settings.workers, qPrintable(settings.resultFolder));
        std::signal(SIGTERM, stopOnSignal);
        std::signal(SIGINT, stopOnSignal);
        return QCoreApplication::exec();
    } catch (const ResultFolder::InUse& e) {
        std::fprintf(stderr, "pendrec-server: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pendrec-server: %s\n", e.what());
        return 1;
    }
}

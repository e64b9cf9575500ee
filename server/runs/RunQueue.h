#pragma once

#include "server/runs/ReportRun.h"
#include "server/runs/ResultFolder.h"
#include "server/settings/ServerLogin.h"
#include "server/settings/ServerSettings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <map>
#include <memory>

// The runs of every user: a bounded queue, a bounded pool of workers and the private folder of
// the results. Each run is a pendrec-host child process, the same engine and window a desktop
// run uses: a run that crashes or is killed fails alone, with its reason, and the server goes
// on. The host writes its file beside the target and renames it into place only when complete,
// so a result file in the folder is always a whole report.
class RunQueue : public QObject {
    Q_OBJECT
public:
    explicit RunQueue(const ServerSettings& settings, QObject* parent = nullptr);
    ~RunQueue() override;

    // Claims the private folder (0700, locked for this server) and reads the runs a previous
    // server left: any that was waiting or running is marked failed, and files of the server's
    // own kinds that no finished run owns are removed; any other file is left alone. Throws
    // ResultFolder::InUse when another server holds the folder, std::runtime_error when it
    // cannot be made private.
    void recover();

    // Queues a run; returns its ID, or an empty string when the queue is full.
    // `filters` are the same settings as the user reads them, kept with the run.
    QString submit(const QString& user, const QByteArray& password, const QString& format,
                   const QStringList& filterArguments,
                   const QList<QPair<QString, QString>>& filters = {});
    // Queues a run of `user` that logs in as the server's own ERP login and opens its session as
    // the user through the ERP's delegated login, audited with the run's ID: the API's and the
    // schedules' runs, which hold no password. `controls` is kept with the run for its caller.
    QString submitDelegated(const QString& user, const ServerLogin& login, const QString& format,
                            const QStringList& filterArguments, const QJsonObject& controls);
    // The run with this ID when it belongs to `user`; nullptr otherwise, whoever's it is.
    const ReportRun* find(const QString& id, const QString& user) const;
    // The user's runs, newest first.
    QList<const ReportRun*> runsOf(const QString& user) const;
    // Cancels a waiting or running run of `user`. Returns false when there is no such run.
    bool cancel(const QString& id, const QString& user);
    // The result file of a finished run.
    QString filePath(const ReportRun& run) const;
    // Removes finished runs (record and file) older than the keeping time.
    void expire();

    int waiting() const { return int(queue_.size()); }

signals:
    // A run ended, written or failed (a schedule then delivers its file or tells why not).
    void runEnded(const QString& id);

private:
    QString enqueue(ReportRun run);
    void startNext();
    void start(ReportRun& run);
    void readProgress(const QString& id);
    void finished(const QString& id, int exitCode, QProcess::ExitStatus status);
    void fail(ReportRun& run, const QString& why);
    void end(ReportRun& run, ReportRun::State state, const QString& why);
    // Removes the user's oldest results while they take more room than their share.
    void keepWithinShare(const QString& user, const QString& newest);
    void save(const ReportRun& run) const;
    void removeFiles(const QString& id, bool withRecord) const;
    struct Child {
        std::unique_ptr<QProcess> process;
        QByteArray pending; // standard error not yet split into lines
        QString lastLine;
        QString windowMessage; // the last message box of the window, as it read
        bool cancelled = false;
    };
    QString userMessage(const Child& child, int exitCode) const;

    ServerSettings settings_;
    ResultFolder folder_;
    QHash<QString, ReportRun> runs_;
    QList<QString> queue_;
    std::map<QString, Child> children_;
};

#pragma once

#include "server/delivery/MailSettings.h"
#include "server/runs/RunQueue.h"
#include "server/settings/ServerLogin.h"
#include "server/state/Schedule.h"

#include <QHash>
#include <QTimeZone>
#include <QTimer>

// Runs the schedules: looks at the clock every few seconds and, for each schedule due, queues
// one run under the owner's delegated identity, in the owner's history, with the control values
// of that day; when the run ends, delivers its file by mail, to a print queue and to a folder,
// and writes the outcome into the schedule's fires. A failed run or delivery is mailed, once,
// with the reason, to the schedule's mail recipients.
class Scheduler {
public:
    struct Settings {
        QTimeZone zone = QTimeZone::systemTimeZone();
        qint64 graceSeconds = 3600; // a fire missed while down still runs this late
        QString folderRoot;         // where folder deliveries go; none without it
        MailSettings mail;
        ServerLogin login;
        // PENDREC_SERVER_TIME_ZONE, PENDREC_SERVER_MISSED_GRACE_MINUTES,
        // PENDREC_SERVER_FOLDER_ROOT and the mail settings; throws std::invalid_argument.
        static Settings fromEnvironment();
    };

    Scheduler(ScheduleStore& store, RunQueue& runs, Settings settings);

    // Settles what a previous server left (fires whose run it never delivered), fires what was
    // missed within the grace, and from then on looks every few seconds.
    void start();
    // Why a schedule cannot be saved (in Portuguese, for its owner); empty when it can.
    QString refusal(const Schedule& s) const;
    // The next instant the schedule fires, in UTC.
    QDateTime nextFire(const Schedule& s) const;

    ScheduleStore& store() { return store_; }
    const Settings& settings() const { return settings_; }

private:
    void check();
    void fire(Schedule& s, const QDateTime& when);
    void ended(const QString& runId);
    QString deliver(const Schedule& s, const ReportRun& run, const QDateTime& when) const;
    void record(Schedule& s, const QString& runId, const QString& outcome);

    ScheduleStore& store_;
    RunQueue& runs_;
    Settings settings_;
    QTimer timer_;
    QHash<QString, QString> pending_; // run ID → schedule ID
};

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// A scheduled report: whose it is, what it runs (report, format, control values, dates among
// them possibly relative to the day of the fire), when (a cron expression in the server's time
// zone), where the file goes, and what each fire did.
struct Schedule {
    struct Fire {
        QDateTime time; // the instant the expression named
        QString runId;
        QString outcome; // "" while the run goes on; "entregue", or why not
    };

    QString id; // 128 random bits, hex
    QString owner;
    QString report;
    QString format;
    QJsonObject controls;
    QString cron;
    QStringList email;
    QString queue;
    QString folder; // a pattern below the server's delivery root
    QDateTime created;
    // The last instant the expression named that was handled (fired, or passed over as too old
    // at a start-up): no fire at or before it ever happens again.
    QDateTime handledUntil;
    QList<Fire> fires; // newest last, the last 50

    QJsonObject toJson() const;
    static bool fromJson(const QJsonObject& o, Schedule* s);
};

// Where the schedules live; the server's state store takes them over behind this interface.
class ScheduleStore {
public:
    virtual ~ScheduleStore() = default;
    virtual QList<Schedule> all() const = 0;
    virtual void put(const Schedule& s) = 0; // adds or replaces by ID
    virtual bool remove(const QString& id) = 0;
};

#pragma once

#include "server/settings/HttpLimits.h"

#include <QHostAddress>
#include <QString>

// What one pendrec-server serves and how: read from the command line and the PENDREC_SERVER_*
// deployment settings (the command line wins).
struct ServerSettings {
    QString database; // a SQLite file or a postgresql:// URI
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8080;
    int workers = 1;                   // reports run at the same time
    int queue = 16;                    // runs waiting for a worker before new ones get 503
    qint64 idleSeconds = 30 * 60;      // a session unused this long ends (set in minutes)
    int keepMinutes = 1440;            // a finished run's file is removed this long after it ended
    qint64 userResultsKb = 500 * 1024; // past it, a user's oldest results are removed
    int sessionHours = 12;             // a session ends this long after its login, used or not
    QString resultFolder;              // private folder (0700) of the result files and run records
    QString hostProgram;               // pendrec-host, the engine each run is a child process of
    QString plugin; // the report plug-in handed to pendrec-host; its own default when empty
    QString runLocale = QStringLiteral("pt_BR.UTF-8"); // LC_ALL of each run: how amounts print
    HttpLimits http; // sizes, times and connections at the HTTP edge

    // Throws std::invalid_argument with a message naming the option or setting at fault.
    static ServerSettings parse(const QStringList& arguments);
    bool postgresql() const;
};

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One run of the report asked for from a browser: whose it is, how far it got, and how it
// ended. Its record (without the filters or the password) is kept beside its file, so that a
// restarted server still lists it and knows which runs it left unfinished.
struct ReportRun {
    enum class State { Queued, Running, Done, Failed, Cancelled };

    QString id; // 128 random bits, hex
    QString user;
    QString format; // "pdf", "xlsx" or "json"
    State state = State::Queued;
    long long rows = 0;
    int pages = 0;
    QString message;
    QDateTime created;
    QDateTime ended;
    // The filters the run used as the user reads them, (caption, value).
    QList<QPair<QString, QString>> filters;
    // When the child started; the control values as the API received them (empty for a form
    // run); the ERP login the child logs in with when it is not the user's own (a delegated
    // run: the server's login, which then opens the session as `user`).
    QDateTime started;
    QJsonObject controls;
    QString loginAs;

    // Only while waiting: the pendrec-host arguments that set the filters, and the password the
    // run logs in with (overwritten once the run has started).
    QStringList filterArguments;
    QByteArray password;

    static QString stateName(State s);
    bool over() const { return state != State::Queued && state != State::Running; }
    // The result's name in the folder. A data run's is not ID.json: that is the run's record.
    QString fileName() const {
        return id + (format == QLatin1String("json") ? QStringLiteral(".dados")
                                                     : QLatin1Char('.') + format);
    }
    // {"estado", "linhas", "paginas", "mensagem", "filtros": [{"campo", "valor"}...]}
    QJsonObject status() const;
    QJsonObject record() const;
    static bool fromRecord(const QJsonObject& o, ReportRun* run);
};

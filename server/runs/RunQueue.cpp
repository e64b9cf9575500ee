/*
 * Runs reports as child processes, from submission to a stored result. A submitted run gets an ID
 * and a record on disk, waits in queue_, and is started once children_ has fewer entries than the
 * configured workers. The child's standard error feeds progress and messages into the run, and its
 * end settles the run as done, failed or cancelled, frees the worker and starts the next one. The
 * three containers are tied by the run's ID: runs_ holds waiting, running and ended runs, queue_
 * the waiting IDs, children_ the live processes. recover() claims the folder and reloads old
 * records, so it belongs before the first submission.
 */
#include "server/runs/RunQueue.h"

#include "server/log/ServerLog.h"
#include "server/state/SessionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>
#include <utility>

namespace {

void logQueue(const QString& line) {
    ServerLog::write(line);
}

const QString kRecordSuffix = QStringLiteral(".json");

} // namespace

RunQueue::RunQueue(const ServerSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), folder_(settings.resultFolder) {}

RunQueue::~RunQueue() {
    // A server that stops leaves no child behind; the next one marks those runs failed.
    for (auto& [id, c] : children_) {
        // Disconnected first, because waitForFinished() can emit finished, which would run
        // finished() here and change children_ while this loop walks it.
        c.process->disconnect();
        c.process->kill();
        c.process->waitForFinished(2000);
    }
}

// Works in two passes: the first reads the records and notes in `owned` which files they account
// for, the second deletes the server's own files that are not on that list. The claim comes first,
// so nothing is read or deleted in a folder another server holds.
void RunQueue::recover() {
    folder_.claim();
    const QDir dir(folder_.path());
    QStringList owned;
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        if (!ResultFolder::ownName(name))
            continue;
        QFile f(dir.filePath(name));
        ReportRun run;
        if (!f.open(QIODevice::ReadOnly) ||
            !ReportRun::fromRecord(QJsonDocument::fromJson(f.readAll()).object(), &run)) {
            // A record that cannot be read or parsed is dropped, and as its run never enters
            // `owned`, the second pass also removes its result.
            f.remove();
            continue;
        }
        f.close();
        // Nothing here puts a recovered run back into queue_, so one still marked waiting or
        // running would stay that way for good.
        if (run.state == ReportRun::State::Queued || run.state == ReportRun::State::Running) {
            run.state = ReportRun::State::Failed;
            run.message = QStringLiteral("O servidor foi reiniciado durante a execução; "
                                         "execute o relatório de novo.");
            run.ended = QDateTime::currentDateTimeUtc();
            save(run);
        }
        owned << run.id + kRecordSuffix;
        // Only a finished run owns a result file; whatever a failed or cancelled one left is
        // removed below.
        if (run.state == ReportRun::State::Done)
            owned << run.fileName();
        runs_.insert(run.id, run);
    }
    // What no finished run owns is a part file of a run the last server did not end.
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (ResultFolder::ownName(name) && !owned.contains(name))
            QFile::remove(dir.filePath(name));
    expire();
}

QString RunQueue::submit(const QString& user, const QByteArray& password, const QString& format,
                         const QStringList& filterArguments,
                         const QList<QPair<QString, QString>>& filters) {
    ReportRun run;
    run.user = user;
    run.format = format;
    run.filterArguments = filterArguments;
    run.filters = filters;
    run.password = password;
    return enqueue(std::move(run));
}

// The password kept here belongs to login.user, not to `user`. A filled loginAs is what makes
// start() log in under that name and pass `user` on as the delegated one.
QString RunQueue::submitDelegated(const QString& user, const ServerLogin& login,
                                  const QString& format, const QStringList& filterArguments,
                                  const QJsonObject& controls) {
    ReportRun run;
    run.user = user;
    run.format = format;
    run.filterArguments = filterArguments;
    run.password = login.password;
    run.loginAs = login.user;
    run.controls = controls;
    return enqueue(std::move(run));
}

QString RunQueue::enqueue(ReportRun run) {
    // Idle workers add to the room in the queue, since a new run passes through queue_ even when
    // it can start at once. With a queue size of 0, two workers and one child, the limit is 1 and
    // the run is accepted; with both busy the limit is 0 and it is refused. The max() keeps a
    // negative difference from shrinking the queue.
    const int free = settings_.workers - int(children_.size());
    if (queue_.size() >= settings_.queue + std::max(0, free))
        return QString();
    run.id = QString::fromLatin1(SessionStore::randomToken().left(32));
    run.created = QDateTime::currentDateTimeUtc();
    // The run must be in runs_ before startNext(), which looks it up by ID and may start it within
    // this call.
    runs_.insert(run.id, run);
    save(run);
    queue_.append(run.id);
    startNext();
    return run.id;
}

const ReportRun* RunQueue::find(const QString& id, const QString& user) const {
    const auto it = runs_.constFind(id);
    if (it == runs_.constEnd() || it->user != user)
        return nullptr;
    // Points into runs_ itself, so the caller must not keep it across a call that adds or removes
    // runs.
    return &*it;
}

QList<const ReportRun*> RunQueue::runsOf(const QString& user) const {
    QList<const ReportRun*> out;
    for (const ReportRun& r : runs_)
        if (r.user == user)
            out << &r;
    std::sort(out.begin(), out.end(),
              [](const ReportRun* a, const ReportRun* b) { return a->created > b->created; });
    return out;
}

// A waiting run ends here at once. For a running one this only flags and kills the child; its
// state changes later, when the process's end reaches finished(). A run that is already over is
// left as it is, and the answer is still true.
bool RunQueue::cancel(const QString& id, const QString& user) {
    if (!find(id, user))
        return false;
    ReportRun& run = runs_[id];
    if (run.state == ReportRun::State::Queued) {
        // Taken off the queue before it ends, or startNext() would later start a cancelled run.
        queue_.removeAll(id);
        end(run, ReportRun::State::Cancelled, QStringLiteral("Execução cancelada pelo usuário."));
    } else if (run.state == ReportRun::State::Running) {
        Child& c = children_[id];
        c.cancelled = true;
        c.process->kill();
    }
    return true;
}

QString RunQueue::filePath(const ReportRun& run) const {
    return QDir(settings_.resultFolder).filePath(run.fileName());
}

void RunQueue::expire() {
    // The cast makes the product 64-bit. Keeping 90 minutes puts the limit 5400 seconds back, and
    // runs that ended before it go.
    const QDateTime limit =
        QDateTime::currentDateTimeUtc().addSecs(-qint64(settings_.keepMinutes) * 60);
    for (auto it = runs_.begin(); it != runs_.end();) {
        if (it->over() && it->ended.isValid() && it->ended < limit) {
            removeFiles(it->id, true);
            it = runs_.erase(it);
        } else {
            ++it;
        }
    }
}

// Adds up the sizes of the user's finished results and removes the oldest, record included, until
// the sum fits. With a share of 1000 KB and results of 400, 500 and 300 KB, oldest first, the sum
// of 1200 KB drops to 800 after one removal and the loop stops.
void RunQueue::keepWithinShare(const QString& user, const QString& newest) {
    struct Result {
        QString id;
        QDateTime ended;
        qint64 bytes;
    };
    QList<Result> results;
    qint64 total = 0;
    for (const ReportRun& r : std::as_const(runs_)) {
        if (r.user != user || r.state != ReportRun::State::Done)
            continue;
        const qint64 bytes = QFileInfo(filePath(r)).size();
        results.append({r.id, r.ended, bytes});
        total += bytes;
    }
    std::sort(results.begin(), results.end(),
              [](const Result& a, const Result& b) { return a.ended < b.ended; });
    // The oldest go first; the run just written stays, whatever its size.
    for (const Result& r : results) {
        if (total <= settings_.userResultsKb * 1024)
            break;
        if (r.id == newest)
            continue;
        removeFiles(r.id, true);
        runs_.remove(r.id);
        total -= r.bytes;
        logQueue(QStringLiteral("run %1 of %2 removed: the user's results passed %3 KB")
                     .arg(r.id, user)
                     .arg(settings_.userResultsKb));
    }
}

void RunQueue::startNext() {
    while (int(children_.size()) < settings_.workers && !queue_.isEmpty()) {
        const QString id = queue_.takeFirst();
        start(runs_[id]);
    }
}

// Builds the host's environment and command line, connects its signals, starts it and hands over
// the password. The signals are connected before the start so that no early failure is missed.
void RunQueue::start(ReportRun& run) {
    // This entry is what counts the worker as busy, in startNext() and in enqueue().
    Child& child = children_[run.id];
    child.process = std::make_unique<QProcess>();
    QProcess& p = *child.process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVRA_DEMO_USER"), run.loginAs.isEmpty() ? run.user : run.loginAs);
    // The password goes through a pipe (below): an environment is readable by anyone who may
    // look into the process for as long as it runs.
    env.remove(QStringLiteral("KOVRA_DEMO_PASSWORD"));
    env.insert(QStringLiteral("PENDREC_PROGRESS"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The report's amounts follow the locale; the server's own may well be C.UTF-8.
    env.insert(QStringLiteral("LC_ALL"), settings_.runLocale);
    p.setProcessEnvironment(env);
    // Moved out of the run, which then holds no password while its child works.
    QByteArray password = std::exchange(run.password, QByteArray());
    QStringList args{QStringLiteral("--db"), settings_.database,
                     QStringLiteral("--password-stdin")};
    if (!settings_.plugin.isEmpty())
        args << QStringLiteral("--plugin") << settings_.plugin;
    // A format other than xlsx or json is written as PDF.
    const QString device = run.format == QLatin1String("xlsx")   ? QStringLiteral("--xlsx")
                           : run.format == QLatin1String("json") ? QStringLiteral("--json")
                                                                 : QStringLiteral("--pdf");
    args << device << filePath(run);
    args << run.filterArguments;
    run.filterArguments.clear();
    // A child must not outlive a server that is killed: the system kills it then.
    p.setChildProcessModifier([server = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != server) // the server was gone before the line above
            ::_exit(1);
    });
    // A delegated run names the user it acts for and gives its own ID as the reference.
    if (!run.loginAs.isEmpty())
        args << QStringLiteral("--delegate") << run.user << QStringLiteral("--delegation-ref")
             << run.id;
    p.setProgram(settings_.hostProgram);
    p.setArguments(args);
    p.setStandardOutputFile(QProcess::nullDevice());
    // The handlers capture a copy of the ID and look the run up again, rather than hold a
    // reference into runs_ that a later insertion could leave dangling.
    const QString id = run.id;
    connect(&p, &QProcess::readyReadStandardError, this, [this, id] { readProgress(id); });
    connect(&p, &QProcess::finished, this,
            [this, id](int code, QProcess::ExitStatus status) { finished(id, code, status); });
    // QProcess emits no finished signal when the program cannot be started, so the run is ended
    // from here. The code -1 lets finished() tell this case from a crash; other errors are left to
    // the finished signal.
    connect(&p, &QProcess::errorOccurred, this, [this, id](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finished(id, -1, QProcess::CrashExit);
    });
    run.state = ReportRun::State::Running;
    run.started = QDateTime::currentDateTimeUtc();
    save(run);
    logQueue(QStringLiteral("run %1 of %2 started").arg(id, run.user));
    p.start();
    // Written into the pipe and closed at once: the host reads it to its end before anything
    // else.
    p.write(password + '\n');
    p.closeWriteChannel();
    password.fill('\0');
}

// Needs a live entry in children_ for the ID. Bytes are collected in `pending` and decoded only
// once a line is whole, so a read that stops inside a line or a multi-byte character does no harm.
// "pendrec: 1200 linhas lidas, 3 páginas escritas" sets rows to 1200 and pages to 3; other lines
// are kept as the last message.
void RunQueue::readProgress(const QString& id) {
    Child& c = children_[id];
    c.pending += c.process->readAllStandardError();
    static const QRegularExpression progress(
        QStringLiteral("^pendrec: (\\d+) linhas lidas(?:, (\\d+) páginas escritas)?"));
    ReportRun& run = runs_[id];
    // The progress line rewrites itself with a carriage return; messages end with a newline.
    auto lineEnd = [&c] {
        for (qsizetype i = 0; i < c.pending.size(); ++i)
            if (c.pending.at(i) == '\n' || c.pending.at(i) == '\r')
                return int(i);
        return -1;
    };
    for (int cut; (cut = lineEnd()) >= 0;) {
        const QString line = QString::fromUtf8(c.pending.left(cut)).trimmed();
        c.pending.remove(0, cut + 1);
        // A "\r\n" pair yields an empty line between its two bytes, which must not replace
        // lastLine.
        if (line.isEmpty())
            continue;
        if (const auto m = progress.match(line); m.hasMatch()) {
            run.rows = m.captured(1).toLongLong();
            // A line without the pages part leaves the earlier page count standing.
            if (m.hasCaptured(2))
                run.pages = m.captured(2).toInt();
        } else {
            c.lastLine = line;
            static const QString message = QStringLiteral("pendrec-host: message: ");
            if (line.startsWith(message))
                c.windowMessage = line.mid(message.size());
        }
    }
}

QString RunQueue::userMessage(const Child& child, int exitCode) const {
    // The window's own message (a message box the run answered) is the clerk's reason, in the
    // window's words; the host's other lines are for the server's log.
    if (!child.windowMessage.isEmpty())
        return child.windowMessage;
    QString line = child.lastLine;
    // The folder's path is masked before the line is logged.
    line.replace(settings_.resultFolder, QStringLiteral("…"));
    logQueue(QStringLiteral("pendrec-host ended with status %1: %2").arg(exitCode).arg(line));
    // EX_TEMPFAIL: the database stayed locked by another program.
    if (exitCode == 75)
        return QStringLiteral("O banco de dados está ocupado por outro programa; tente de novo "
                              "em instantes.");
    return QStringLiteral("O relatório não pôde ser gerado (código %1); o registro do servidor "
                          "tem o motivo.")
        .arg(exitCode);
}

// Settles a run whose child has ended or did not start. An ID with no child left is ignored, so a
// second report of the same end does nothing.
void RunQueue::finished(const QString& id, int exitCode, QProcess::ExitStatus status) {
    auto it = children_.find(id);
    if (it == children_.end())
        return;
    // Reads what is still in the pipe while the entry exists; the host's last message, often the
    // reason for a failure, may be there.
    readProgress(id);
    Child child = std::move(it->second);
    children_.erase(it);
    child.process->disconnect();
    // This runs inside a signal of that same process object, so it must not be deleted until
    // control is back in the event loop.
    child.process.release()->deleteLater();
    ReportRun& run = runs_[id];
    // Tested before the crash case, since killing the child on cancellation also shows up as a
    // crash.
    if (child.cancelled)
        end(run, ReportRun::State::Cancelled, QStringLiteral("Execução cancelada pelo usuário."));
    else if (status == QProcess::CrashExit)
        fail(run, exitCode == -1 ? QStringLiteral("O programa do relatório não pôde ser iniciado.")
                                 : QStringLiteral("A execução do relatório terminou de forma "
                                                  "anormal (o processo foi interrompido)."));
    else if (exitCode != 0 || !QFileInfo(filePath(run)).isFile())
        fail(run, userMessage(child, exitCode));
    else {
        run.state = ReportRun::State::Done;
        run.message = QString();
        run.ended = QDateTime::currentDateTimeUtc();
        save(run);
        logQueue(QStringLiteral("run %1 of %2 written").arg(id, run.user));
        keepWithinShare(run.user, id);
        emit runEnded(id);
    }
    // The child's entry is gone by now, so its worker can take the next waiting run.
    startNext();
}

void RunQueue::fail(ReportRun& run, const QString& why) {
    end(run, ReportRun::State::Failed, why);
}

// The common end of failed and cancelled runs. It clears the password and filters, which a run
// cancelled while waiting still holds, and deletes the files but keeps the record, so the user can
// still see why the run ended.
void RunQueue::end(ReportRun& run, ReportRun::State state, const QString& why) {
    run.state = state;
    run.message = why;
    run.ended = QDateTime::currentDateTimeUtc();
    run.password.fill('\0');
    run.password.clear();
    run.filterArguments.clear();
    removeFiles(run.id, false);
    save(run);
    logQueue(QStringLiteral("run %1 of %2 %3: %4")
                 .arg(run.id, run.user,
                      state == ReportRun::State::Cancelled ? QStringLiteral("cancelled")
                                                           : QStringLiteral("failed"),
                      why));
    emit runEnded(run.id);
}

void RunQueue::save(const ReportRun& run) const {
    // QSaveFile writes to a temporary file and renames it on commit, so an interrupted write
    // leaves the previous record intact.
    QSaveFile f(QDir(settings_.resultFolder).filePath(run.id + kRecordSuffix));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(run.record()).toJson(QJsonDocument::Compact));
        f.commit();
    }
}

void RunQueue::removeFiles(const QString& id, bool withRecord) const {
    // The result and whatever the host left beside it: its part files, FILE.part-….
    const QDir dir(settings_.resultFolder);
    // Hidden files are listed too, as the names matched below include those with a dot before the
    // ID.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!ResultFolder::ownName(name) ||
            (!name.startsWith(id) && !name.startsWith(QLatin1Char('.') + id)))
            continue;
        if (!withRecord && name == id + kRecordSuffix)
            continue;
        QFile::remove(dir.filePath(name));
    }
}

#include "server/runs/RunQueue.h"

#include "server/state/SessionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

void logQueue(const QString& line) {
    std::fprintf(stderr, "pendrec-server: %s\n", line.toLocal8Bit().constData());
}

const QString kRecordSuffix = QStringLiteral(".json");

} // namespace

RunQueue::RunQueue(const ServerSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {}

RunQueue::~RunQueue() {
    // A server that stops leaves no child behind; the next one marks those runs failed.
    for (auto& [id, c] : children_) {
        c.process->disconnect();
        c.process->kill();
        c.process->waitForFinished(2000);
    }
}

void RunQueue::recover() {
    const QString folder = settings_.resultFolder;
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot make the result folder " + folder.toStdString());
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
        throw std::runtime_error("the result folder " + folder.toStdString() +
                                 " is not a folder of this user");
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0)
        throw std::runtime_error("cannot make the result folder " + folder.toStdString() +
                                 " private");
    const QDir dir(folder);
    QStringList owned;
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        ReportRun run;
        if (!f.open(QIODevice::ReadOnly) ||
            !ReportRun::fromRecord(QJsonDocument::fromJson(f.readAll()).object(), &run)) {
            f.remove();
            continue;
        }
        f.close();
        if (run.state == ReportRun::State::Queued || run.state == ReportRun::State::Running) {
            run.state = ReportRun::State::Failed;
            run.message = QStringLiteral("O servidor foi reiniciado durante a execução; "
                                         "execute o relatório de novo.");
            run.ended = QDateTime::currentDateTimeUtc();
            save(run);
        }
        owned << run.id + kRecordSuffix;
        if (run.state == ReportRun::State::Done)
            owned << run.fileName();
        runs_.insert(run.id, run);
    }
    // What no finished run owns is a part file of a run the last server did not end.
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!owned.contains(name))
            QFile::remove(dir.filePath(name));
    expire();
}

QString RunQueue::submit(const QString& user, const QByteArray& password, const QString& format,
                         const QStringList& filterArguments) {
    ReportRun run;
    run.user = user;
    run.format = format;
    run.filterArguments = filterArguments;
    run.password = password;
    return enqueue(std::move(run));
}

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
    const int free = settings_.workers - int(children_.size());
    if (queue_.size() >= settings_.queue + std::max(0, free))
        return QString();
    run.id = QString::fromLatin1(SessionStore::randomToken().left(32));
    run.created = QDateTime::currentDateTimeUtc();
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

bool RunQueue::cancel(const QString& id, const QString& user) {
    if (!find(id, user))
        return false;
    ReportRun& run = runs_[id];
    if (run.state == ReportRun::State::Queued) {
        queue_.removeAll(id);
        fail(run, QStringLiteral("Execução cancelada pelo usuário."));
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
    const QDateTime limit =
        QDateTime::currentDateTimeUtc().addSecs(-qint64(settings_.keepMinutes) * 60);
    for (auto it = runs_.begin(); it != runs_.end();) {
        const bool ended =
            it->state == ReportRun::State::Done || it->state == ReportRun::State::Failed;
        if (ended && it->ended.isValid() && it->ended < limit) {
            removeFiles(it->id, true);
            it = runs_.erase(it);
        } else {
            ++it;
        }
    }
}

void RunQueue::startNext() {
    while (int(children_.size()) < settings_.workers && !queue_.isEmpty()) {
        const QString id = queue_.takeFirst();
        start(runs_[id]);
    }
}

void RunQueue::start(ReportRun& run) {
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
    p.setProcessEnvironment(env);
    QByteArray password = std::exchange(run.password, QByteArray());
    QStringList args{QStringLiteral("--db"), settings_.database,
                     QStringLiteral("--password-stdin")};
    if (!settings_.plugin.isEmpty())
        args << QStringLiteral("--plugin") << settings_.plugin;
    args << (run.format == QLatin1String("xlsx") ? QStringLiteral("--xlsx")
                                                 : QStringLiteral("--pdf"))
         << filePath(run);
    args << run.filterArguments;
    run.filterArguments.clear();
    if (!run.loginAs.isEmpty())
        args << QStringLiteral("--delegate") << run.user << QStringLiteral("--delegation-ref")
             << run.id;
    p.setProgram(settings_.hostProgram);
    p.setArguments(args);
    p.setStandardOutputFile(QProcess::nullDevice());
    const QString id = run.id;
    connect(&p, &QProcess::readyReadStandardError, this, [this, id] { readProgress(id); });
    connect(&p, &QProcess::finished, this,
            [this, id](int code, QProcess::ExitStatus status) { finished(id, code, status); });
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
        if (line.isEmpty())
            continue;
        if (const auto m = progress.match(line); m.hasMatch()) {
            run.rows = m.captured(1).toLongLong();
            if (m.hasCaptured(2))
                run.pages = m.captured(2).toInt();
        } else {
            c.lastLine = line;
        }
    }
}

QString RunQueue::userMessage(const QString& lastLine) const {
    QString m = lastLine;
    m.remove(QRegularExpression(QStringLiteral("^pendrec-host: ")));
    // The browser needs the reason, not the server's file names.
    m.remove(QRegularExpression(QStringLiteral("^no (PDF|workbook) was written to [^:]*: ")));
    m.remove(QRegularExpression(QStringLiteral("^a filter was refused: ")));
    m.remove(QRegularExpression(QStringLiteral("^message: ")));
    m.replace(settings_.resultFolder, QStringLiteral("…"));
    return m;
}

void RunQueue::finished(const QString& id, int exitCode, QProcess::ExitStatus status) {
    auto it = children_.find(id);
    if (it == children_.end())
        return;
    readProgress(id);
    Child child = std::move(it->second);
    children_.erase(it);
    child.process->disconnect();
    child.process.release()->deleteLater();
    ReportRun& run = runs_[id];
    if (child.cancelled)
        fail(run, QStringLiteral("Execução cancelada pelo usuário."));
    else if (status == QProcess::CrashExit)
        fail(run, exitCode == -1 ? QStringLiteral("O programa do relatório não pôde ser iniciado.")
                                 : QStringLiteral("A execução do relatório terminou de forma "
                                                  "anormal (o processo foi interrompido)."));
    else if (exitCode != 0 || !QFileInfo(filePath(run)).isFile())
        fail(run, child.lastLine.isEmpty()
                      ? QStringLiteral("O relatório terminou sem gerar arquivo (código %1).")
                            .arg(exitCode)
                      : userMessage(child.lastLine));
    else {
        run.state = ReportRun::State::Done;
        run.message = QString();
        run.ended = QDateTime::currentDateTimeUtc();
        save(run);
        logQueue(QStringLiteral("run %1 of %2 written").arg(id, run.user));
        emit runEnded(id);
    }
    startNext();
}

void RunQueue::fail(ReportRun& run, const QString& why) {
    run.state = ReportRun::State::Failed;
    run.message = why;
    run.ended = QDateTime::currentDateTimeUtc();
    run.password.fill('\0');
    run.password.clear();
    run.filterArguments.clear();
    removeFiles(run.id, false);
    save(run);
    logQueue(QStringLiteral("run %1 of %2 failed: %3").arg(run.id, run.user, why));
    emit runEnded(run.id);
}

void RunQueue::save(const ReportRun& run) const {
    QSaveFile f(QDir(settings_.resultFolder).filePath(run.id + kRecordSuffix));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(run.record()).toJson(QJsonDocument::Compact));
        f.commit();
    }
}

void RunQueue::removeFiles(const QString& id, bool withRecord) const {
    // The result and whatever the host left beside it: FILE.part-… and .FILE.XXXXXX.
    const QDir dir(settings_.resultFolder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(id) && !name.startsWith(QLatin1Char('.') + id))
            continue;
        if (!withRecord && name == id + kRecordSuffix)
            continue;
        QFile::remove(dir.filePath(name));
    }
}

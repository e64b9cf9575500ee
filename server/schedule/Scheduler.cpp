/*
 * Turns stored schedules into report runs and deliveries. A timer drives check(), which asks
 * FirePlan what is due, stores the new mark and hands the schedule to fire(); that queues a run
 * and notes its ID in pending_. When the RunQueue signals the end of that run, ended() looks the
 * schedule up again, delivers the file and records the outcome. The loops work on copies of the
 * stored schedules, so a change lasts only once put() is called. pending_ lives in memory alone,
 * which is why start() first closes the fires an earlier process left open.
 */
#include "server/schedule/Scheduler.h"

#include "server/delivery/FolderDelivery.h"
#include "server/delivery/MailDelivery.h"
#include "server/log/ServerLog.h"
#include "server/schedule/CronExpression.h"
#include "server/schedule/FirePlan.h"
#include "server/web/FilterForm.h"

#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kMostFiresKept = 50;
const QString kDelivered = QStringLiteral("entregue");

// A control the form does not list counts as no date, so its value passes through untouched.
bool isDate(const QString& control) {
    for (const FilterForm::Control& c : FilterForm::controls())
        if (c.name == control)
            return c.kind == QLatin1String("date");
    return false;
}

// The controls with their relative dates put in for `today`.
QJsonObject controlsOn(const QJsonObject& controls, const QDate& today) {
    QJsonObject out = controls;
    for (auto it = out.begin(); it != out.end(); ++it)
        if (isDate(it.key()) && it.value().isString())
            it.value() = FirePlan::resolveDate(it.value().toString(), today);
    return out;
}

} // namespace

Scheduler::Settings Scheduler::Settings::fromEnvironment() {
    Settings s;
    if (const QByteArray zone = qgetenv("PENDREC_SERVER_TIME_ZONE"); !zone.isEmpty()) {
        s.zone = QTimeZone(zone);
        if (!s.zone.isValid())
            throw std::invalid_argument("PENDREC_SERVER_TIME_ZONE: unknown time zone " +
                                        zone.toStdString());
    }
    if (const QString grace = qEnvironmentVariable("PENDREC_SERVER_MISSED_GRACE_MINUTES");
        !grace.isEmpty()) {
        bool ok = false;
        const int minutes = grace.toInt(&ok);
        // The upper bound is seven days: 7 * 24 * 60 = 10080 minutes, or 604800 seconds of grace.
        if (!ok || minutes < 0 || minutes > 7 * 24 * 60)
            throw std::invalid_argument("PENDREC_SERVER_MISSED_GRACE_MINUTES: 0 to 10080");
        s.graceSeconds = qint64(minutes) * 60;
    }
    s.folderRoot = qEnvironmentVariable("PENDREC_SERVER_FOLDER_ROOT");
    s.mail = MailSettings::fromEnvironment();
    s.login = ServerLogin::fromEnvironment();
    return s;
}

Scheduler::Scheduler(ScheduleStore& store, RunQueue& runs, Settings settings)
    : store_(store), runs_(runs), settings_(std::move(settings)) {
    timer_.setInterval(5000);
    // Scheduler is no QObject, so the timer serves as context for both connections; they end when
    // it is destroyed along with the Scheduler.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { check(); });
    QObject::connect(&runs_, &RunQueue::runEnded, &timer_,
                     [this](const QString& id) { ended(id); });
}

void Scheduler::start() {
    // A fire whose run the last server never saw end: its run failed with that server.
    for (Schedule s : store_.all()) {
        bool changed = false;
        // fire() leaves the outcome empty when it has queued a run, so an empty one here means
        // that the end of that run was never recorded.
        for (Schedule::Fire& f : s.fires)
            if (f.outcome.isEmpty()) {
                f.outcome = QStringLiteral("O servidor parou antes da entrega.");
                changed = true;
            }
        if (changed)
            store_.put(s);
    }
    // Looks at once instead of waiting five seconds for the first tick. This must come after the
    // loop above, which would otherwise take the fires queued here for abandoned ones.
    check();
    timer_.start();
}

QDateTime Scheduler::nextFire(const Schedule& s) const {
    QString problem;
    const auto cron = CronExpression::parse(s.cron, &problem);
    const QDateTime from =
        s.handledUntil.isValid() ? s.handledUntil : QDateTime::currentDateTimeUtc();
    // Counts from the later of the mark and the present, so an instant already past is not
    // announced even if check() has yet to handle it. An unreadable expression gives an invalid
    // date.
    return cron ? cron->nextAfter(std::max(from, QDateTime::currentDateTimeUtc()), settings_.zone)
                : QDateTime();
}

QString Scheduler::refusal(const Schedule& s) const {
    QString problem;
    if (!CronExpression::parse(s.cron, &problem))
        return problem;
    if (s.format != QLatin1String("pdf") && s.format != QLatin1String("xlsx"))
        return QStringLiteral("Formato inválido: escolha PDF ou planilha (xlsx).");
    if (s.email.isEmpty() && s.queue.isEmpty() && s.folder.isEmpty())
        return QStringLiteral("Escolha ao menos uma entrega: e-mail, fila de impressão ou pasta.");
    if (!s.email.isEmpty()) {
        if (!settings_.mail.configured())
            return QStringLiteral("O servidor não tem relay de e-mail configurado.");
        if (const QString r = settings_.mail.refusal(s.email); !r.isEmpty())
            return r;
    }
    if (!s.queue.isEmpty()) {
        static const QRegularExpression queueName(QStringLiteral("^[A-Za-z0-9_.-]{1,127}$"));
        if (!queueName.match(s.queue).hasMatch())
            return QStringLiteral("Nome de fila de impressão inválido.");
        if (s.format != QLatin1String("pdf"))
            return QStringLiteral("Só o PDF vai para a fila de impressão.");
    }
    if (!s.folder.isEmpty()) {
        if (settings_.folderRoot.isEmpty())
            return QStringLiteral("O servidor não tem pasta de entrega configurada.");
        // This expansion is only a trial: its result is dropped, and an empty one refuses the
        // folder with the reason left in problem.
        if (FolderDelivery::expand(s.folder, QDateTime::currentDateTime(), QStringLiteral("x"),
                                   &problem)
                .isEmpty())
            return problem;
    }
    // The controls go through the same steps as in fire(), so values the form rejects are reported
    // while the schedule is being saved and not first when it fires.
    FilterForm::Fields errors;
    const FilterForm::Fields fields = FilterForm::fromControls(
        controlsOn(s.controls, QDate::currentDate()), std::nullopt, &errors);
    if (!errors.isEmpty())
        return QStringLiteral("%1: %2").arg(errors.first().first, errors.first().second);
    FilterForm form;
    if (!form.read(fields + FilterForm::Fields{{QStringLiteral("formato"), s.format}}, &problem))
        return problem;
    return QString();
}

void Scheduler::check() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (Schedule s : store_.all()) {
        QString problem;
        const auto cron = CronExpression::parse(s.cron, &problem);
        if (!cron)
            continue;
        // A schedule without a mark counts from its creation, so instants before that are not
        // taken as missed.
        const QDateTime mark = s.handledUntil.isValid() ? s.handledUntil : s.created;
        const FirePlan::Due due =
            FirePlan::due(*cron, settings_.zone, mark, now, settings_.graceSeconds);
        // Equal marks mean that nothing came due. A schedule that had no mark gets past this even
        // then, and has its creation time stored as the mark without firing.
        if (due.handledUntil == s.handledUntil)
            continue;
        // The mark is stored before the run is queued: a crash now loses this fire rather
        // than repeating it.
        s.handledUntil = due.handledUntil;
        store_.put(s);
        // Past the grace the mark has moved but there is nothing to fire: with a grace of 60
        // minutes, an 08:00 fire first seen at 09:30 is skipped for good.
        if (due.fire.isValid())
            fire(s, due.fire);
    }
}

void Scheduler::fire(Schedule& s, const QDateTime& when) {
    // Relative dates follow the instant that was due, in the configured zone, and not the moment
    // of queuing: for a 23:58 fire handled at 00:03, "hoje" is still the earlier day.
    const QJsonObject controls = controlsOn(s.controls, when.toTimeZone(settings_.zone).date());
    FilterForm::Fields errors;
    const FilterForm::Fields fields = FilterForm::fromControls(controls, std::nullopt, &errors);
    FilterForm form;
    QString problem;
    QString runId;
    if (!settings_.login.configured())
        problem = QStringLiteral("O servidor não tem login próprio no ERP.");
    else if (!errors.isEmpty())
        problem = errors.first().second;
    else if (form.read(fields + FilterForm::Fields{{QStringLiteral("formato"), s.format}},
                       &problem)) {
        runId = runs_.submitDelegated(s.owner, settings_.login, s.format, form.hostArguments(),
                                      controls);
        if (runId.isEmpty())
            problem = QStringLiteral("A fila de relatórios estava cheia.");
    }
    // A fire that could not be queued is kept as well, with no run ID and the reason as its
    // outcome.
    s.fires.append({when, runId, problem});
    // New fires are appended, so taking from the front drops the oldest.
    while (s.fires.size() > kMostFiresKept)
        s.fires.removeFirst();
    store_.put(s);
    ServerLog::write(QStringLiteral("schedule %1 of %2 fired for %3: %4")
                         .arg(s.id, s.owner, when.toString(Qt::ISODate),
                              runId.isEmpty() ? problem : QStringLiteral("run ") + runId));
    // Without a run no end will be signalled, so the failure is reported from here. The empty ID
    // tells record() that the outcome is already stored with the fire.
    if (runId.isEmpty())
        record(s, QString(), problem);
    else
        pending_.insert(runId, s.id);
}

void Scheduler::ended(const QString& runId) {
    const auto it = pending_.constFind(runId);
    // A run that is not in pending_ is not awaiting delivery for a schedule.
    if (it == pending_.constEnd())
        return;
    // The schedule ID is copied out before erase() makes the iterator invalid.
    const QString scheduleId = *it;
    pending_.erase(it);
    // The schedule is read anew, since it may have changed or been deleted while the run was
    // going. If it is gone, no iteration matches and nothing is delivered.
    for (Schedule s : store_.all()) {
        if (s.id != scheduleId)
            continue;
        const ReportRun* run = runs_.find(runId, s.owner);
        QDateTime when;
        // The delivery is dated by the instant that was due, which is kept in the fire's entry,
        // and not by the time the run ended.
        for (const Schedule::Fire& f : s.fires)
            if (f.runId == runId)
                when = f.time;
        QString outcome;
        if (!run)
            outcome = QStringLiteral("A execução não existe mais.");
        else if (run->state != ReportRun::State::Done)
            outcome = QStringLiteral("O relatório falhou: %1").arg(run->message);
        else
            outcome = deliver(s, *run, when.toTimeZone(settings_.zone));
        record(s, runId, outcome);
    }
}

// Each channel the schedule names is tried whatever became of the one before, so the outcome can
// hold several reasons joined by "; ". Only an empty list of failures gives kDelivered, the value
// record() compares with to tell success from failure.
QString Scheduler::deliver(const Schedule& s, const ReportRun& run, const QDateTime& when) const {
    const QString file = runs_.filePath(run);
    const QString name = QStringLiteral("pendentes-receber-%1.%2")
                             .arg(when.toString(QStringLiteral("yyyy-MM-dd")), run.format);
    QStringList failures;
    if (!s.email.isEmpty()) {
        const QString r = MailDelivery(settings_.mail)
                              .send(s.email,
                                    QStringLiteral("Pendentes a Receber — %1")
                                        .arg(when.toString(QStringLiteral("dd/MM/yyyy HH:mm"))),
                                    QStringLiteral("Relatório agendado (%1), execução %2: %3 "
                                                   "linhas, %4 páginas.\n")
                                        .arg(s.cron, run.id)
                                        .arg(run.rows)
                                        .arg(run.pages),
                                    file, name);
        if (!r.isEmpty())
            failures << r;
    }
    if (!s.queue.isEmpty()) {
        // CUPS's own client, with the arguments as a list: no shell sees the queue's name.
        QProcess lp;
        lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), s.queue, QStringLiteral("-t"), name,
                                        QStringLiteral("--"), file});
        // The wait also fails when lp cannot be started or takes longer than 60 seconds; in those
        // cases standard error may hold nothing and the message ends after the colon.
        if (!lp.waitForFinished(60000) || lp.exitStatus() != QProcess::NormalExit ||
            lp.exitCode() != 0)
            failures << QStringLiteral("A fila de impressão \"%1\" recusou o arquivo: %2")
                            .arg(s.queue,
                                 QString::fromLocal8Bit(lp.readAllStandardError()).trimmed());
    }
    if (!s.folder.isEmpty())
        if (const QString r =
                FolderDelivery(settings_.folderRoot).deliver(file, s.folder, when, run.id);
            !r.isEmpty())
            failures << r;
    return failures.isEmpty() ? kDelivered : failures.join(QStringLiteral("; "));
}

// Called from fire() when nothing could be queued and from ended() once a run is over; success is
// stored silently, anything else is also logged and mailed.
void Scheduler::record(Schedule& s, const QString& runId, const QString& outcome) {
    if (!runId.isEmpty()) {
        for (Schedule::Fire& f : s.fires)
            if (f.runId == runId)
                f.outcome = outcome;
        // Stored before the notice is mailed, so the outcome is kept whatever becomes of the mail.
        store_.put(s);
    }
    if (outcome == kDelivered)
        return;
    ServerLog::write(QStringLiteral("schedule %1 of %2: %3").arg(s.id, s.owner, outcome));
    // Told once, to the schedule's recipients: the server knows no other address of the owner.
    if (!s.email.isEmpty() && settings_.mail.configured())
        MailDelivery(settings_.mail)
            .send(s.email, QStringLiteral("Pendentes a Receber: agendamento não entregue"),
                  QStringLiteral("O agendamento %1 (%2) de %3 não foi entregue:\n%4\n")
                      .arg(s.id, s.cron, s.owner, outcome));
}

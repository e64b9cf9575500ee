/*
 * Keeps the schedules in a list in memory, loaded once from a JSON array, and writes the whole
 * list back after each change. A missing file means no schedules yet; one that exists but cannot
 * be opened stops the construction.
 */
#include "server/state/FileScheduleStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <stdexcept>

FileScheduleStore::FileScheduleStore(QString path) : path_(std::move(path)) {
    QFile f(path_);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the schedule file " + path_.toStdString());
    for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array()) {
        Schedule s;
        // An entry that fromJson() refuses is left out, and so is absent from the next save().
        if (Schedule::fromJson(v.toObject(), &s))
            schedules_.append(s);
    }
}

void FileScheduleStore::put(const Schedule& s) {
    for (Schedule& x : schedules_)
        if (x.id == s.id) {
            // Replaced in place, so a schedule keeps its position in all().
            x = s;
            return save();
        }
    schedules_.append(s);
    save();
}

bool FileScheduleStore::remove(const QString& id) {
    const qsizetype before = schedules_.size();
    schedules_.removeIf([&id](const Schedule& s) { return s.id == id; });
    if (schedules_.size() == before)
        return false;
    save();
    return true;
}

void FileScheduleStore::save() const {
    QJsonArray all;
    for (const Schedule& s : schedules_)
        all.append(s.toJson());
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot write the schedule file " + path_.toStdString());
    f.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    // The old file stays until this succeeds; commit() also reports an earlier write error.
    if (!f.commit())
        throw std::runtime_error("cannot write the schedule file " + path_.toStdString());
}

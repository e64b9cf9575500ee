#pragma once

#include "server/state/Schedule.h"

// The schedules in one JSON file (owner-only, replaced whole on each change) of the server's
// private state folder, so that they and their fires outlive a restart.
class FileScheduleStore : public ScheduleStore {
public:
    // Reads the file when it exists. Throws std::runtime_error when it cannot be read.
    explicit FileScheduleStore(QString path);

    QList<Schedule> all() const override { return schedules_; }
    void put(const Schedule& s) override;
    bool remove(const QString& id) override;

private:
    void save() const;

    QString path_;
    QList<Schedule> schedules_;
};

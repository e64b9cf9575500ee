/*
 * Walks a vector of rows with one position, which first() resets and next() advances, while eof()
 * and value() compare it with the row count.
 */
#pragma once

#include "platform/report/pipeline/DataPipeline.h"

#include <vector>

namespace pendrec::report {

// Rows held in memory: tests, benchmarks, small fixed lists.
class MemoryPipeline : public DataPipeline {
public:
    explicit MemoryPipeline(const QStringList& fieldNames = {});

    void setFieldNames(const QStringList& names) { names_ = names; }
    void addRow(std::vector<Variant> row);
    // Keeps the names and pos_, so rows added afterwards are read from the start only after
    // first().
    void clear() { rows_.clear(); }
    int rowCount() const { return int(rows_.size()); }
    const std::vector<Variant>& row(int i) const { return rows_.at(i); }

    void first() override { pos_ = 0; }
    // May step past the end: eof() then stays true.
    void next() override { ++pos_; }
    bool eof() const override { return pos_ >= rows_.size(); }
    QStringList fieldNames() const override { return names_; }
    Variant value(int index) const override;

private:
    QStringList names_;
    std::vector<std::vector<Variant>> rows_;
    std::size_t pos_ = 0;
};

} // namespace pendrec::report

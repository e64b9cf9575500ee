#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/variant/Variant.h"

#include <QStringList>

#include <cstddef>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace pendrec::report {

class DataPipeline;
class RowReader;

// The pipeline's rows as the engine walks them: the current row, the one before it (group
// footers print with the last row of their group), and rows read ahead while a group is
// measured to keep it together. Only those rows are held.
class RowSource {
public:
    using Row = std::vector<Variant>;

    explicit RowSource(DataPipeline* pipeline);
    ~RowSource();

    // Rows read on a thread of their own (RowReader) from start() on, when the pipeline allows.
    void setReadAhead(bool on) { readAhead_ = on; }
    void start();
    // Keeps only the rows whose fields (by index) read as these texts, and ends after the first
    // run of such rows: the rows come ordered by the fields a report groups on, so a group's rows
    // are all together. Set after start().
    void setFilter(std::vector<std::pair<int, QString>> keys) { filter_ = std::move(keys); }
    // The pipeline's field names, read by start() before any reading ahead.
    const QStringList& fieldNames() const { return fieldNames_; }
    bool atEnd();
    const Row& current() { return rows_[pos_]; }
    const Row* previous() const { return pos_ > 0 ? &rows_[pos_ - 1] : nullptr; }
    void advance();

    // Read-ahead: rows from the mark on are kept until rewind().
    std::size_t mark();
    void rewind(std::size_t mark);
    // Rows read from the pipeline so far.
    long long rowsRead() const { return read_; }

private:
    bool fill(std::size_t index);
    bool kept(const Row& row);
    void trim();

    DataPipeline* pipeline_;
    int fieldCount_ = 0;
    QStringList fieldNames_;
    std::deque<Row> rows_;
    std::size_t pos_ = 0;
    bool marked_ = false;
    long long read_ = 0;
    bool readAhead_ = false;
    std::unique_ptr<RowReader> reader_;
    std::vector<std::pair<int, QString>> filter_;
    bool filterMatched_ = false; // a row has passed the filter
    bool filterDone_ = false;    // and a later one has not: no more rows
};

} // namespace pendrec::report

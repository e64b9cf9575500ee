/*
 * Serves rows from a small deque that fill() extends on demand, from the reader thread if there is
 * one and otherwise straight from the pipeline. pos_ is the index of the current row in that
 * deque. current() loads nothing, so atEnd() has to return false first, after start() and after
 * each advance().
 */
#include "platform/report/layout/RowSource_p.h"

#include "platform/report/layout/RowReader_p.h"
#include "platform/report/pipeline/DataPipeline.h"

namespace pendrec::report {

RowSource::RowSource(DataPipeline* pipeline) : pipeline_(pipeline) {}

RowSource::~RowSource() = default;

void RowSource::start() {
    // Destroying the old reader joins its thread, which must happen before first() is called on
    // the pipeline they share.
    reader_.reset();
    rows_.clear();
    pos_ = 0;
    marked_ = false;
    filterMatched_ = filterDone_ = false;
    if (!pipeline_)
        return;
    pipeline_->first();
    fieldNames_ = pipeline_->fieldNames();
    fieldCount_ = int(fieldNames_.size());
    if (readAhead_ && pipeline_->readAhead())
        reader_ = std::make_unique<RowReader>(pipeline_, fieldCount_);
}

bool RowSource::fill(std::size_t index) {
    while (rows_.size() <= index) {
        if (filterDone_)
            return false;
        if (reader_) {
            Row row;
            if (!reader_->next(row))
                return false;
            ++read_;
            if (kept(row))
                rows_.push_back(std::move(row));
            continue;
        }
        if (!pipeline_ || pipeline_->eof())
            return false;
        Row row(fieldCount_);
        for (int i = 0; i < fieldCount_; ++i)
            row[i] = pipeline_->value(i);
        ++read_;
        if (kept(row))
            rows_.push_back(std::move(row));
        pipeline_->next();
    }
    return true;
}

bool RowSource::kept(const Row& row) {
    for (const auto& [field, text] : filter_)
        if (row[std::size_t(field)].toString() != text) {
            // A mismatch ends the rows only after a match: for key A, rows B, A, A, B skip the
            // first B and stop at the second.
            filterDone_ = filterMatched_;
            return false;
        }
    filterMatched_ = true;
    return true;
}

bool RowSource::atEnd() {
    return !fill(pos_);
}

void RowSource::advance() {
    ++pos_;
    trim();
}

void RowSource::trim() {
    // Dropping rows from the front would shift the index that mark() returned.
    if (marked_)
        return;
    while (pos_ > 1) {
        rows_.pop_front();
        --pos_;
    }
}

std::size_t RowSource::mark() {
    marked_ = true;
    return pos_;
}

void RowSource::rewind(std::size_t mark) {
    pos_ = mark;
    marked_ = false;
    trim();
}

} // namespace pendrec::report

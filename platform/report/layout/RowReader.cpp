/*
 * Hands rows from the reading thread to the run in batches, through a queue guarded by one mutex
 * and one condition variable. read() fills a batch without holding the lock, waits for room,
 * queues the batch and wakes the other side. next() takes a whole batch under the lock, then gives
 * out its rows one by one without locking. Both the end of the data and an error show as done_
 * with an empty queue, so batches queued before an error are still delivered first.
 */
#include "platform/report/layout/RowReader_p.h"

#include "platform/report/pipeline/DataPipeline.h"

namespace pendrec::report {

namespace {

// Rows handed over at a time (one lock per batch), and batches read ahead: a few pages' worth,
// so memory stays flat and an error on the run's side stops the reading soon.
constexpr std::size_t kBatchRows = 64;
constexpr std::size_t kQueuedBatches = 16;

} // namespace

RowReader::RowReader(DataPipeline* pipeline, int fieldCount)
    : pipeline_(pipeline), fieldCount_(fieldCount), thread_([this] { read(); }) {}

RowReader::~RowReader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void RowReader::read() {
    try {
        bool end = false;
        while (!end) {
            std::vector<Row> batch;
            batch.reserve(kBatchRows);
            while (batch.size() < kBatchRows) {
                if (pipeline_->eof()) {
                    end = true;
                    break;
                }
                Row row(fieldCount_);
                for (int i = 0; i < fieldCount_; ++i)
                    row[i] = pipeline_->value(i);
                batch.push_back(std::move(row));
                pipeline_->next();
            }
            std::unique_lock lock(mutex_);
            // Holds the reader back while 16 batches, or 1024 rows, are waiting. Testing stop_ as
            // well frees a reader blocked on a full queue; without it the join in the destructor
            // would hang.
            changed_.wait(lock, [this] { return stop_ || batches_.size() < kQueuedBatches; });
            if (stop_)
                return;
            if (!batch.empty())
                batches_.push_back(std::move(batch));
            lock.unlock();
            changed_.notify_all();
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        error_ = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

bool RowReader::next(Row& row) {
    if (taken_ == taking_.size()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_ || !batches_.empty(); });
        // An empty queue after the wait means done_ is set, and taken_ stays at the end of
        // taking_, so further calls give the same result.
        if (batches_.empty()) {
            if (error_)
                std::rethrow_exception(error_);
            return false;
        }
        taking_ = std::move(batches_.front());
        batches_.pop_front();
        taken_ = 0;
        lock.unlock();
        changed_.notify_all();
    }
    row = std::move(taking_[taken_++]);
    return true;
}

} // namespace pendrec::report

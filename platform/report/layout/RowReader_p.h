#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/variant/Variant.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pendrec::report {

class DataPipeline;

// Reads a pipeline's rows on a thread of its own, in order, into a bounded queue, while the run
// lays out and writes the rows read before: a run over a query then takes little longer than
// the query itself. From start() until the reader is destroyed the pipeline (and the database
// connection behind it) belongs to the reading thread. An error while reading comes out of
// next() on the run's thread; destroying the reader, also when the run failed, stops and joins
// the thread.
class RowReader {
public:
    using Row = std::vector<Variant>;

    // The pipeline must be at its first row.
    RowReader(DataPipeline* pipeline, int fieldCount);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The next row into `row`; false after the last one. Rethrows an error of the reading thread.
    bool next(Row& row);

private:
    void read();

    DataPipeline* pipeline_;
    int fieldCount_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Row>> batches_; // full batches not taken yet
    std::vector<Row> taking_;              // the batch being taken, on the run's thread
    std::size_t taken_ = 0;
    bool done_ = false; // the reading thread has finished (or failed)
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_; // last: started once the rest is ready
};

} // namespace pendrec::report

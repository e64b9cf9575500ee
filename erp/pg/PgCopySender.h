#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace kovra {

class PgConnection;

// Runs COPY … FROM STDIN statements on a worker thread, one after the other, so that the server
// loads one batch of rows while the generator makes the next. The connection belongs to the
// worker from the first send() until finish(); nobody else may use it meanwhile. At most a few
// batches wait, so memory stays bounded.
class PgCopySender {
public:
    explicit PgCopySender(PgConnection& connection) : connection_(connection) {}
    ~PgCopySender();
    PgCopySender(const PgCopySender&) = delete;
    PgCopySender& operator=(const PgCopySender&) = delete;

    // Queues one COPY statement with its data (COPY text format). Throws the worker's first
    // failure, so that generation stops early.
    void send(const std::string& statement, std::string data);
    // Waits until every batch is loaded; throws the first failure (std::runtime_error).
    void finish();

private:
    struct Batch {
        std::string statement;
        std::string data;
    };
    static constexpr std::size_t maxWaiting = 3;

    void run();
    void copy(const Batch& batch);
    void stop();
    void rethrow();

    PgConnection& connection_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> waiting_;
    bool busy_ = false;
    bool closing_ = false;
    std::exception_ptr failure_;
};

} // namespace kovra

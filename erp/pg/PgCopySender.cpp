/*
 * Passes COPY batches from a producing thread to one worker that owns the connection while it
 * runs. send() starts the worker on first use and queues a batch, run() takes batches in order and
 * copy() loads each one. The queue, busy_, closing_ and failure_ are shared under mutex_, and
 * changed_ announces changes to them in both directions. The first failure is stored and thrown
 * again in the producer's thread by send() or finish().
 */
#include "erp/pg/PgCopySender.h"

#include "erp/pg/PgConnection.h"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>

namespace kovra {

PgCopySender::~PgCopySender() {
    // Without finish() (the generation failed): the batch being sent ends, the others are
    // dropped; the caller's transaction is rolled back anyway.
    {
        std::lock_guard lock(mutex_);
        waiting_.clear();
    }
    stop();
}

void PgCopySender::stop() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

// Call with mutex_ held or after the worker has been joined, since the worker writes failure_.
void PgCopySender::rethrow() {
    if (failure_)
        std::rethrow_exception(failure_);
}

void PgCopySender::send(const std::string& statement, std::string data) {
    std::unique_lock lock(mutex_);
    rethrow();
    if (!worker_.joinable())
        worker_ = std::thread([this] { run(); });
    // With maxWaiting at 3, one batch may be loading and three waiting; the next send() blocks
    // until the worker takes one. A failure also ends the wait, or the producer could sleep on,
    // hence the second rethrow().
    changed_.wait(lock, [this] { return waiting_.size() < maxWaiting || failure_; });
    rethrow();
    waiting_.push_back({statement, std::move(data)});
    changed_.notify_all();
}

void PgCopySender::finish() {
    {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: the last batch may still be loading, which busy_ shows.
        changed_.wait(lock, [this] { return (waiting_.empty() && !busy_) || failure_; });
    }
    stop();
    rethrow();
}

void PgCopySender::run() {
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !waiting_.empty() || closing_; });
            // closing_ alone does not end the loop: batches still waiting are loaded first, which
            // is why the destructor empties the queue before stop().
            if (waiting_.empty() || failure_)
                return;
            batch = std::move(waiting_.front());
            waiting_.pop_front();
            // Set under the same lock as the pop, so finish() never sees an empty queue and an
            // idle worker while a batch is in hand.
            busy_ = true;
        }
        changed_.notify_all();
        try {
            copy(batch);
        } catch (...) {
            std::lock_guard lock(mutex_);
            // An exception leaving a thread's function would terminate the program, so it is kept
            // for the producer.
            failure_ = std::current_exception();
            waiting_.clear();
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

void PgCopySender::copy(const Batch& batch) {
    PGconn* conn = connection_.handle();
    std::unique_ptr<PGresult, decltype(&PQclear)> start(PQexec(conn, batch.statement.c_str()),
                                                        &PQclear);
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN)
        throw std::runtime_error("demo database: " + connection_.error());
    if (PQputCopyData(conn, batch.data.data(), static_cast<int>(batch.data.size())) != 1 ||
        PQputCopyEnd(conn, nullptr) != 1)
        throw std::runtime_error("demo database: " + connection_.error());
    std::string message;
    // The server's verdict on the rows arrives here, after the data was sent. Results must be read
    // until null before libpq accepts the next command, so the loop goes on after an error and
    // keeps the first message.
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && message.empty())
            message = PQresultErrorMessage(r);
        PQclear(r);
    }
    if (!message.empty())
        throw std::runtime_error("demo database: " + message);
}

} // namespace kovra

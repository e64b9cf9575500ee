#pragma once

#include "erp/RowSink.h"

#include <memory>
#include <vector>

struct sqlite3;

namespace kovra {

// Rows as prepared INSERT statements on one SQLite connection; the caller owns the transaction.
class SqliteRowSink : public RowSink {
public:
    explicit SqliteRowSink(sqlite3* db) : db_(db) {}
    ~SqliteRowSink() override;

    RowWriter& table(const std::string& name, int columnCount,
                     const std::vector<std::string>& columns = {}) override;
    void finish() override;

private:
    sqlite3* db_;
    std::vector<std::unique_ptr<RowWriter>> writers_;
};

} // namespace kovra

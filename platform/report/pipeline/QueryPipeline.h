#pragma once

#include "platform/report/pipeline/DataPipeline.h"

namespace pendrec::db {
class Query;
}

namespace pendrec::report {

// A pipeline over a database query. For a report run it switches the query to unidirectional
// mode (only the current row kept) and reopens it on first(), so memory stays flat however many
// rows the query returns.
class QueryPipeline : public DataPipeline {
public:
    explicit QueryPipeline(db::Query* query = nullptr);

    db::Query* query() const { return query_; }
    void setQuery(db::Query* query) { query_ = query; }

    void first() override;
    void next() override;
    bool eof() const override;
    QStringList fieldNames() const override;
    Variant value(int index) const override;

private:
    db::Query* query_;
};

} // namespace pendrec::report

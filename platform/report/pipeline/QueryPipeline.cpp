/*
 * Feeds a report from a database query: first() puts the query in forward-only mode and runs it,
 * and the other calls pass straight through to it.
 */
#include "platform/report/pipeline/QueryPipeline.h"

#include "platform/db/Query.h"
#include "platform/report/pipeline/ReportError.h"

namespace pendrec::report {

QueryPipeline::QueryPipeline(db::Query* query) : query_(query) {}

void QueryPipeline::first() {
    if (!query_)
        throw ReportError("Data pipeline has no query");
    // A report reads forward once per pass: keep one row, re-run the statement on each pass.
    if (!query_->unidirectional()) {
        // Taken at most once while the mode stays set: later passes find the query unidirectional
        // and go on below.
        const bool wasActive = query_->active();
        if (wasActive)
            query_->close();
        query_->setUnidirectional(true);
        query_->open();
        return;
    }
    if (!query_->active())
        query_->open();
    else
        query_->first();
}

void QueryPipeline::next() {
    query_->next();
}

bool QueryPipeline::eof() const {
    // next() and value() use query_ unchecked, so callers test eof() before them: it is true
    // without a query.
    return !query_ || !query_->active() || query_->eof();
}

QStringList QueryPipeline::fieldNames() const {
    return query_ ? query_->fieldNames() : QStringList();
}

Variant QueryPipeline::value(int index) const {
    return query_->value(index);
}

} // namespace pendrec::report

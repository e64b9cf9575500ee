#pragma once

#include "platform/report/pipeline/DataPipeline.h"

#include <cstdint>

// Rows of receivable titles computed from their row number, so a million rows cost no memory.
// bench/report/reportlab_bench.py generates exactly the same rows.
class GeneratedPipeline : public pendrec::report::DataPipeline {
public:
    explicit GeneratedPipeline(std::int64_t rows);

    void first() override;
    void next() override;
    bool eof() const override { return row_ >= rows_; }
    QStringList fieldNames() const override;
    pendrec::Variant value(int index) const override;

private:
    void compute();
    std::int64_t rows_;
    std::int64_t row_ = 0;
    std::vector<pendrec::Variant> values_;
};

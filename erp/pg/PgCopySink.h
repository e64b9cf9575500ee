#pragma once

#include "erp/RowSink.h"

#include <memory>
#include <vector>

namespace kovra {

class PgConnection;
class PgCopySender;

// Rows for PostgreSQL, sent with COPY … FROM STDIN in text format. A connection runs one COPY
// at a time while the generator writes several tables in turn, so each table's rows are
// buffered and handed as one COPY to a PgCopySender whenever its buffer grows large, and at
// finish(); the connection is the sender's until finish() returns. The caller owns the
// transaction. Dotted names map to schema.table in lower case.
class PgCopySink : public RowSink {
public:
    explicit PgCopySink(PgConnection& connection);
    ~PgCopySink() override;

    RowWriter& table(const std::string& name, int columnCount,
                     const std::vector<std::string>& columns = {}) override;
    void finish() override;

    // The PostgreSQL spelling of a dotted ERP name: "KOVRA_FIN.CLIENTE" -> "kovra_fin.cliente".
    static std::string pgName(const std::string& name);

private:
    std::unique_ptr<PgCopySender> sender_;
    std::vector<std::unique_ptr<RowWriter>> writers_;
};

} // namespace kovra

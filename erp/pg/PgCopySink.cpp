/*
 * Turns rows into COPY text and passes them on in large batches. table() builds the COPY statement
 * and returns a writer with its own buffer; the value methods append fields, run() ends the row,
 * and a full buffer goes to the shared sender. Every row must be ended with run() before finish(),
 * which sends the remainders and waits for the load. Rows still buffered when the sink is
 * destroyed without finish() are dropped.
 */
#include "erp/pg/PgCopySink.h"

#include "erp/pg/PgCopySender.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace kovra {

namespace {

// 8 MiB (8,388,608 bytes), tested only at the end of a row, so a batch may exceed it by part of a
// row but is never cut inside one.
constexpr std::size_t flushBytes = 8u << 20;

class CopyWriter : public RowWriter {
public:
    CopyWriter(PgCopySender& sender, std::string statement)
        : sender_(sender), statement_(std::move(statement)) {}

    RowWriter& i(long long v) override {
        field();
        buffer_ += std::to_string(v);
        return *this;
    }
    RowWriter& d(double v) override {
        field();
        char text[40];
        // Fifteen significant digits give back the decimal the generator meant (2.35, not
        // 2.3500000000000001), as SQLite shows the same REAL.
        std::snprintf(text, sizeof text, "%.15g", v);
        buffer_ += text;
        return *this;
    }
    RowWriter& money(long long cents) override {
        field();
        // The sign is written apart because integer division would lose it: -5 cents gives 0 and
        // 5, printed as -0.05, and -1234 gives -12.34.
        const long long a = cents < 0 ? -cents : cents;
        char text[40];
        std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", a / 100, a % 100);
        buffer_ += text;
        return *this;
    }
    RowWriter& t(const std::string& v) override {
        field();
        // A raw tab or newline would end the field or row, and a backslash starts an escape.
        // Doubling it keeps a text of \N from being read as the NULL that null() writes.
        for (const char c : v) {
            switch (c) {
            case '\\':
                buffer_ += "\\\\";
                break;
            case '\n':
                buffer_ += "\\n";
                break;
            case '\r':
                buffer_ += "\\r";
                break;
            case '\t':
                buffer_ += "\\t";
                break;
            default:
                buffer_ += c;
            }
        }
        return *this;
    }
    RowWriter& blob(const std::string& v) override {
        field();
        static const char* hex = "0123456789abcdef";
        buffer_ += "\\\\x"; // bytea's hex form, its backslash escaped for COPY
        for (const char c : v) {
            // char may be signed; without the cast a byte above 127 could give a negative index.
            // 0x1f becomes 1f.
            const auto b = static_cast<unsigned char>(c);
            buffer_ += hex[b >> 4];
            buffer_ += hex[b & 15];
        }
        return *this;
    }
    RowWriter& null() override {
        field();
        buffer_ += "\\N";
        return *this;
    }
    void run() override {
        buffer_ += '\n';
        first_ = true;
        if (buffer_.size() >= flushBytes)
            flush();
    }

    // Hands the buffered rows to the sender as one COPY.
    void flush() {
        // A table without rows sends no COPY at all.
        if (buffer_.empty())
            return;
        sender_.send(statement_, std::move(buffer_));
        // A moved-from string has an unspecified value, so it is replaced. The reserve of 9 MiB
        // lets the row that crosses the limit fit without reallocation if it is under 1 MiB.
        buffer_ = std::string();
        buffer_.reserve(flushBytes + flushBytes / 8);
    }

private:
    void field() {
        if (!first_)
            buffer_ += '\t';
        first_ = false;
    }

    PgCopySender& sender_;
    std::string statement_;
    std::string buffer_;
    bool first_ = true;
};

} // namespace

PgCopySink::PgCopySink(PgConnection& connection)
    : sender_(std::make_unique<PgCopySender>(connection)) {}

// Defined here because destroying the unique_ptr needs the complete PgCopySender, which the header
// only declares.
PgCopySink::~PgCopySink() = default;

std::string PgCopySink::pgName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Columns A and B of KOVRA_FIN.CLIENTE give COPY kovra_fin.cliente (a, b) FROM STDIN; without
// columns, values must follow the table's own order. The returned reference survives later calls,
// since the vector holds pointers, but ends with finish().
RowWriter& PgCopySink::table(const std::string& name, int,
                             const std::vector<std::string>& columns) {
    std::string sql = "COPY " + pgName(name);
    if (!columns.empty()) {
        sql += " (";
        for (std::size_t k = 0; k < columns.size(); ++k)
            sql += (k ? ", " : "") + pgName(columns[k]);
        sql += ")";
    }
    sql += " FROM STDIN";
    writers_.push_back(std::make_unique<CopyWriter>(*sender_, sql));
    return *writers_.back();
}

void PgCopySink::finish() {
    // The cast holds because table() puts nothing but CopyWriter objects in writers_. The flushes
    // come before the sender's finish(), which stops the worker.
    for (auto& w : writers_)
        static_cast<CopyWriter&>(*w).flush();
    writers_.clear();
    sender_->finish();
}

} // namespace kovra

#include "erp/DemoData.h"
#include "erp/sqlite/KovraErp.h"
#include "erp/sqlite/Schema.h"
#include "erp/sqlite/SqliteExec.h"
#include "erp/sqlite/SqliteRowSink.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace kovra {

namespace {

void exec(sqlite3* db, const std::string& sql) {
    execOrThrow(db, sql, "demo database");
}

// The file a database is generated in before it takes its final name; removed when it goes out
// of scope, whether the generation succeeded (the file is then linked or renamed) or failed.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {
        std::filesystem::remove(path_);
    }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

DemoSummary fill(sqlite3* db, long long titles, std::uint64_t seed, const DemoOptions& options) {
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
    exec(db, "BEGIN");
    Schema::createTables(db);
    SqliteRowSink sink(db);
    const DemoSummary summary = generateDemoData(sink, titles, seed, options);
    Schema::createIndexes(db);
    exec(db, "COMMIT");
    // WAL is kept in the file: every connection opened on it later uses it.
    exec(db, "ANALYZE; PRAGMA journal_mode=WAL;");
    return summary;
}

} // namespace

DemoSummary createDemoDatabase(const std::string& path, long long titles, std::uint64_t seed,
                               const DemoOptions& options) {
    namespace fs = std::filesystem;
    const DemoOptions resolved = resolveDemoOptions(options, titles);
    if (!options.overwrite && fs::exists(path))
        throw std::runtime_error("demo database: " + path +
                                 " already exists (use --force to replace it)");
    const TemporaryFile temporary(path + ".tmp-" + std::to_string(::getpid()));
    DemoSummary summary;
    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open(temporary.path().c_str(), &raw);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        if (rc != SQLITE_OK)
            throw std::runtime_error("demo database: cannot create " + temporary.path() + ": " +
                                     (raw ? sqlite3_errmsg(raw) : "out of memory"));
        // Nothing to recover from if generation fails half-way: the file is deleted.
        summary = fill(db.get(), titles, seed, resolved);
        if (sqlite3_close(db.get()) != SQLITE_OK)
            throw std::runtime_error("demo database: cannot close " + temporary.path());
        db.release();
    }
    std::error_code ec;
    if (options.overwrite) {
        fs::rename(temporary.path(), path, ec);
    } else {
        // A link never replaces a file: a database that another process created and may already
        // have open stays as it is (renaming over an open SQLite file corrupts its users' view).
        fs::create_hard_link(temporary.path(), path, ec);
        if (ec && ec != std::errc::file_exists) { // a file system without hard links
            ec.clear();
            if (fs::exists(path))
                ec = std::make_error_code(std::errc::file_exists);
            else
                fs::rename(temporary.path(), path, ec);
        }
        if (ec == std::errc::file_exists)
            throw std::runtime_error("demo database: " + path +
                                     " was created by another process meanwhile");
    }
    if (ec)
        throw std::runtime_error("demo database: cannot rename to " + path + ": " + ec.message());
    return summary;
}

} // namespace kovra

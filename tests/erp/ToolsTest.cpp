// The loadable extension and the kovra-erp command, as other programs use them.
#include "tests/erp/ErpTestDb.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/wait.h>

namespace {

// The exit code is in status, or -1 when the command could not be started or did not exit by
// itself, for example when a signal ended it.
struct CommandResult {
    int status;
    std::string output;
};

// The command goes through the shell, so callers must quote for it and may put variable
// assignments in front. Standard error is merged into output, which lets the tests look for error
// messages there.
CommandResult run(const std::string& command) {
    CommandResult r{-1, {}};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buf{};
    // A line longer than 4095 characters comes in several pieces, which the appending joins again.
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe))
        r.output += buf.data();
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not the exit code, so it has to be unpacked before a test can
    // compare it with 0.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Extension, LoadsIntoAConnectionAndRegistersEveryRoutine) {
    TempPath path("ext.db");
    kovra::DemoOptions options;
    options.referenceDate = "2026-03-15";
    options.demoPassword = "extension-test-password";
    kovra::createDemoDatabase(path.str(), 300, 3, options);

    ErpTestDb db(path.str(), false);
    // SQLite keeps extension loading off by default; without this call the load below is refused.
    ASSERT_EQ(sqlite3_enable_load_extension(db.handle(), 1), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_load_extension(db.handle(), KOVRA_ERP_EXTENSION, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    // SQLite allocates the message, so its own sqlite3_free must release it; a null pointer is
    // accepted, as after a successful load.
    sqlite3_free(error);
    EXPECT_EQ(db.text("SELECT \"KOVRA.FORMATA_CNPJ\"('12345678000195')"), "12.345.678/0001-95");
    db.exec("INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, CARACTER) VALUES (5, 'A')");
    // The same figures as the statically registered routines.
    const std::string sql =
        "SELECT TOTAL(\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO\"(SEQUENCIAL_TITULO_RECEBER,"
        " '2026-03-15 00:00:00')) FROM \"KOVRA_FIN.TITULO_RECEBER\"";
    const auto loaded = db.text(sql);
    ErpTestDb registered(path.str());
    EXPECT_EQ(loaded, registered.text(sql));
    EXPECT_TRUE(db.close());
}

TEST(Command, CreatesQueriesAndRefusesToOverwrite) {
    TempPath path("cli.db");
    const std::string tool = "KOVRA_DEMO_PASSWORD=cli-test-password " KOVRA_ERP_COMMAND;
    const CommandResult created = run(tool + " create " + path.str() + " --titles 200 --seed 5");
    ASSERT_EQ(created.status, 0) << created.output;

    const CommandResult again = run(tool + " create " + path.str() + " --titles 200");
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.output.find("already exists"), std::string::npos) << again.output;

    // The backslashes are for two readers: the shell turns \" inside its double quotes into a
    // plain quote, which SQL needs around a table name that contains a dot. In the expected output
    // the NULL is empty text between two tabs.
    const CommandResult query = run(tool + " sql " + path.str() +
                                    " \"SELECT COUNT(*), 'a' FROM \\\"KOVRA_FIN.TITULO_RECEBER\\\";"
                                    " SELECT \\\"KOVRA.FORMATA_CNPJ\\\"('12345678909'), NULL, 3\"");
    EXPECT_EQ(query.status, 0) << query.output;
    EXPECT_EQ(query.output, "200\ta\n123.456.789-09\t\t3\n");

    // WAL: a report reading the file never waits for a writer, nor a writer for the reports.
    EXPECT_EQ(run(tool + " sql " + path.str() + " \"PRAGMA journal_mode\"").output, "wal\n");

    const CommandResult bad =
        run(tool + " sql " + path.str() + " \"SELECT * FROM no_such_table_here\"");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.output.find("no such table"), std::string::npos);

    // A count of 10, not 210, shows that --force replaced the 200 titles of the first create
    // instead of adding to them.
    const CommandResult forced = run(tool + " create " + path.str() + " --titles 10 --force");
    EXPECT_EQ(forced.status, 0) << forced.output;
    EXPECT_EQ(run(tool + " sql " + path.str() +
                  " \"SELECT COUNT(*) FROM \\\"KOVRA_FIN.TITULO_RECEBER\\\"\"")
                  .output,
              "10\n");
}

// Without the demo password setting "create" names it, fails and leaves no file behind.
TEST(Command, CreateWithoutTheDemoPasswordFailsAndWritesNothing) {
    // An unset variable and an empty one must be refused alike; env -u also removes a value
    // inherited from the test's own environment.
    for (const std::string setting : {"env -u KOVRA_DEMO_PASSWORD ", "KOVRA_DEMO_PASSWORD= "}) {
        SCOPED_TRACE(setting);
        TempPath path("cli-nopassword.db");
        const CommandResult r =
            run(setting + KOVRA_ERP_COMMAND " create " + path.str() + " --titles 20");
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("KOVRA_DEMO_PASSWORD"), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(path.str()));
    }
}

} // namespace

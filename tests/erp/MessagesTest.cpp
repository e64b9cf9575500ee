// Error wording, accounting inconsistencies, document formatting and the chart of accounts.
#include "erp/PasswordHash.h"
#include "erp/sqlite/Schema.h"

#include "tests/erp/ErpTestDb.h"
#include <cctype>

#include <gtest/gtest.h>

namespace {

// Builds an SQL string literal, doubling each apostrophe so that one inside a raw message cannot
// end the literal early: d'agua becomes 'd''agua'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// GoogleTest constructs a new fixture for each test, so each starts on its own in-memory database
// and may drop tables or add triggers freely. The routines are registered while db is constructed,
// the tables follow in SetUp.
class Messages : public ::testing::Test {
protected:
    void SetUp() override { kovra::Schema::createTables(db.handle()); }
    std::optional<std::string> word(const std::string& raw) {
        return db.text("SELECT \"kovra.pkg_erro.mensagem_erro\"(" + quoted(raw) + ")");
    }
    ErpTestDb db;
};

// Oracle codes and SQLite's own wording must lead to the same text where they mean the same:
// ORA-00001 and "UNIQUE constraint failed" both report a duplicate. Foreign keys differ, because
// SQLite's message does not tell a missing parent from existing dependents, so its text names
// both.
TEST_F(Messages, TurnRawErrorsIntoUserMessages) {
    struct Case {
        const char* raw;
        const char* expected;
    } cases[] = {
        {"ORA-00001: unique constraint (KOVRA_FIN.PK_CLIENTE) violated",
         "Registro já cadastrado. Verifique os dados informados."},
        {"UNIQUE constraint failed: KOVRA_FIN.CLIENTE.CODIGO_CLIENTE\nselect ...",
         "Registro já cadastrado. Verifique os dados informados."},
        {"NOT NULL constraint failed: KOVRA_FIN.CLIENTE.RAZAO_SOCIAL",
         "Campo obrigatório não informado."},
        {"ORA-01400: cannot insert NULL into (\"KOVRA_FIN\".\"CLIENTE\".\"RAZAO_SOCIAL\")",
         "Campo obrigatório não informado."},
        {"ORA-02291: integrity constraint (KOVRA_FIN.FK_TITULO_CLIENTE) violated - parent key "
         "not found",
         "Registro relacionado não encontrado. Verifique os códigos informados."},
        {"FOREIGN KEY constraint failed",
         "Registro relacionado não encontrado ou com dependentes."},
        {"no such table: KOVRA_FIN.NAO_EXISTE",
         "Tabela ou visão inexistente no banco de dados. Contate o suporte."},
        {"ORA-01017: invalid username/password; logon denied", "Usuário ou senha inválidos."},
        // An application error already speaks to the user.
        {"ORA-20001: Cliente bloqueado para faturamento.\nORA-06512: at line 3",
         "Cliente bloqueado para faturamento."},
        // Anything else is shown as it came, without its error code.
        {"Tipo de dado inválido!", "Tipo de dado inválido!"},
        {"ORA-12345: algo inesperado\nsegunda linha", "algo inesperado"},
        {"", "Erro desconhecido."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // The result is an optional, so a routine that returned NULL would fail the comparison
        // instead of passing as an empty string.
        EXPECT_EQ(word(c.raw), c.expected);
    }
    // SQL NULL must give the same answer as the empty string above. The upper-case name also shows
    // that callers may spell the routine in either case.
    EXPECT_EQ(db.text("SELECT \"KOVRA.PKG_ERRO.MENSAGEM_ERRO\"(NULL)"), "Erro desconhecido.");
}

TEST_F(Messages, PatternsMayGiveSeveralLines) {
    const auto text = word("database is locked");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "O registro está bloqueado por outro usuário.\n"
                     "Aguarde alguns instantes e tente novamente.");
}

TEST_F(Messages, StillAnswerWithoutThePatternTable) {
    // With the table gone, ORA-00001 no longer yields its friendly text; the routine must fall
    // back to the raw message without its code instead of raising a second error.
    db.exec("DROP TABLE \"KOVRA.MENSAGEM_ERRO\"");
    EXPECT_EQ(word("ORA-00001: unique constraint (X) violated"), "unique constraint (X) violated");
}

TEST_F(Messages, FailedAccountingCheckRecordsItsInconsistencies) {
    // The company has to be set before the check fails, since the recorded rows are expected to
    // carry it as CODIGO_EMPRESA 2.
    db.exec("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"(2)");
    const std::string longText(400, 'x');
    const std::string failure =
        db.error("SELECT \"KOVRA_FIS.PKG_CONTABILIZACAO.SIMULA_FALHA\"(3, '" + longText + "')");
    EXPECT_NE(failure.find("CTB_ONLINE"), std::string::npos);
    // Nothing is in the table until the library asks for it.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\""), 0.0);

    db.exec("SELECT \"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
    const auto rows = db.rows("SELECT CODIGO_EMPRESA, CHAVE, length(DESCRICAO_ERRO), DATA"
                              " FROM \"kovra_fis.inconsistencia_contabilizacao\" ORDER BY CHAVE");
    // An assertion, not an expectation: the indexing below would run past the end if fewer than
    // three rows came back.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "2");
    EXPECT_EQ(rows[2][1], "3");
    // All 400 characters must arrive, so a long description is not cut on its way to the table.
    EXPECT_EQ(rows[0][2], "400");
    ASSERT_TRUE(rows[0][3]);
    // A full date and time such as 2026-03-15 10:20:30 takes 19 characters.
    EXPECT_EQ(rows[0][3]->size(), 19u);

    // Recording again adds nothing; after a reset there is nothing left to record.
    db.exec("SELECT \"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\""), 3.0);
    db.error("SELECT \"KOVRA_FIS.PKG_CONTABILIZACAO.SIMULA_FALHA\"(2)");
    db.exec("SELECT \"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA\"()");
    // The three rows recorded earlier have to go first; otherwise the final count would be 3 even
    // though the reset worked.
    db.exec("DELETE FROM \"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\"");
    db.exec("SELECT \"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\""), 0.0);
    // A check that finds nothing does not fail.
    EXPECT_EQ(db.error("SELECT \"KOVRA_FIS.PKG_CONTABILIZACAO.SIMULA_FALHA\"(0)"), "");
}

TEST_F(Messages, AccountingCheckCanFailAnOrdinaryWrite) {
    // The trigger fires after the row is inserted, so the failing check has to undo a write
    // already made. The count of 0 below proves that SQLite rolled the statement back.
    db.exec("CREATE TEMP TRIGGER ctb AFTER INSERT ON \"KOVRA_FIN.INDICE\" BEGIN"
            " SELECT \"KOVRA_FIS.PKG_CONTABILIZACAO.SIMULA_FALHA\"(2); END");
    const std::string failure =
        db.error("INSERT INTO \"KOVRA_FIN.INDICE\" VALUES (1, 'Real', 'R$')");
    EXPECT_NE(failure.find("CTB_ONLINE"), std::string::npos) << failure;
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"KOVRA_FIN.INDICE\""), 0.0);
    // The two inconsistencies must outlive that rollback, because they are recorded only now, by a
    // separate statement.
    db.exec("SELECT \"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\""), 2.0);
}

// The demo's switch: armed, the report's write into the IN-list table fails the check and leaves
// inconsistencies of several kinds, one with a description longer than a grid shows; disarmed,
// the write goes through.
TEST_F(Messages, DemoCanArmTheAccountingCheckOnTheInListTable) {
    const std::string insert =
        "INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, CARACTER) VALUES (5, 'A')";
    ASSERT_EQ(kovra::armAccountingFailure(db.handle(), 3), SQLITE_OK);
    ASSERT_EQ(kovra::armAccountingFailure(db.handle(), 3), SQLITE_OK) << "arming twice is fine";
    EXPECT_NE(db.error(insert).find("CTB_ONLINE"), std::string::npos);
    db.exec("SELECT \"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
    EXPECT_EQ(db.number("SELECT COUNT(DISTINCT ESPECIE) FROM "
                        "\"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\""),
              3.0);
    // MAX over an empty table is NULL, which number() returns as nullopt; that compares less than
    // 250, so missing rows fail here too.
    EXPECT_GT(db.number("SELECT MAX(length(DESCRICAO_ERRO)) FROM "
                        "\"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\""),
              250.0);

    ASSERT_EQ(kovra::armAccountingFailure(db.handle(), 0), SQLITE_OK);
    EXPECT_EQ(db.error(insert), "");
    // Exactly one row also shows that the insert refused while armed left nothing behind.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"KOVRA.CLAUSULA_IN\""), 1.0);
}

// Needs no tables, only the registered routines. Fourteen digits are grouped as 2.3.3/4-2 and
// eleven as 3.3.3-2; a number of 13 or 10 digits is first padded with a zero, so 2345678909
// becomes 023.456.789-09. Other text, such as EX-99887, comes back unchanged.
TEST(FormataCnpj, FormatsCompanyAndPersonDocuments) {
    ErpTestDb db;
    struct Case {
        const char* argument;
        std::optional<std::string> expected;
    } cases[] = {
        {"'12345678000195'", "12.345.678/0001-95"},
        {"12345678000195", "12.345.678/0001-95"},
        {"1234567000195", "01.234.567/0001-95"}, // a number lost its leading zero
        {"'12.345.678/0001-95'", "12.345.678/0001-95"},
        {"'12345678909'", "123.456.789-09"},
        {"2345678909", "023.456.789-09"},
        {"'EX-99887'", "EX-99887"},
        {"NULL", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // The argument is pasted in unquoted on purpose, so the table can pass text, numbers and
        // NULL by how each entry is written.
        EXPECT_EQ(db.text(std::string("SELECT \"KOVRA.FORMATA_CNPJ\"(") + c.argument + ")"),
                  c.expected);
    }
}

TEST(PossuiFilhos, TellsLeafAccountsFromSummaryAccounts) {
    ErpTestDb db;
    kovra::Schema::createTables(db.handle());
    // The last value of each row points to its parent: account 2 hangs under 1, and 3 under 2.
    // That leaves 3 as the only leaf.
    db.exec("INSERT INTO \"KOVRA_FIS.CONTA_CONTABIL\" VALUES (1, 1, '3', 'RECEITAS', NULL, NULL),"
            " (2, 1, '3.1', 'Vendas', 1000, 1), (3, 1, '3.1.01', 'Mercadorias', 1001, 2)");
    const std::string f = "SELECT \"KOVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"";
    EXPECT_EQ(db.text(f + "(1)"), "1");
    EXPECT_EQ(db.text(f + "(2)"), "1");
    EXPECT_EQ(db.text(f + "(3)"), "0");
    // Text '3' is both the id of the leaf and the code of the top account. The answer 0 shows it
    // is read as an id; read as a code it would give 1.
    EXPECT_EQ(db.text(f + "('3')"), "0");
    // An unknown account gives NULL, not 0, so callers can tell it from a leaf.
    EXPECT_EQ(db.text(f + "(99)"), std::nullopt);
    EXPECT_EQ(db.text(f + "(NULL)"), std::nullopt);
}

// PBKDF2-HMAC-SHA256 vectors (RFC 7914 section 11 and the widely published ones for "password"
// / "salt"), and a hash in the form that earlier demo databases stored (salt hex text as the
// salt bytes), computed apart with Python's hashlib: it must keep verifying.
TEST(PasswordHashes, DeriveMatchesPublishedVectorsAndStoredHashesVerify) {
    EXPECT_EQ(kovra::PasswordHash::derive("password", "salt", 1),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    // A single iteration never feeds one round into the next, so only a higher count exercises the
    // chaining.
    EXPECT_EQ(kovra::PasswordHash::derive("password", "salt", 4096),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    // Filled in by hand because make() picks a fresh salt each time and could not reproduce a
    // fixed hash.
    kovra::PasswordHash stored;
    stored.salt = "5f1c0e9a7b3d2c4e8f60718293a4b5c6";
    stored.iterations = 4096;
    stored.hash = "9a97baffc6dc111da7feaa70ebe4a4ce6ae8612bfb19cd23240d31a9354d7cb0";
    EXPECT_TRUE(stored.matches("Senha-antiga 1"));
    EXPECT_FALSE(stored.matches("Senha-antiga 2"));
    EXPECT_FALSE(stored.matches(""));
    // Hex digits in upper case stand for the same bytes, so letter case must not affect the match.
    kovra::PasswordHash upper = stored;
    for (char& c : upper.hash)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(upper.matches("Senha-antiga 1"));
    // The password is right each time, so only the hash's form can cause the refusal: empty, cut
    // short, not hex, or one byte too long. The second and fourth agree with the true hash as far
    // as the shorter one goes, so comparing just a common prefix would wrongly accept them.
    for (const char* malformed :
         {"", "9a97", "zz97baffc6dc111da7feaa70ebe4a4ce6ae8612bfb19cd23240d31a9354d7cb0",
          "9a97baffc6dc111da7feaa70ebe4a4ce6ae8612bfb19cd23240d31a9354d7cb000"}) {
        kovra::PasswordHash bad = stored;
        bad.hash = malformed;
        EXPECT_FALSE(bad.matches("Senha-antiga 1")) << malformed;
    }
}

} // namespace

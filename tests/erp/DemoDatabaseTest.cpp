// The demo database: every object the library names, deterministic content, the variety the
// report's cases need, and figures that agree with the routines.
#include "tests/erp/ErpTestDb.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <openssl/evp.h>
#include <optional>
#include <stdexcept>

namespace {

// Used both as a generator option and in the checks' SQL, where " 00:00:00" is appended, so it
// must stay a bare year-month-day. OpenValuesMatchADirectSumOfSettlements writes the same day out
// as a literal; change the two together or that test no longer covers the reference date.
const char* const referenceDate = "2026-03-15";
// Serves as the role's password and as the text searched for in the raw file. It has to be long
// and distinctive, so that a byte search cannot hit it by chance, and free of single quotes,
// because it is pasted into an SQL literal.
const char* const demoRolePassword = "TESTROLE0123456789ABCDEFGHIJK";

// Returns a fresh copy, so a test can clear or change a field without affecting the others. The
// user is given in lower case while the tests log in as DEMO, which makes those logins check the
// case handling too.
kovra::DemoOptions testOptions() {
    kovra::DemoOptions o;
    o.rolePassword = demoRolePassword;
    o.demoUser = "demo";
    o.demoPassword = "demo-password-for-tests";
    o.referenceDate = referenceDate;
    return o;
}

// A hash over every row of every stored table, in key order. The credential tables are left
// out: their salts are fresh on every run by design.
std::string checksum(const std::string& path) {
    ErpTestDb db(path, false);
    // The context is freed on every way out, including an exception thrown while the tables are
    // read.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
    // Ordering by name keeps the digest independent of the order in which the tables were created.
    // SQLite's own tables are left out.
    const auto tables = db.rows("SELECT name FROM sqlite_master WHERE type = 'table'"
                                " AND name NOT LIKE 'sqlite_%'"
                                " AND name NOT IN ('KOVRA.USUARIO_SENHA', 'KOVRA.ROLE_SENHA')"
                                " ORDER BY name");
    for (const auto& t : tables) {
        // The table's name goes into the hash as well, so an added empty table, or rows moved to
        // another table of the same shape, changes the result.
        EVP_DigestUpdate(sha.get(), t[0]->data(), t[0]->size());
        sqlite3_stmt* st = nullptr;
        // Rows are taken in rowid order because a query without ORDER BY promises no order, and
        // the digest depends on it. A table declared WITHOUT ROWID would fail to prepare here and
        // be reported.
        const std::string sql = "SELECT * FROM \"" + *t[0] + "\" ORDER BY rowid";
        // ADD_FAILURE records the problem without leaving the function. SQLite sets the statement
        // to null on error, so the loop below is skipped and finalizing it does nothing.
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The type tag keeps apart values whose bytes are equal: the integer 1 and the
                // text '1' both read as the single byte "1". It must be taken before the blob
                // call, which may convert the value and leave its reported type undefined.
                const char type = static_cast<char>('0' + sqlite3_column_type(st, c));
                EVP_DigestUpdate(sha.get(), &type, 1);
                const void* data = sqlite3_column_blob(st, c);
                // The length is asked for after the blob call, so it describes the converted
                // bytes. A NULL has length zero and adds only its type tag.
                EVP_DigestUpdate(sha.get(), data,
                                 static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
            }
        }
        sqlite3_finalize(st);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(sha.get(), digest, &size);
    std::string hex;
    for (unsigned i = 0; i < size; ++i) {
        static const char* digits = "0123456789abcdef";
        // High half first, so the byte 0xAF becomes "af"; the 32 bytes of SHA-256 give 64
        // characters.
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

// The cast to unsigned char is required: std::tolower has undefined behaviour for a negative char,
// which a non-ASCII byte can be.
std::string lowerCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One demo database shared by the read-only tests of this file.
class DemoDatabase : public ::testing::Test {
protected:
    // Runs once before the suite's first test, with 1500 titles and seed 42. Since the tests share
    // the result, one that writes to the file could change what later ones see; such a test should
    // create its own database, as the DemoGenerator tests do.
    static void SetUpTestSuite() {
        file = new TempPath("demo.db");
        kovra::createDemoDatabase(file->str(), 1500, 42, testOptions());
    }
    static void TearDownTestSuite() {
        delete file;
        file = nullptr;
    }
    // Owned by the suite and set only between its set-up and tear-down. It is a pointer so that
    // the path is created when the suite starts, not during static initialization.
    static TempPath* file;
};
TempPath* DemoDatabase::file = nullptr;

TEST_F(DemoDatabase, HoldsEveryObjectAndColumnTheLibraryNames) {
    // Each name with its dot is one quoted SQLite identifier, not a schema and a table. The
    // columns stay unquoted on purpose: SQLite can take a double-quoted name that matches no
    // column for a string literal, and a missing column would then pass.
    const std::pair<const char*, const char*> objects[] = {
        {"KOVRA.KOVRA_SESSION", "name, c_value, n_value"},
        {"KOVRA.CLAUSULA_IN", "CHAVE, NUMERO, DATA, CARACTER"},
        {"KOVRA.CONFIG_KOVRA", "MOEDA_NACIONAL, MOEDA_ESTRANGEIRA1, MOEDA_ESTRANGEIRA2,"
                               " CODIGO_PAIS_EMPRESA, plano_contas_unificado,"
                               " NOMENCLATURA_REGISTRO_EXTERIOR"},
        {"KOVRA.EMPRESAS_PERMITIDAS", "CODIGO_EMPRESA"},
        {"KOVRA_FIS.EMPRESA", "CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO"},
        {"KOVRA_FIS.FILIAL", "CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL"},
        {"KOVRA_FIS.CONTA_CONTABIL", "CONTA, CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA"},
        {"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO",
         "CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO"},
        {"KOVRA_FIN.INDICE", "CODIGO_INDICE, DESCRICAO, CIFRA"},
        {"KOVRA_FIN.INSTRUCAO_TITULO", "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_INSTRUCAO_RECEBER,"
                                       " CODIGO_INSTRUCAO_COBRANCA, DATA"},
        {"KOVRA_FIN.INSTRUCAO_COBRANCA", "CODIGO_INSTRUCAO_COBRANCA, DESCRICAO"},
        {"KOVRA_FIN.CLIENTE", "CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, CGC_MATRIZ,"
                              " ID_ENTIDADE, SEQUENCIAL_REGIAO_VENDA"},
        {"KOVRA_FIN.REGIAO_VENDA", "SEQUENCIAL_REGIAO_VENDA, NOME"},
        {"KOVRA_FIN.REGIAO_USUARIO", "USUARIO, SEQUENCIAL_REGIAO_VENDA"},
        {"KOVRA_FIN.REPRESENTANTE", "CODIGO_REPRESENTANTE, RAZAO_SOCIAL, cgc_cpf"},
        {"KOVRA_FIN.REGIAO_REPRESENTANTE", "CODIGO_REPRESENTANTE, SEQUENCIAL_REGIAO_VENDA"},
        {"KOVRA_FIN.BORDERO",
         "SEQUENCIAL_BORDERO, CODIGO_CARTEIRA, TAXA, CODIGO_FACTORING, CODIGO_EMPRESA"},
        {"KOVRA_GER.GRUPO_EMPENHO", "CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO"},
        {"KOVRA_GER.EMPENHO",
         "CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO, CODIGO_GRUPO_EMPENHO"},
        {"KOVRA_VEN.ENTIDADE", "ID_ENTIDADE, NOME"},
        {"KOVRA_RH.FUNCIONARIO", "USERNAME, VISUALIZAR_REGIOES"},
        {"KOVRA_FIN.V_TITULO_RECEBER_GERAL",
         "SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, DATA_EMISSAO,"
         " DATA_VENCIMENTO, PRAZO, NUMERO_TITULO, HISTORICO, RAZAO_SOCIAL_REPRESENTANTE,"
         " CODIGO_REPRESENTANTE, CODIGO_CLIENTE, RAZAO_SOCIAL_CLIENTE, CNPJ_CLIENTE,"
         " CNPJ_MATRIZ_CLIENTE, CODIGO_EMPENHO, DESCRICAO_EMPENHO, CODIGO_GRUPO_EMPENHO,"
         " ID_ESPECIE_COBRANCA, ESPECIE_COBRANCA, VALOR_BRUTO, VALOR_LIQUIDO, ACRESCIMO,"
         " DESCONTO, CODIGO_INDICE, TIPO_DOC, TIPO, DATA_BAIXA, ORIGEM, SEQUENCIAL_REGIAO_VENDA,"
         " SEQUENCIAL_BORDERO"},
    };
    ErpTestDb db(file->str());
    for (const auto& [object, columns] : objects) {
        // Names compare without regard to case, as the library writes some in lower case.
        for (const std::string name : {std::string(object), lowerCase(object)}) {
            SCOPED_TRACE(name);
            // LIMIT 0 makes SQLite resolve the object and its columns without returning rows, so
            // this proves that they exist, not that they hold data.
            EXPECT_NO_THROW(
                db.rows("SELECT " + std::string(columns) + " FROM \"" + name + "\" LIMIT 0"));
        }
    }

    // The arguments only have to be right in number. The statements are prepared and never
    // stepped, so no login is tried, no company is set and nothing is written.
    const char* const routines[] = {
        "\"SYS.SYSDATE\"()",
        "\"SYS.USER\"()",
        "\"SYS.LOGIN\"('a', 'b')",
        "\"SYS.SET_ROLE\"('KOVRA_USER', 'x')",
        "\"KOVRA.SET_NLS_PARAMETERS\"()",
        "\"KOVRA.PKG_KOVRA.SET_EMPRESA\"(1)",
        "\"KOVRA.PKG_KOVRA.GET_EMPRESA\"()",
        "\"kovra.pkg_erro.mensagem_erro\"('x')",
        "\"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia\"()",
        "\"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia\"()",
        "\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(1, '2026-01-01')",
        "\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO\"(1, '2026-01-01')",
        "\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MORA\"(1, '2026-01-01')",
        "\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MULTA\"(1, '2026-01-01')",
        "\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_DESCONTO\"(1, '2026-01-01')",
        "\"KOVRA_FIN.PKG_CHEQUE_PRE.VALOR_ABERTO\"(1, '2026-01-01')",
        "\"KOVRA.FORMATA_CNPJ\"('1')",
        "\"KOVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"(1)",
    };
    for (const char* call : routines) {
        SCOPED_TRACE(call);
        sqlite3_stmt* st = nullptr;
        // Preparing already fails for an unknown function or for one registered with another
        // number of arguments, which is all this test asks.
        EXPECT_EQ(sqlite3_prepare_v2(db.handle(), (std::string("SELECT ") + call).c_str(), -1, &st,
                                     nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db.handle());
        sqlite3_finalize(st);
    }
}

// Each check is a query yielding a single 1 when its property holds. A SUM over no rows is NULL
// rather than 0, so a check such as "SUM(...) = 0" fails on an empty table instead of passing for
// lack of data.
TEST_F(DemoDatabase, HasTheVarietyTheReportNeeds) {
    ErpTestDb db(file->str());
    // The midnight part matters when dates compare as text: '2026-03-15' sorts before '2026-03-15
    // 00:00:00', so with the bare day a title due on the reference date at midnight would count as
    // due after it.
    const std::string ref = std::string("'") + referenceDate + " 00:00:00'";
    const std::string v = "\"KOVRA_FIN.V_TITULO_RECEBER_GERAL\"";
    const std::pair<const char*, std::string> checks[] = {
        {"every origin letter and none",
         "SELECT COUNT(DISTINCT IFNULL(ORIGEM, '-')) = 7 FROM " + v},
        {"pre-dated cheques", "SELECT COUNT(*) > 0 FROM " + v + " WHERE TIPO_DOC = 'CHE'"},
        {"no document type", "SELECT COUNT(*) > 0 FROM " + v + " WHERE TIPO_DOC IS NULL"},
        {"titles not of type P", "SELECT COUNT(*) > 0 FROM " + v + " WHERE TIPO <> 'P'"},
        {"fully settled", "SELECT COUNT(*) > 0 FROM " + v + " WHERE DATA_BAIXA IS NOT NULL"},
        {"partly settled",
         "SELECT COUNT(*) > 0 FROM " + v +
             " T WHERE DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM"
             " \"KOVRA_FIN.BAIXA_TITULO_RECEBER\" B WHERE B.SEQUENCIAL_TITULO_RECEBER ="
             " T.SEQUENCIAL_TITULO_RECEBER)"},
        {"due before the reference date", "SELECT COUNT(*) > 0 FROM " + v +
                                              " WHERE DATA_BAIXA IS NULL AND DATA_VENCIMENTO < " +
                                              ref},
        {"due after the reference date",
         "SELECT COUNT(*) > 0 FROM " + v + " WHERE DATA_VENCIMENTO > " + ref},
        {"issued after the reference date",
         "SELECT COUNT(*) > 0 FROM " + v + " WHERE DATA_EMISSAO > " + ref},
        {"without a due date", "SELECT COUNT(*) > 0 FROM " + v + " WHERE DATA_VENCIMENTO IS NULL"},
        {"in a borderô of the title's company",
         "SELECT COUNT(*) > 0 AND SUM(B.CODIGO_EMPRESA <> T.CODIGO_EMPRESA) = 0 FROM " + v +
             " T JOIN \"KOVRA_FIN.BORDERO\" B ON B.SEQUENCIAL_BORDERO = T.SEQUENCIAL_BORDERO"},
        {"in no borderô", "SELECT COUNT(*) > 0 FROM " + v + " WHERE SEQUENCIAL_BORDERO IS NULL"},
        {"borderôs of banks and of factorings",
         "SELECT COUNT(DISTINCT CODIGO_FACTORING IS NULL) = 2 FROM \"KOVRA_FIN.BORDERO\""},
        {"instructions on several dates",
         "SELECT COUNT(DISTINCT DATA) > 5 FROM \"KOVRA_FIN.INSTRUCAO_TITULO\""},
        {"titles with several instructions",
         "SELECT COUNT(*) > 0 FROM (SELECT 1 FROM \"KOVRA_FIN.INSTRUCAO_TITULO\""
         " GROUP BY SEQUENCIAL_TITULO_RECEBER HAVING COUNT(*) > 1)"},
        {"national and both foreign currencies configured and present",
         "SELECT COUNT(*) = 3 FROM \"KOVRA.CONFIG_KOVRA\" C JOIN \"KOVRA_FIN.INDICE\" I ON"
         " I.CODIGO_INDICE IN (C.MOEDA_NACIONAL, C.MOEDA_ESTRANGEIRA1, C.MOEDA_ESTRANGEIRA2)"},
        {"titles in a currency not configured",
         "SELECT COUNT(*) > 0 FROM " + v +
             " T, \"KOVRA.CONFIG_KOVRA\" C WHERE T.CODIGO_INDICE"
             " NOT IN (C.MOEDA_NACIONAL, C.MOEDA_ESTRANGEIRA1, C.MOEDA_ESTRANGEIRA2)"},
        {"head offices with branches",
         "SELECT COUNT(*) > 0 FROM \"KOVRA_FIN.CLIENTE\" B JOIN \"KOVRA_FIN.CLIENTE\" H ON"
         " H.CGC = H.CGC_MATRIZ AND B.CGC_MATRIZ = H.CGC AND B.CGC <> B.CGC_MATRIZ"},
        {"customers without head office",
         "SELECT COUNT(*) > 0 FROM \"KOVRA_FIN.CLIENTE\" WHERE CGC_MATRIZ IS NULL"},
        {"customers without sales region",
         "SELECT COUNT(*) > 0 FROM \"KOVRA_FIN.CLIENTE\" WHERE SEQUENCIAL_REGIAO_VENDA IS NULL"},
        {"users with and without the all-regions permission",
         "SELECT COUNT(DISTINCT IFNULL(VISUALIZAR_REGIOES, -1)) = 3 FROM \"KOVRA_RH.FUNCIONARIO\""},
        {"a restricted user linked to regions",
         "SELECT COUNT(*) > 0 FROM \"KOVRA_RH.FUNCIONARIO\" F JOIN \"KOVRA_FIN.REGIAO_USUARIO\" U"
         " ON U.USUARIO = F.USERNAME WHERE F.VISUALIZAR_REGIOES = 0"},
        {"a restricted login with two regions, an unrestricted one, one with no region",
         "SELECT SUM(VISUALIZAR_REGIOES <> 1 AND (SELECT COUNT(*) FROM"
         " \"KOVRA_FIN.REGIAO_USUARIO\" U WHERE U.USUARIO = F.USERNAME) = 2) > 0"
         " AND SUM(VISUALIZAR_REGIOES = 1) > 0"
         " AND SUM(VISUALIZAR_REGIOES <> 1 AND NOT EXISTS (SELECT 1 FROM"
         " \"KOVRA_FIN.REGIAO_USUARIO\" U WHERE U.USUARIO = F.USERNAME)) > 0"
         " FROM \"KOVRA_RH.FUNCIONARIO\" F"},
        {"head offices with branches inside and outside a restricted login's regions",
         "SELECT SUM(H.SEQUENCIAL_REGIAO_VENDA IN (2, 3)) > 0"
         " AND SUM(IFNULL(H.SEQUENCIAL_REGIAO_VENDA, 0) NOT IN (2, 3)) > 0"
         " FROM \"KOVRA_FIN.CLIENTE\" H WHERE H.CGC = H.CGC_MATRIZ AND EXISTS (SELECT 1 FROM"
         " \"KOVRA_FIN.CLIENTE\" B WHERE B.CGC_MATRIZ = H.CGC AND B.CGC <> H.CGC)"},
        {"agents only in regions a restricted login does not see",
         "SELECT COUNT(*) > 0 FROM \"KOVRA_FIN.REPRESENTANTE\" R WHERE EXISTS (SELECT 1 FROM"
         " \"KOVRA_FIN.REGIAO_REPRESENTANTE\" P WHERE P.CODIGO_REPRESENTANTE ="
         " R.CODIGO_REPRESENTANTE) AND NOT EXISTS (SELECT 1 FROM"
         " \"KOVRA_FIN.REGIAO_REPRESENTANTE\" P WHERE P.CODIGO_REPRESENTANTE ="
         " R.CODIGO_REPRESENTANTE AND P.SEQUENCIAL_REGIAO_VENDA IN (2, 3))"},
        {"agents linked to regions",
         "SELECT COUNT(DISTINCT CODIGO_REPRESENTANTE) > 5 FROM \"KOVRA_FIN.REGIAO_REPRESENTANTE\""},
        {"revenue groups", "SELECT COUNT(*) > 1 FROM \"KOVRA_GER.GRUPO_EMPENHO\" WHERE TIPO = 'R'"},
        {"inactive and non-financial accounts",
         "SELECT SUM(ATIVO = 0) > 0 AND SUM(TIPO_EMPENHO_FINANCEIRO = 0) > 0"
         " FROM \"KOVRA_GER.EMPENHO\""},
        {"summary accounts that are also commitments",
         "SELECT COUNT(*) > 0 FROM \"KOVRA_FIS.CONTA_CONTABIL\" C JOIN \"KOVRA_GER.EMPENHO\" E"
         " ON E.CODIGO_EMPENHO = C.CONTA WHERE"
         " \"KOVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"(C.CODIGO_CONTA_CONTABIL) = 1"},
        {"leaf accounts",
         "SELECT COUNT(*) > 0 FROM \"KOVRA_FIS.CONTA_CONTABIL\" C WHERE"
         " \"KOVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"(C.CODIGO_CONTA_CONTABIL) = 0"},
        {"branch companies", "SELECT COUNT(*) > 0 FROM \"KOVRA_FIS.FILIAL\""},
        {"local companies differing from the company",
         "SELECT COUNT(*) > 0 FROM " + v + " WHERE CODIGO_EMPRESA <> CODIGO_EMPRESA_LOCAL"},
        {"permitted and other companies",
         "SELECT COUNT(*) > 0 AND SUM(CODIGO_EMPRESA NOT IN (SELECT CODIGO_EMPRESA FROM"
         " \"KOVRA.EMPRESAS_PERMITIDAS\")) > 0 FROM \"KOVRA_FIS.EMPRESA\""},
        {"bitmap logos and a company without one",
         "SELECT SUM(substr(LOGOTIPO, 1, 2) = CAST('BM' AS BLOB)) > 0 AND"
         " SUM(LOGOTIPO IS NULL) > 0 FROM \"KOVRA_FIS.EMPRESA\""},
        {"unified chart of accounts",
         "SELECT PLANO_CONTAS_UNIFICADO = 1 FROM \"KOVRA.CONFIG_KOVRA\""},
        {"money rounded to the cent",
         "SELECT SUM(abs(VALOR_LIQUIDO * 100 - round(VALOR_LIQUIDO * 100)) > 1e-6) = 0 FROM " + v},
        {"gross value zero on some titles",
         "SELECT COUNT(*) > 0 FROM " + v + " WHERE VALOR_BRUTO = 0"},
    };
    for (const auto& [what, sql] : checks) {
        SCOPED_TRACE(what);
        // A NULL result differs from "1" as well, so it fails rather than being ignored.
        EXPECT_EQ(db.text(sql), "1") << sql;
    }
}

TEST_F(DemoDatabase, SettlementDatesAgreeWithTheSettlements) {
    ErpTestDb db(file->str());
    // A title is settled when its settlements reach its net value, on the last of their dates.
    EXPECT_EQ(
        db.number("SELECT COUNT(*) FROM \"KOVRA_FIN.TITULO_RECEBER\" T LEFT JOIN"
                  " (SELECT SEQUENCIAL_TITULO_RECEBER K, SUM(VALOR) S, MAX(DATA_BAIXA) D"
                  " FROM \"KOVRA_FIN.BAIXA_TITULO_RECEBER\" GROUP BY 1) B"
                  " ON B.K = T.SEQUENCIAL_TITULO_RECEBER"
                  " WHERE (T.DATA_BAIXA IS NOT NULL) <> (abs(IFNULL(B.S, 0) - T.VALOR_LIQUIDO)"
                  " < 0.005) OR (T.DATA_BAIXA IS NOT NULL AND T.DATA_BAIXA <> B.D)"),
        0.0);
    // No settlement is dated after the reference date, none exceeds what was owed.
    EXPECT_EQ(db.number(std::string("SELECT COUNT(*) FROM \"KOVRA_FIN.BAIXA_TITULO_RECEBER\""
                                    " WHERE DATA_BAIXA > '") +
                        referenceDate + " 00:00:00'"),
              0.0);
}

TEST_F(DemoDatabase, OpenValuesMatchADirectSumOfSettlements) {
    ErpTestDb db(file->str());
    // The earlier date exercises the cut-off, since settlements may follow it. At the reference
    // date every settlement counts, because the test above allows none later.
    for (const char* date : {"2025-06-30 00:00:00", "2026-03-15 00:00:00"}) {
        SCOPED_TRACE(date);
        const std::string d = std::string("'") + date + "'";
        // TOTAL, unlike SUM, gives 0.0 when a title has no settlements. With SUM the whole
        // difference would be NULL, and the title would drop out of the count unchecked.
        const auto differences = db.number(
            "SELECT COUNT(*) FROM \"KOVRA_FIN.TITULO_RECEBER\" T WHERE"
            " abs(\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(T.SEQUENCIAL_TITULO_RECEBER, " +
            d +
            ") - max(0, round(T.VALOR_LIQUIDO - (SELECT TOTAL(B.VALOR) FROM"
            " \"KOVRA_FIN.BAIXA_TITULO_RECEBER\" B WHERE B.SEQUENCIAL_TITULO_RECEBER ="
            " T.SEQUENCIAL_TITULO_RECEBER AND B.DATA_BAIXA <= " +
            d + "), 2))) > 0.001");
        // In the query that follows, a title due on the very date still counts as not yet due,
        // because of the ">=". Titles without a due date are left out, as their comparison is
        // NULL.
        EXPECT_EQ(differences, 0.0);
        // Titles not yet due have no charges.
        EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"KOVRA_FIN.TITULO_RECEBER\" T WHERE"
                            " T.DATA_VENCIMENTO >= " +
                            d +
                            " AND (\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MORA\"("
                            "T.SEQUENCIAL_TITULO_RECEBER, " +
                            d +
                            ") <> 0 OR \"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MULTA\"("
                            "T.SEQUENCIAL_TITULO_RECEBER, " +
                            d + ") <> 0)"),
                  0.0);
    }
}

// Searches the raw bytes of the file rather than its tables, so a password left in any column or
// in a freed page would be found too. The logins afterwards show that the stored hashes still
// accept the passwords.
TEST_F(DemoDatabase, KeepsOnlyHashesOfPasswords) {
    std::ifstream in(file->str(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without this a file that could not be read would pass, since a search in an empty string
    // finds nothing.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(demoRolePassword), std::string::npos);
    EXPECT_EQ(bytes.find("demo-password-for-tests"), std::string::npos);

    ErpTestDb db(file->str());
    EXPECT_EQ(db.error("SELECT \"SYS.LOGIN\"('DEMO', 'demo-password-for-tests')"), "");
    // Looks up the permission through the session's user, so it checks both that the login took
    // effect and that the demo user may see all regions.
    EXPECT_EQ(db.text("SELECT VISUALIZAR_REGIOES FROM \"KOVRA_RH.FUNCIONARIO\""
                      " WHERE USERNAME = \"SYS.USER\"()"),
              "1");
    // A second login on the same connection, as one of the generator's own users, which is
    // expected to accept the demo password too.
    EXPECT_EQ(db.error("SELECT \"SYS.LOGIN\"('VENDEDOR_SUL', 'demo-password-for-tests')"), "");
    EXPECT_EQ(
        db.error(std::string("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', '") + demoRolePassword + "')"),
        "");
}

// Databases a and b share title count and seed, while c differs only in the seed. The last
// comparison shows that the seed matters, and also that the checksum is not blind to the content.
TEST(DemoGenerator, SameSeedGivesTheSameDatabase) {
    TempPath a("same-a.db"), b("same-b.db"), c("other.db");
    kovra::createDemoDatabase(a.str(), 700, 9, testOptions());
    kovra::createDemoDatabase(b.str(), 700, 9, testOptions());
    kovra::createDemoDatabase(c.str(), 700, 10, testOptions());
    EXPECT_EQ(checksum(a.str()), checksum(b.str()));
    EXPECT_NE(checksum(a.str()), checksum(c.str()));
}

TEST(DemoGenerator, RefusesToOverwriteUnlessAsked) {
    TempPath path("exists.db");
    { std::ofstream(path.str()) << "not a database"; }
    // The path already holds a text file, closed and flushed by the block above. Refusing must
    // also leave it untouched, which reading its first line back confirms.
    EXPECT_THROW(kovra::createDemoDatabase(path.str(), 100, 1, testOptions()), std::runtime_error);
    std::ifstream in(path.str());
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "not a database");

    // With overwrite set, even a file that is no database is replaced. The chart option is turned
    // off here because the shared database covers the value 1, so the two together show that the
    // option reaches the configuration table.
    auto options = testOptions();
    options.overwrite = true;
    options.unifiedChartOfAccounts = false;
    const auto summary = kovra::createDemoDatabase(path.str(), 100, 1, options);
    // The reported number is checked against the request, and the next query checks the rows
    // really stored, so a summary that merely echoes its input is not enough.
    EXPECT_EQ(summary.titles, 100);
    ErpTestDb db(path.str());
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"KOVRA_FIN.TITULO_RECEBER\""), 100.0);
    EXPECT_EQ(db.text("SELECT plano_contas_unificado FROM \"KOVRA.CONFIG_KOVRA\""), "0");
}

// Sets an environment variable (nullptr: unsets it) for one scope.
class ScopedEnv {
public:
    // Keeps the name as a pointer, so it must outlive the object; the callers pass string
    // literals. The environment belongs to the whole process, so no other thread should be using
    // it meanwhile.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string at once, because the pointer from getenv may
        // become invalid when the variable is set or unset below.
        if (const char* old = std::getenv(name))
            saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was set but empty is restored as empty, and one that did not exist is
    // removed again.
    ~ScopedEnv() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    // Empty optional means the variable was not set before, which an empty string could not
    // express.
    std::optional<std::string> saved_;
};

// The demo password has no built-in value: without it in the options or in
// KOVRA_DEMO_PASSWORD nothing is written, not even the temporary file.
TEST(DemoGenerator, WithoutADemoPasswordWritesNothing) {
    // Unset and empty must both count as no password. The cast is needed because the braced list
    // must have one element type, and a bare nullptr beside a string literal would not compile.
    for (const char* env : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(env ? "empty" : "unset");
        // Declared inside the loop, so each round restores the caller's value before the next one
        // saves it again.
        ScopedEnv unset("KOVRA_DEMO_PASSWORD", env);
        TempPath path("nopassword.db");
        auto options = testOptions();
        options.demoPassword.clear();
        // A try block instead of EXPECT_THROW, because the message is checked too: it has to name
        // the variable the user should set. An exception of another type escapes and fails the
        // test.
        try {
            kovra::createDemoDatabase(path.str(), 20, 1, options);
            ADD_FAILURE() << "created without a demo password";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("KOVRA_DEMO_PASSWORD"), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(path.str()));
        const auto dir = std::filesystem::path(path.str()).parent_path();
        // Checking the target path alone would miss a leftover with a suffix. Calling rfind with
        // position 0 tests only the start of the name, so "nopassword.db.x" would give 0 and fail,
        // while npos means the entry is unrelated.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().rfind("nopassword.db", 0), std::string::npos)
                << entry.path();
    }
}

// Empty options take the password from KOVRA_DEMO_PASSWORD; set options win over it.
TEST(DemoGenerator, DemoPasswordFromTheOptionsOrTheEnvironment) {
    // Stays set during both creations, so the second one proves that the option wins over a
    // variable that is present, not merely that it works without one.
    ScopedEnv env("KOVRA_DEMO_PASSWORD", "password-from-env");
    TempPath fromEnv("fromenv.db"), fromOptions("fromoptions.db");
    auto options = testOptions();
    options.demoPassword.clear();
    kovra::createDemoDatabase(fromEnv.str(), 20, 1, options);
    kovra::createDemoDatabase(fromOptions.str(), 20, 1, testOptions());
    struct Case {
        // Refers to the test's own paths, which outlive the cases.
        const TempPath& file;
        const char* password;
        bool accepted;
    };
    // The middle case is the one that shows precedence: the environment's password must be refused
    // where the options gave another. The last case alone would also pass if both passwords had
    // been stored.
    for (const Case& c :
         {Case{fromEnv, "password-from-env", true}, Case{fromOptions, "password-from-env", false},
          Case{fromOptions, "demo-password-for-tests", true}}) {
        ErpTestDb db(c.file.str());
        const std::string error =
            db.error(std::string("SELECT \"SYS.LOGIN\"('DEMO', '") + c.password + "')");
        // An empty error text means that the login succeeded.
        EXPECT_EQ(error.empty(), c.accepted) << c.file.str() << " " << c.password << ": " << error;
    }
}

// The demo user normally gets the all-regions permission, as DEMO does above. Here its name, once
// upper-cased, meets a restricted user that the generator creates itself, and the restricted entry
// must win.
TEST(DemoGenerator, ADemoLoginNamedLikeARestrictedUserKeepsItsRegions) {
    TempPath path("vendedor.db");
    auto options = testOptions();
    options.demoUser = "vendedor_sul";
    kovra::createDemoDatabase(path.str(), 20, 1, options);
    ErpTestDb db(path.str());
    EXPECT_EQ(db.error("SELECT \"SYS.LOGIN\"('VENDEDOR_SUL', 'demo-password-for-tests')"), "");
    // "1:0" reads as one row whose permission is 0. A second row for the same user would give
    // "2:", and a raised permission "1:1".
    EXPECT_EQ(db.text("SELECT COUNT(*) || ':' || MAX(VISUALIZAR_REGIOES) FROM"
                      " \"KOVRA_RH.FUNCIONARIO\" WHERE USERNAME = 'VENDEDOR_SUL'"),
              "1:0");
    // The inner query sorts the regions before they are joined, so that the text can be compared
    // with a fixed order.
    EXPECT_EQ(db.text("SELECT GROUP_CONCAT(SEQUENCIAL_REGIAO_VENDA) FROM (SELECT"
                      " SEQUENCIAL_REGIAO_VENDA FROM \"KOVRA_FIN.REGIAO_USUARIO\" WHERE"
                      " USUARIO = 'VENDEDOR_SUL' ORDER BY 1)"),
              "2,3");
}

// Leaving the password out must not turn into an empty password that anyone could give: the role
// is tried with exactly that and has to be refused.
TEST(DemoGenerator, WithoutRolePasswordTheRoleCannotBeSet) {
    TempPath path("norole.db");
    auto options = testOptions();
    options.rolePassword.clear();
    kovra::createDemoDatabase(path.str(), 50, 1, options);
    ErpTestDb db(path.str());
    // Only the error code is looked for, so the wording of the message may change without breaking
    // the test.
    EXPECT_NE(db.error("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', '')").find("ORA-01979"),
              std::string::npos);
}

} // namespace

/*
 * Sums the open titles of the demo database in SQL, once for the whole report and once for each
 * grouping depth, and returns the sums in cents by group path. A shared chain of WITH clauses
 * picks the titles, values them at the base date and classes them by currency; the queries differ
 * in how they group its rows. The ERP's value routines must be registered on the connection before
 * a query is prepared, since the SQL calls them by name.
 */
#include "ExpectedTotals.h"

#include "HostRun.h"
#include "erp/sqlite/KovraErp.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace expected_totals {

using host_run::demoDb;

// The same day as referenceDate in demoDb() and edtDataBase in the JSON tests, so they have to
// change together.
const char* const kBaseDate = "2024-03-15 00:00:00";
const QString kReport = QStringLiteral("*");

// Rounds instead of truncating: 0.29 * 100.0 is 28.999999999999996, which a cast would make 28 and
// llround makes 29.
long long cents(double v) {
    return std::llround(v * 100.0);
}

// The expected totals of every group, by the path of its keys ("1001|2024-01-05|Name12"), and
// of the report (path kReport), summed by SQL over the view and the ERP's value routines: the
// titles still open at the base date, of the default origins, without cheques or borderôs, split by
// the title's currency against the configured ones.
// `condition` narrows the titles further (an SQL condition on the view's columns, V.).
std::map<QString, Totals> expectedTotals(const QStringList& levelKeys, const QString& condition) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(demoDb().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    EXPECT_EQ(kovra::registerRoutines(db.get()), SQLITE_OK);
    // cfg is cut to one row so that the join does not repeat titles. A title due by :d gets its
    // updated value, additions and discount from the routines; a later one keeps its open value
    // and its own columns.
    const QString titles = QStringLiteral(R"SQL(
WITH cfg AS (SELECT IFNULL(MOEDA_NACIONAL, 0) N, IFNULL(MOEDA_ESTRANGEIRA1, 0) E1,
                    IFNULL(MOEDA_ESTRANGEIRA2, 0) E2 FROM "KOVRA.CONFIG_KOVRA" LIMIT 1),
open AS (
  SELECT V.*, "KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO"(V.SEQUENCIAL_TITULO_RECEBER, :d) O,
         V.DATA_VENCIMENTO <= :d DUE,
         CASE WHEN V.CODIGO_INDICE NOT IN (cfg.N, cfg.E1, cfg.E2) THEN 'X'
              WHEN V.CODIGO_INDICE = cfg.N THEN 'N'
              WHEN V.CODIGO_INDICE = cfg.E1 THEN 'E1' ELSE 'E2' END CLS
  FROM "KOVRA_FIN.V_TITULO_RECEBER_GERAL" V, cfg
  WHERE V.TIPO = 'P' AND (V.DATA_BAIXA IS NULL OR V.DATA_BAIXA > :d) AND V.DATA_EMISSAO <= :d
    AND V.TIPO_DOC <> 'CHE' AND (V.ORIGEM IS NULL OR V.ORIGEM IN ('A', 'O', 'D', 'F'))
    AND V.DATA_VENCIMENTO IS NOT NULL AND V.SEQUENCIAL_BORDERO IS NULL AND (%1)),
t AS (
  SELECT *, CASE WHEN DUE THEN "KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO"(SEQUENCIAL_TITULO_RECEBER, :d) ELSE O END U,
         CASE WHEN DUE THEN IFNULL("KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MORA"(SEQUENCIAL_TITULO_RECEBER, :d), 0)
                          + IFNULL("KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MULTA"(SEQUENCIAL_TITULO_RECEBER, :d), 0)
              ELSE ACRESCIMO END C,
         CASE WHEN DUE THEN "KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_DESCONTO"(SEQUENCIAL_TITULO_RECEBER, :d) ELSE DESCONTO END D,
         CASE WHEN VALOR_BRUTO = 0 THEN VALOR_LIQUIDO ELSE VALOR_BRUTO END G
  FROM open WHERE O > 0))SQL")
                               .arg(condition);
    std::map<QString, Totals> expected;
    // Depth 0 is the report itself, so three level keys give four queries.
    for (int depth = 0; depth <= levelKeys.size(); ++depth) {
        const QStringList keys = levelKeys.mid(0, depth);
        // Keys A and B give IFNULL(CAST(A AS TEXT), '') || '|' || IFNULL(CAST(B AS TEXT), '').
        // Without IFNULL, one null key would make the whole path null.
        const QString path =
            keys.isEmpty()
                ? QStringLiteral("'%1'").arg(kReport)
                : QStringLiteral("IFNULL(CAST(") +
                      keys.join(QStringLiteral(" AS TEXT), '') || '|' || IFNULL(CAST(")) +
                      QStringLiteral(" AS TEXT), '')");
        // Class X, a currency outside the configured ones, counts in the national sums except
        // nacional.liquido.
        const QString sql = titles + QStringLiteral(R"SQL(
SELECT %1,
  SUM(CASE WHEN CLS IN ('N', 'X') THEN G ELSE 0 END), SUM(CASE WHEN CLS IN ('N', 'X') THEN C ELSE 0 END),
  SUM(CASE WHEN CLS IN ('N', 'X') THEN D ELSE 0 END), SUM(CASE WHEN CLS = 'N' THEN O ELSE 0 END),
  SUM(CASE WHEN CLS IN ('N', 'X') THEN U ELSE 0 END), SUM(CASE WHEN CLS = 'E1' THEN U ELSE 0 END),
  SUM(CASE WHEN CLS = 'E2' THEN U ELSE 0 END)
FROM t GROUP BY 1)SQL")
                                         .arg(path);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &st, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db.get());
        // The repeated :d is a single parameter, so one bind fills all its uses.
        sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":d"), kBaseDate, -1, SQLITE_STATIC);
        // Same order as the SUM columns above; column 0 is the path, hence i + 1 below.
        const char* names[] = {"nacional.valor_bruto",
                               "nacional.acrescimo",
                               "nacional.desconto",
                               "nacional.liquido",
                               "nacional.liquido_atualizado",
                               "estrangeira1.liquido_atualizado",
                               "estrangeira2.liquido_atualizado"};
        while (sqlite3_step(st) == SQLITE_ROW) {
            Totals& totals = expected[QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))];
            for (int i = 0; i < 7; ++i)
                totals[names[i]] = cents(sqlite3_column_double(st, i + 1));
        }
        // Must come before db closes: sqlite3_close refuses a connection that still has
        // statements.
        sqlite3_finalize(st);
    }
    return expected;
}
} // namespace expected_totals

// pendrec-host --json: the report as data. The document follows its published schema, and every
// total it carries (each group's, per currency, and the report's) equals a sum taken straight
// from the demo database by SQL, independently of the report's own query; a failed run leaves
// the previous file as it was.

#include "ExpectedTotals.h"
#include "HostRun.h"

#include "erp/sqlite/KovraErp.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

using namespace host_run;
using namespace expected_totals;

// Read from the source tree, whose path the build passes in as a string literal.
const QString kSchema = QStringLiteral(PENDREC_SOURCE_DIR "/docs/pendentes-receber.schema.json");

// All companies at the demo's reference date.
const QStringList kRows = {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
                           QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                           QStringLiteral("--set"),   QStringLiteral("edtDataBase=15/03/2024")};

// Why the document does not follow the schema (Debian's python3-jsonschema), or empty.
QString schemaErrors(const QString& json) {
    // The schema itself is checked first, so a malformed one is reported as an error instead of
    // quietly accepting documents. At most five violations are printed, each with its JSON path,
    // and the exit code tells whether there were any.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sys, jsonschema\n"
                                 "schema = json.load(open(sys.argv[1]))\n"
                                 "jsonschema.Draft202012Validator.check_schema(schema)\n"
                                 "v = jsonschema.Draft202012Validator(schema)\n"
                                 "errors = [e.message + ' at ' + e.json_path\n"
                                 "          for e in v.iter_errors(json.load(open(sys.argv[2])))]\n"
                                 "print('\\n'.join(errors[:5]))\n"
                                 "sys.exit(1 if errors else 0)\n"),
                  kSchema, json});
    // A missing interpreter ends here too, since waitForFinished() is also false for a process
    // that did not start.
    if (!python.waitForFinished(60000))
        return QStringLiteral("the validator did not finish");
    // Violations come on standard output; a Python traceback, for instance when the jsonschema
    // module is not installed, comes on standard error. Both are joined so that the test shows the
    // cause.
    if (python.exitCode() != 0 || python.exitStatus() != QProcess::NormalExit)
        return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    return QString();
}

// Runs the report with the common rows first and the caller's options after them. The checks here
// do not stop the test: after a failed run or a parse error the caller gets an empty object, and
// its own checks fail in turn.
QJsonObject runJson(const QString& file, const QStringList& more = {}, const char* user = "DEMO") {
    Invocation r;
    r.arguments = QStringList{QStringLiteral("--json"), file} + kRows + more;
    r.user = user;
    const Result result = run(r);
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// Has to spell a key as the SQL path does: null becomes "", like IFNULL there, and a whole number
// goes through qint64 so that 1001 reads "1001" with no decimals or exponent.
QString keyText(const QJsonValue& key) {
    if (key.isNull())
        return QString();
    if (key.isDouble())
        return QString::number(qint64(key.toDouble()));
    return key.toString();
}

// An amount as written is exact to the cent: its text has at most two decimals that are not 0.
Totals totalsOf(const QJsonArray& totais) {
    // Flattens the array of currencies into the names expectedTotals() uses, such as "nacional"
    // and "valor_bruto" into "nacional.valor_bruto".
    Totals out;
    for (const QJsonValue& currency : totais) {
        const QJsonObject o = currency.toObject();
        const std::string prefix = o.value(QStringLiteral("moeda")).toString().toStdString() + '.';
        for (auto it = o.begin(); it != o.end(); ++it) {
            // These describe the currency or are no amount of money, and the SQL sums have no
            // counterpart for them. Another field added to the schema's totals would enter the map
            // and break the comparison unless it is skipped here or summed there.
            if (it.key() == QLatin1String("moeda") || it.key() == QLatin1String("cifra") ||
                it.key() == QLatin1String("prazo_medio"))
                continue;
            const double v = it.value().toDouble();
            // The margin absorbs binary error, as in 0.29 * 100.0, but not a third decimal: 12.344
            // gives 1234.4 against 1234 and fails.
            EXPECT_NEAR(v * 100.0, double(cents(v)), 1e-6) << it.key().toStdString();
            out[prefix + it.key().toStdString()] = cents(v);
        }
    }
    return out;
}

// Walks the groups, checking each one's totals against the SQL sums of its key path; returns
// the titles seen.
int checkGroups(const QJsonArray& groups, const QString& path,
                const std::map<QString, Totals>& expected, std::set<QString>& seen,
                bool outermost = true) {
    int titles = 0;
    for (const QJsonValue& value : groups) {
        const QJsonObject g = value.toObject();
        // The flag is needed because an empty path does not mean the top level. An outermost group
        // with a null key has the path "", and its child must become "|2024-01-05", as in the SQL,
        // not "2024-01-05".
        const QString key = (outermost ? QString() : path + QLatin1Char('|')) +
                            keyText(g.value(QStringLiteral("chave")));
        SCOPED_TRACE(key.toStdString());
        // Recorded before the lookup, so seen holds the paths of the document whether or not the
        // database knows them.
        seen.insert(key);
        const auto it = expected.find(key);
        // The groups below an unknown one are skipped, as their paths would be unknown too; their
        // titles are not counted.
        if (it == expected.end()) {
            ADD_FAILURE() << "a group the database does not have";
            continue;
        }
        // Compares whole maps, so the document must carry all seven amounts for the group, zeros
        // included, and no others.
        EXPECT_EQ(totalsOf(g.value(QStringLiteral("totais")).toArray()), it->second);
        // The innermost level holds titles and ends the recursion; the levels above hold further
        // groups.
        if (g.contains(QStringLiteral("titulos")))
            titles += int(g.value(QStringLiteral("titulos")).toArray().size());
        else
            titles += checkGroups(g.value(QStringLiteral("grupos")).toArray(), key, expected, seen,
                                  false);
    }
    return titles;
}

// Runs the report once for each grouping and compares it with the SQL sums in both directions: no
// group may be unknown to the database, and none of the database's groups may be absent.
TEST(JsonHost, FollowsTheSchemaAndEveryTotalIsTheDatabasesSum) {
    // Per grouping: the levels it prints and the SQL of each level's key as the report keys it.
    const QString customer = QStringLiteral("RAZAO_SOCIAL_CLIENTE || CODIGO_CLIENTE");
    // Cuts the time off, so "2024-01-05 00:00:00" becomes the key "2024-01-05".
    const QString emission = QStringLiteral("SUBSTR(DATA_EMISSAO, 1, 10)");
    // options and user decide what the host reports; levelKeys and condition must describe the
    // same grouping and the same titles to the SQL side.
    struct Case {
        const char* name;
        QStringList options;
        QStringList levelKeys;
        const char* user = "DEMO";
        QString condition = QStringLiteral("1 = 1");
    };
    // The order of levelKeys matters, since paths are joined from the outermost level inwards:
    // grouping 1 and grouping 2 use the same two keys in opposite order.
    const Case cases[] = {
        {"account, date and customer", {}, {QStringLiteral("CODIGO_EMPENHO"), emission, customer}},
        {"date and customer, with the print data",
         {QStringLiteral("--set"), QStringLiteral("rdgAgrupamento=1"), QStringLiteral("--check"),
          QStringLiteral("CHK_ImprimirDados")},
         {emission, customer}},
        {"customer and date",
         {QStringLiteral("--set"), QStringLiteral("rdgAgrupamento=2")},
         {customer, emission}},
        // A login restricted to regions 2 and 3, on one of them.
        {"restricted login, its region",
         {QStringLiteral("--set"), QStringLiteral("NumEdit1=3")},
         {QStringLiteral("CODIGO_EMPENHO"), emission, customer},
         "VENDEDOR_SUL",
         QStringLiteral("IFNULL(V.SEQUENCIAL_REGIAO_VENDA, 0) = 3")},
    };
    const QString titleCount = sql(QStringLiteral(
        "SELECT COUNT(*) FROM \"KOVRA_FIN.V_TITULO_RECEBER_GERAL\" WHERE TIPO = 'P'"));
    // Stops early if the demo database has no titles of this type, as the comparisons below would
    // then have nothing to compare.
    ASSERT_GT(titleCount.toInt(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a file from an earlier case cannot be read in place of a
        // missing one.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pendentes.json"));
        const QJsonObject doc = runJson(file, c.options, c.user);
        EXPECT_EQ(schemaErrors(file), QString());
        EXPECT_EQ(doc.value(QStringLiteral("niveis")).toArray().size(), c.levelKeys.size());

        const std::map<QString, Totals> expected = expectedTotals(c.levelKeys, c.condition);
        // With no matching titles, GROUP BY returns no row even for the report, and at() below
        // would throw; hence ASSERT and not EXPECT.
        ASSERT_TRUE(expected.count(kReport));
        EXPECT_EQ(totalsOf(doc.value(QStringLiteral("totais")).toArray()), expected.at(kReport));
        // Filled by checkGroups() and then used for the opposite check, that the SQL has no path
        // the document lacks.
        std::set<QString> seen;
        const int titles =
            checkGroups(doc.value(QStringLiteral("grupos")).toArray(), QString(), expected, seen);
        EXPECT_GT(titles, 0);
        // Every group of the database is there.
        for (const auto& [path, totals] : expected)
            if (path != kReport)
                EXPECT_TRUE(seen.count(path)) << "missing group " << path.toStdString();
    }
}

TEST(JsonHost, TitlesCarryThePrintedColumnsAsNumbersAndDates) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pendentes.json"));
    const QJsonObject doc =
        runJson(file, {QStringLiteral("--check"), QStringLiteral("CHK_ImprimirDados")});
    // The history prints with "Imprimir Dados", and so comes with the titles.
    EXPECT_TRUE(
        doc.value(QStringLiteral("colunas")).toArray().contains(QStringLiteral("historico")));
    QJsonObject title;
    QJsonValue groups = doc.value(QStringLiteral("grupos"));
    // Goes down through the first group of each level until one holds titles. If none does, the
    // missing "grupos" is not an array, the loop ends and title stays empty, which the ASSERT
    // below catches.
    while (groups.isArray() && !groups.toArray().isEmpty()) {
        const QJsonObject g = groups.toArray().first().toObject();
        if (g.contains(QStringLiteral("titulos"))) {
            title = g.value(QStringLiteral("titulos")).toArray().first().toObject();
            break;
        }
        groups = g.value(QStringLiteral("grupos"));
    }
    ASSERT_FALSE(title.isEmpty());
    // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53.
    const qint64 key = qint64(title.value(QStringLiteral("sequencial_titulo_receber")).toDouble());
    // Shared tail of the queries below; it starts with a space because it is appended directly to
    // each SELECT list.
    const QString where = QStringLiteral(" FROM \"KOVRA_FIN.V_TITULO_RECEBER_GERAL\" WHERE "
                                         "SEQUENCIAL_TITULO_RECEBER = %1")
                              .arg(key);
    EXPECT_EQ(title.value(QStringLiteral("data_vencimento")).toString(),
              sql(QStringLiteral("SELECT SUBSTR(DATA_VENCIMENTO, 1, 10)") + where));
    // A gross value of 0 is shown as the net value, the same rule expectedTotals() applies. Both
    // sides are compared in cents to leave binary rounding out.
    EXPECT_EQ(cents(title.value(QStringLiteral("valor_bruto")).toDouble()),
              cents(sql(QStringLiteral("SELECT CASE WHEN VALOR_BRUTO = 0 THEN VALOR_LIQUIDO "
                                       "ELSE VALOR_BRUTO END") +
                        where)
                        .toDouble()));
    EXPECT_EQ(qint64(title.value(QStringLiteral("codigo_cliente")).toDouble()),
              sql(QStringLiteral("SELECT CODIGO_CLIENTE") + where).toLongLong());
    // Checks the type alone, so that a number written as text would fail.
    EXPECT_TRUE(title.value(QStringLiteral("prazo")).isDouble());
}

// The login's permission holds as on paper: a region it may not see is refused, nothing written.
TEST(JsonHost, RestrictedLoginIsRefusedAnotherRegion) {
    // The folder starts empty, so the file can exist at the end only if this run wrote it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pendentes.json"));
    Invocation r;
    r.arguments = QStringList{QStringLiteral("--json"), file} + kRows +
                  QStringList{QStringLiteral("--set"), QStringLiteral("NumEdit1=1")};
    r.user = "VENDEDOR_SUL";
    const Result result = run(r);
    // 1 is the host's own refusal; a crash or a timeout would give -1 and not pass for one.
    EXPECT_EQ(result.status, 1) << result.errors.toStdString();
    EXPECT_TRUE(result.lastLine().contains(
        QStringLiteral("a filter was refused: Região de venda não cadastrada para o usuário!")))
        << result.errors.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

// Uses a base date of 1990, for which the report has no rows, so the run gets past its filters and
// fails for want of data while a file from before is already in place.
TEST(JsonHost, FailedRunKeepsThePreviousFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pendentes.json"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("{\"yesterday\":true}\n");
    old.close();
    // Taken after close(), when the content is on disk, so that the later digest compares the same
    // bytes.
    const QByteArray before = digest(file);
    Invocation r;
    // Spelled out instead of using kRows, which would set the 2024 date.
    r.arguments = {QStringLiteral("--json"),  file,
                   QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
                   QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                   QStringLiteral("--set"),   QStringLiteral("edtDataBase=01/01/1990")};
    const Result result = run(r);
    EXPECT_EQ(result.status, 1) << result.errors.toStdString();
    EXPECT_EQ(result.lastLine(),
              QStringLiteral("pendrec-host: no JSON file was written to %1: ATENÇÃO: Não há dados "
                             "a serem impressos.")
                  .arg(file));
    EXPECT_EQ(digest(file), before);
    // The listing includes hidden files, so a partly written file left beside the old one under
    // another name would fail here.
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("pendentes.json")});
}

} // namespace

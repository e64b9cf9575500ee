// The report on screen as its endpoints serve it: a data run (formato=json) whose file is the
// host's own, whose groups come a page at a time with totals equal to the database's sums, whose
// titles add up to their group's totals and sort within it, and whose every endpoint is "not
// found" for another user, for a run of another format, and for a path that names no group.

#include "ServerRun.h"
#include "tests/tools/host/ExpectedTotals.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace server_run;
using namespace expected_totals;

namespace {

// The origins a browser sends as the form opens.
const QByteArray kOrigins =
    "&chkOrigemAdiantamento=1&chkOrigemConversao=1&chkOrigemDiversos=1&chkOrigemFaturamento=1";
// Grouped by customer, then emission date; all companies at the demo's reference date.
const QByteArray kForm =
    "formato=json&cbxEmpresa=0&cbxDataBase=1&edtDataBase=15/03/2024&rdgAgrupamento=2" + kOrigins;
const QStringList kHostArguments = {"--set",       "cbxEmpresa=0",    "--check",
                                    "cbxDataBase", "--set",           "edtDataBase=15/03/2024",
                                    "--set",       "rdgAgrupamento=2"};
const QString kCustomerKey = QStringLiteral("RAZAO_SOCIAL_CLIENTE || CODIGO_CLIENTE");
const QString kEmissionKey = QStringLiteral("SUBSTR(DATA_EMISSAO, 1, 10)");

QJsonObject jsonOf(const Response& r) {
    EXPECT_EQ(r.status, 200) << r.body.left(200).constData();
    EXPECT_EQ(r.header("content-type"), "application/json");
    return QJsonDocument::fromJson(r.body).object();
}

QString keyText(const QJsonValue& key) {
    if (key.isNull())
        return QString();
    if (key.isDouble())
        return QString::number(qint64(key.toDouble()));
    return key.toString();
}

Totals totalsOf(const QJsonArray& totais) {
    Totals out;
    for (const QJsonValue& currency : totais) {
        const QJsonObject o = currency.toObject();
        const std::string prefix = o.value(QStringLiteral("moeda")).toString().toStdString() + '.';
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.value().isDouble() && it.key() != QLatin1String("prazo_medio"))
                out[prefix + it.key().toStdString()] = cents(it.value().toDouble());
    }
    return out;
}

// Every group of a list endpoint, page after page.
QJsonArray allGroups(Browser& b, const QByteArray& url) {
    QJsonArray out;
    for (int page = 0, pages = 1; page < pages; ++page) {
        const QJsonObject o = jsonOf(b.get(url + "?pagina=" + QByteArray::number(page), true));
        pages = o.value(QStringLiteral("paginas")).toInt();
        for (const QJsonValue& g : o.value(QStringLiteral("grupos")).toArray())
            out.append(g);
    }
    return out;
}

// Every title of a group, page after page, in the order asked for.
QJsonArray allTitles(Browser& b, const QByteArray& url, const QByteArray& order = QByteArray()) {
    QJsonArray out;
    for (int page = 0, pages = 1; page < pages; ++page) {
        const QJsonObject o =
            jsonOf(b.get(url + "?pagina=" + QByteArray::number(page) + order, true));
        pages = o.value(QStringLiteral("paginas")).toInt();
        for (const QJsonValue& t : o.value(QStringLiteral("titulos")).toArray())
            out.append(t);
    }
    return out;
}

// The updated amounts of titles added up by the currency symbol each carries, in cents.
std::map<QString, long long> updatedBySymbol(const QJsonArray& titles) {
    std::map<QString, long long> out;
    for (const QJsonValue& t : titles)
        out[t.toObject().value(QStringLiteral("cifra2")).toString()] +=
            cents(t.toObject().value(QStringLiteral("liquido_atualizado")).toDouble());
    return out;
}

std::map<QString, long long> updatedBySymbol(const QJsonArray& totais, bool) {
    std::map<QString, long long> out;
    for (const QJsonValue& c : totais) {
        const long long v =
            cents(c.toObject().value(QStringLiteral("liquido_atualizado")).toDouble());
        if (v != 0)
            out[c.toObject().value(QStringLiteral("cifra")).toString()] += v;
    }
    return out;
}

TEST(ReportView, GroupsAndTitlesComePagedWithTheDatabasesTotals) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    const QByteArray runPath = demo.run(kForm);
    ASSERT_FALSE(runPath.isEmpty());
    QByteArray status;
    ASSERT_EQ(demo.waitEnded(runPath, &status), "pronto") << status.constData();

    const Response page = demo.get(runPath);
    EXPECT_TRUE(page.body.contains("href=\"" + runPath + "/tela\"")) << page.body.constData();
    EXPECT_TRUE(page.body.contains("Ver na tela"));

    // The file is the host's data for the same filters, but for the time it was made.
    const Response file = demo.get(runPath + "/arquivo");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.header("content-type"), "application/json");
    QTemporaryDir dir;
    const QString hostFile = dir.filePath(QStringLiteral("host.json"));
    ASSERT_EQ(hostRun(hostFile, kHostArguments), 0);
    QFile f(hostFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject served = QJsonDocument::fromJson(file.body).object();
    QJsonObject host = QJsonDocument::fromJson(f.readAll()).object();
    served.remove(QStringLiteral("emissao"));
    host.remove(QStringLiteral("emissao"));
    ASSERT_FALSE(host.isEmpty());
    EXPECT_EQ(served, host);

    const auto expected = expectedTotals({kCustomerKey, kEmissionKey});
    const QJsonArray customers = allGroups(demo, runPath + "/grupos");
    // In the host's order, with the host's keys, captions and totals.
    const QJsonArray hostGroups = host.value(QStringLiteral("grupos")).toArray();
    ASSERT_EQ(customers.size(), hostGroups.size());
    for (qsizetype i = 0; i < customers.size(); ++i)
        for (const QString member :
             {QStringLiteral("chave"), QStringLiteral("legenda"), QStringLiteral("totais")})
            EXPECT_EQ(customers.at(i).toObject().value(member),
                      hostGroups.at(i).toObject().value(member));
    ASSERT_GT(customers.size(), 1);
    // The customer with the largest updated total by SQL, and its place in the list.
    QString largest;
    for (const auto& [path, totals] : expected)
        if (path != kReport && !path.contains(QLatin1Char('|')) &&
            (largest.isEmpty() || totals.at("nacional.liquido_atualizado") >
                                      expected.at(largest).at("nacional.liquido_atualizado")))
            largest = path;
    QJsonObject chosen;
    for (const QJsonValue& v : customers) {
        const QJsonObject g = v.toObject();
        const QString key = keyText(g.value(QStringLiteral("chave")));
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(expected.count(key));
        EXPECT_EQ(totalsOf(g.value(QStringLiteral("totais")).toArray()), expected.at(key));
        if (key == largest)
            chosen = g;
    }
    ASSERT_FALSE(chosen.isEmpty()) << largest.toStdString();
    const QByteArray customerPath = chosen.value(QStringLiteral("caminho")).toString().toLatin1();

    // Its dates, and their titles: each date's titles add up to its totals, and all of them to
    // the customer's.
    const QJsonArray dates = allGroups(demo, runPath + "/grupos/" + customerPath);
    ASSERT_EQ(dates.size(), chosen.value(QStringLiteral("grupos")).toInt());
    QJsonArray customerTitles;
    for (const QJsonValue& v : dates) {
        const QJsonObject g = v.toObject();
        const QString key = largest + QLatin1Char('|') + keyText(g.value(QStringLiteral("chave")));
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(expected.count(key));
        EXPECT_EQ(totalsOf(g.value(QStringLiteral("totais")).toArray()), expected.at(key));
        const QByteArray url = runPath + "/grupos/" +
                               g.value(QStringLiteral("caminho")).toString().toLatin1() +
                               "/titulos";
        const QJsonArray titles = allTitles(demo, url);
        EXPECT_EQ(titles.size(), g.value(QStringLiteral("titulos")).toInt());
        EXPECT_EQ(updatedBySymbol(titles),
                  updatedBySymbol(g.value(QStringLiteral("totais")).toArray(), true));
        for (const QJsonValue& t : titles)
            customerTitles.append(t);
        // Sorted by due date, both ways: the same titles, in order.
        for (const char* direction : {"asc", "desc"}) {
            const QJsonArray sorted =
                allTitles(demo, url, QByteArray("&ordem=data_vencimento&sentido=") + direction);
            ASSERT_EQ(sorted.size(), titles.size());
            for (qsizetype i = 1; i < sorted.size(); ++i) {
                const QString a =
                    sorted.at(i - 1).toObject().value(QStringLiteral("data_vencimento")).toString();
                const QString b =
                    sorted.at(i).toObject().value(QStringLiteral("data_vencimento")).toString();
                EXPECT_TRUE(QByteArray(direction) == "asc" ? a <= b : a >= b)
                    << a.toStdString() << ' ' << b.toStdString();
            }
            EXPECT_EQ(updatedBySymbol(sorted), updatedBySymbol(titles));
        }
    }
    EXPECT_EQ(updatedBySymbol(customerTitles),
              updatedBySymbol(chosen.value(QStringLiteral("totais")).toArray(), true));
}

TEST(ReportView, EveryEndpointIsNotFoundForAnotherUserAnotherFormatAndNoGroup) {
    Server server;
    Browser demo(server, "DEMO");
    Browser other(server, "GERENTE");
    ASSERT_TRUE(demo.loggedIn());
    ASSERT_TRUE(other.loggedIn());
    const QByteArray data = demo.run(kForm);
    const QByteArray pdf =
        demo.run("formato=pdf&cbxEmpresa=0&cbxDataBase=1&edtDataBase=15/03/2024" + kOrigins);
    ASSERT_EQ(demo.waitEnded(data), "pronto");
    ASSERT_EQ(demo.waitEnded(pdf), "pronto");
    const QByteArray endpoints[] = {"/tela", "/grupos", "/grupos/0", "/grupos/0/titulos",
                                    "/grupos/0.0/titulos?pagina=0"};
    for (const QByteArray& e : endpoints) {
        SCOPED_TRACE(e.constData());
        EXPECT_EQ(demo.get(data + e, true).status, 200);
        const Response stranger = other.get(data + e, true);
        EXPECT_EQ(stranger.status, 404);
        EXPECT_FALSE(stranger.body.contains("legenda"));
        EXPECT_EQ(other.get(data + e).status, 404);
        EXPECT_EQ(demo.get(pdf + e, true).status, 404);
    }
    struct Refused {
        const char* path;
        int status;
    };
    const Refused refused[] = {
        {"/grupos/99999", 404},
        {"/grupos/0.0.0.0", 404},
        {"/grupos/0..0", 404},
        {"/grupos/..%2F..%2Fetc", 404},
        {"/grupos/0/../../arquivo", 404},
        {"/grupos/0/titulos/extra", 404},
        {"/grupos?pagina=-1", 400},
        {"/grupos?pagina=x", 400},
        {"/grupos/0.0/titulos?ordem=nada", 400},
        {"/grupos/0.0/titulos?ordem=data_vencimento%27%3B", 400},
        {"/grupos/0.0/titulos?ordem=data_vencimento&sentido=up", 400},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(demo.get(data + r.path, true).status, r.status);
    }
    // A page past the end is empty, not an error.
    const QJsonObject past = jsonOf(demo.get(data + "/grupos?pagina=999", true));
    EXPECT_TRUE(past.value(QStringLiteral("grupos")).toArray().isEmpty());
    // The page loads its script and style from the server only.
    const Response view = demo.get(data + "/tela");
    EXPECT_TRUE(view.body.contains("<script src=\"/tela.js\" defer></script>"));
    EXPECT_FALSE(view.body.contains("<script>"));
    EXPECT_TRUE(view.body.contains("role=\"treegrid\""));
    const Response script = server.request("GET", "/tela.js");
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8");
    EXPECT_TRUE(script.body.contains("treegrid") || script.body.contains("aria-expanded"));
    EXPECT_EQ(server.request("GET", "/tela.css").status, 200);
}

} // namespace

namespace {

// A restarted server still has the finished data run: its data file is not taken for a record.
TEST(ReportView, ARestartedServerStillShowsAFinishedDataRun) {
    QTemporaryDir results;
    const QString folder = results.filePath(QStringLiteral("resultados"));
    QByteArray runPath;
    QByteArray before;
    {
        Server first({}, folder);
        Browser demo(first, "DEMO");
        ASSERT_TRUE(demo.loggedIn());
        runPath = demo.run(kForm);
        ASSERT_EQ(demo.waitEnded(runPath), "pronto");
        before = demo.get(runPath + "/grupos/0.0/titulos", true).body;
        first.stop();
    }
    Server second({}, folder);
    Browser demo(second, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    EXPECT_EQ(demo.waitEnded(runPath), "pronto");
    const Response file = demo.get(runPath + "/arquivo");
    EXPECT_EQ(file.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(file.body).object().contains(QStringLiteral("grupos")));
    const Response after = demo.get(runPath + "/grupos/0.0/titulos", true);
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.body, before);
    EXPECT_TRUE(after.body.contains("\"titulos\":[{"));
}

} // namespace

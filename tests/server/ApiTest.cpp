// The JSON API as another program meets it: a key made on the "Chaves de acesso" page, runs
// started, followed and downloaded with it, and everything a key may not do. Runs are the real
// pendrec-host's, logged in through the ERP's delegated login; the file is compared with the
// host's own run of the same filters as the same user.
#include "ServerRun.h"

#include "erp/sqlite/DelegatedLogin.h"
#include "server/state/ApiKeys.h"
#include "server/state/FileApiKeyStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace server_run;

namespace {

// The server's own ERP login in these tests: a demo login granted as a server's.
const char* const kServerLogin = "GERENTE";

// A body that is not a JSON object, such as an array or plain text, comes back as an empty object,
// so lookups on it give Qt's defaults ("" or 0) instead of failing.
QJsonObject object(const Response& r) {
    return QJsonDocument::fromJson(r.body).object();
}

// A started server with its own ERP login configured, over a result folder that may be reused.
class ApiServer {
public:
    // The password file has to be complete before the Server is built, since the server is given
    // its path as a setting. Passing a folder used by an earlier instance starts the new server on
    // the state left there.
    explicit ApiServer(const QString& results) {
        // A function-local static runs its initialiser once per process, so the grant is written
        // to the demo database by the first ApiServer and skipped by later ones.
        static const bool granted = [] {
            kovra::grantServerLogin(demoDb().toStdString(), kServerLogin);
            return true;
        }();
        Q_UNUSED(granted);
        passwordFile_ = QDir(dir_.path()).filePath(QStringLiteral("senha"));
        QFile f(passwordFile_);
        f.open(QIODevice::WriteOnly);
        // Permissions are narrowed while the file is still empty, so the password is not written
        // under whatever wider mode the file was created with.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QByteArray(kPassword) + '\n');
        // Closing flushes the password to disk before the server is started on the next line.
        f.close();
        server_ = std::make_unique<Server>(
            QStringList{QStringLiteral("PENDREC_SERVER_ERP_LOGIN=") + QLatin1String(kServerLogin),
                        QStringLiteral("PENDREC_SERVER_ERP_PASSWORD_FILE=") + passwordFile_},
            results);
    }
    // The two operators let an ApiServer stand in for its Server. A test that holds the ApiServer
    // itself in a unique_ptr therefore writes **server to reach the Server.
    Server& operator*() { return *server_; }
    Server* operator->() { return server_.get(); }

private:
    // Members are destroyed in reverse order, so server_ goes first and the folder with its
    // password file is removed after it. Keep dir_ declared above server_.
    QTemporaryDir dir_;
    QString passwordFile_;
    std::unique_ptr<Server> server_;
};

// Makes a key on the page as a browser does; returns it as shown, once.
QByteArray makeKey(Browser& browser, const QByteArray& name, int days = 30) {
    // The name goes into the form body without any encoding, so callers must pass plain text with
    // no '&', '=', '%' or spaces.
    const Response r =
        browser.post("/chaves", "nome=" + name + "&validade_dias=" + QByteArray::number(days));
    // Captures the key from the element whose id is "chave": the prefix pdk_ followed by
    // lower-case hex digits and dots, up to the next tag.
    static const QRegularExpression shown(QStringLiteral("id=\"chave\">(pdk_[0-9a-f.]+)<"));
    const auto m = shown.match(QString::fromUtf8(r.body));
    // These are EXPECTs because gtest's ASSERT macros need a function returning void. When nothing
    // matches, the caller gets an empty key along with the recorded failure.
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(m.hasMatch()) << r.body.constData();
    return m.captured(1).toLatin1();
}

QList<QPair<QByteArray, QByteArray>> bearer(const QByteArray& key) {
    return {{"Authorization", "Bearer " + key}};
}

// Sends one request with the key as its bearer token. The JSON content type is added only when
// there is a body, so the GET and DELETE calls go out without one.
Response api(Server& s, const QByteArray& method, const QByteArray& path, const QByteArray& key,
             const QByteArray& json = QByteArray()) {
    auto h = bearer(key);
    if (!json.isEmpty())
        h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return s.request(method, path, json, h);
}

// Polls a run until it has ended; its last answer.
QJsonObject waitEnded(Server& s, const QByteArray& location, const QByteArray& key) {
    // One limit of 90 seconds covers the whole wait, not each request.
    const QDeadlineTimer deadline(90000);
    QJsonObject o;
    while (!deadline.hasExpired()) {
        o = object(api(s, "GET", location, key));
        // Only "fila" and "executando" keep the loop going. An answer with no "estado", such as an
        // error, ends it at once, so callers that need a finished run must check the state they
        // get back.
        const QString state = o.value(QStringLiteral("estado")).toString();
        if (state != QLatin1String("fila") && state != QLatin1String("executando"))
            return o;
        QThread::msleep(150);
    }
    // ADD_FAILURE records the timeout without stopping the test. The last answer is still
    // returned, so a caller's own check on "estado" fails too and prints it.
    ADD_FAILURE() << "the run " << location.constData() << " did not end";
    return o;
}

// Shared by several tests. Its controls are repeated as --check and --set arguments in the hostRun
// calls, and the JSON test replaces the exact text of the "formato" member, so a change here, even
// of spacing, has to be made there too.
const QByteArray kRunBody = R"({"relatorio": "pendentes-receber", "formato": "pdf",
  "controles": {"cbxDataBase": true, "edtDataBase": "15/03/2024", "rdgAgrupamento": 1}})";

} // namespace

// Follows one run from the key to the file, then looks at the traces it leaves: the user's
// history, the ERP's session table, the key file and the server's log.
TEST(Api, AKeyFromThePageRunsTheReportAsItsUserAndTheFileIsTheHostsOwn) {
    QTemporaryDir results;
    ApiServer server(results.filePath(QStringLiteral("r")));
    Browser browser(*server, "VENDEDOR_SUL");
    ASSERT_TRUE(browser.loggedIn());
    const QByteArray key = makeKey(browser, "integracao");
    // makeKey can only record a failure, so the test is stopped here when it returned no key.
    ASSERT_FALSE(key.isEmpty());

    const Response started = api(*server, "POST", "/api/v1/execucoes", key, kRunBody);
    // 202 means the run was accepted, not finished. The Location header gives the path that is
    // polled and, with "/arquivo" added, downloaded.
    ASSERT_EQ(started.status, 202) << started.body.constData();
    const QByteArray location = started.header("location");
    ASSERT_TRUE(location.startsWith("/api/v1/execucoes/")) << location.constData();
    const QJsonObject done = waitEnded(*server, location, key);
    ASSERT_EQ(done.value(QStringLiteral("estado")).toString(), QStringLiteral("pronto"))
        << QJsonDocument(done).toJson().constData();
    EXPECT_TRUE(done.value(QStringLiteral("iniciada")).isString());
    // The answer gives back the filters the run was started with, the date still in the form it
    // was sent.
    EXPECT_EQ(
        done.value(QStringLiteral("controles")).toObject().value(QStringLiteral("edtDataBase")),
        QStringLiteral("15/03/2024"));

    const Response file = api(*server, "GET", location + "/arquivo", key);
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.header("content-type"), "application/pdf");
    QTemporaryDir out;
    const QString apiPdf = out.filePath(QStringLiteral("api.pdf"));
    // pdfText is given a path, so the downloaded bytes are put in a file first and closed to flush
    // them before it is read.
    QFile f(apiPdf);
    f.open(QIODevice::WriteOnly);
    f.write(file.body);
    f.close();
    // The same filters run by the host as the user, with the user's own password.
    const QString hostPdf = out.filePath(QStringLiteral("host.pdf"));
    // These arguments are kRunBody's controls in the host's own form: the ticked box becomes
    // --check, and the date and the group choice become --set name=value. The user must be the one
    // who owns the key, or the two reports could cover different data.
    ASSERT_EQ(hostRun(hostPdf,
                      {QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                       QStringLiteral("--set"), QStringLiteral("edtDataBase=15/03/2024"),
                       QStringLiteral("--set"), QStringLiteral("rdgAgrupamento=1")},
                      "VENDEDOR_SUL"),
              0);
    // The extracted text is compared, not the bytes of the two files.
    EXPECT_EQ(pdfText(apiPdf), pdfText(hostPdf));
    // Two empty texts would also be equal, so the comparison counts only if there is text at all.
    EXPECT_FALSE(pdfText(apiPdf).trimmed().isEmpty());

    // The run is in the user's history, and the ERP audited the delegated session with its ID.
    const QJsonObject history = object(api(*server, "GET", "/api/v1/execucoes?por_pagina=5", key));
    // The result folder is new to this test, so the total is exactly the one run started above.
    EXPECT_EQ(history.value(QStringLiteral("total")).toInt(), 1);
    EXPECT_EQ(history.value(QStringLiteral("execucoes")).toArray().at(0).toObject().value("id"),
              done.value(QStringLiteral("id")));
    const QString id = done.value(QStringLiteral("id")).toString();
    // The row is found by the run's id in REFERENCIA. It must pair the server's own login with the
    // user who made the key, joined here as "GERENTE/VENDEDOR_SUL".
    EXPECT_EQ(sqlColumn(QStringLiteral("SELECT LOGIN_SERVIDOR || '/' || USUARIO FROM "
                                       "\"KOVRA.SESSAO_DELEGADA\" WHERE REFERENCIA = '%1'")
                            .arg(id)),
              QStringList{QStringLiteral("GERENTE/VENDEDOR_SUL")});

    // The key is kept only as a hash, in a file only the server's user may read.
    const QString keyFile = results.filePath(QStringLiteral("r/estado/chaves.json"));
    QFile stored(keyFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // A key reads pdk_, an id, a dot and the secret. Only the part after the dot is searched for,
    // since the id may be stored openly.
    const QByteArray secret = key.mid(key.indexOf('.') + 1);
    EXPECT_FALSE(stored.readAll().contains(secret));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    // The mask drops the file-type bits that st_mode also carries and leaves the permissions: 0600
    // is read and write for the owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(server->log().contains(secret));
}

TEST(Api, AJsonRunIsTheHostsReportAsData) {
    QTemporaryDir results;
    ApiServer server(results.filePath(QStringLiteral("r")));
    Browser browser(*server, "DEMO");
    ASSERT_TRUE(browser.loggedIn());
    const QByteArray key = makeKey(browser, "dados");
    // A copy of the shared body in which only the format changes. If the text to replace were not
    // found, the run would stay a PDF and the check on "formato" below would fail.
    QByteArray body = kRunBody;
    body.replace(R"("formato": "pdf")", R"("formato": "json")");
    const Response started = api(*server, "POST", "/api/v1/execucoes", key, body);
    ASSERT_EQ(started.status, 202) << started.body.constData();
    const QByteArray location = started.header("location");
    const QJsonObject done = waitEnded(*server, location, key);
    ASSERT_EQ(done.value(QStringLiteral("estado")).toString(), QStringLiteral("pronto"))
        << QJsonDocument(done).toJson().constData();
    EXPECT_EQ(done.value(QStringLiteral("formato")).toString(), QStringLiteral("json"));
    const Response file = api(*server, "GET", location + "/arquivo", key);
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.header("content-type"), "application/json");
    QJsonObject served = QJsonDocument::fromJson(file.body).object();
    // Without this, two bodies that failed to parse would both be empty objects and compare as
    // equal.
    ASSERT_FALSE(served.isEmpty()) << file.body.left(200).constData();

    QTemporaryDir out;
    const QString hostJson = out.filePath(QStringLiteral("host.json"));
    // No format is passed here. Apart from the user, the only difference from the PDF test's call
    // is the .json name of the output file.
    ASSERT_EQ(hostRun(hostJson,
                      {QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                       QStringLiteral("--set"), QStringLiteral("edtDataBase=15/03/2024"),
                       QStringLiteral("--set"), QStringLiteral("rdgAgrupamento=1")},
                      "DEMO"),
              0);
    QFile f(hostJson);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject host = QJsonDocument::fromJson(f.readAll()).object();
    // Only the time each was made differs.
    served.remove(QStringLiteral("emissao"));
    host.remove(QStringLiteral("emissao"));
    // QJsonObject compares members by name and value, so the order in which each side wrote them
    // does not matter.
    EXPECT_EQ(served, host);
}

// Prepares good, revoked, expired and foreign keys, tries each kind of refused credential on two
// paths, then repeats the main checks after a restart on the same folder.
TEST(Api, OnlyAKeyInForceOpensTheApiAndOnlyToItsOwnRuns) {
    QTemporaryDir results;
    const QString folder = results.filePath(QStringLiteral("r"));
    // A key that expired yesterday, made as the server makes them.
    QByteArray expired;
    {
        // This is the file the server will use under the same result folder. The inner block ends
        // the store's life before the server starts on it.
        FileApiKeyStore store(QDir(folder).filePath(QStringLiteral("estado/chaves.json")));
        ApiKeys keys(store);
        // Issued two days ago with one day of validity, so it ran out one day ago.
        expired = keys.issue(QStringLiteral("DEMO"), QStringLiteral("velha"), 1,
                             QDateTime::currentDateTimeUtc().addDays(-2))
                      .secret;
    }
    auto server = std::make_unique<ApiServer>(folder);
    Browser demo(**server, "DEMO");
    Browser other(**server, "VENDEDOR_SUL");
    ASSERT_TRUE(demo.loggedIn() && other.loggedIn());
    // The order of these two calls matters: the page lists newest first, and the ids are picked by
    // position below.
    const QByteArray key = makeKey(demo, "boa");
    const QByteArray revoked = makeKey(demo, "revogada");
    const QByteArray othersKey = makeKey(other, "outra");
    const Response listed = demo.get("/chaves");
    // Each revoke form carries the key's id of 16 hex digits in its action, which is the same id
    // that follows pdk_ in the key.
    static const QRegularExpression revokeForm(
        QStringLiteral("action=\"/chaves/([0-9a-f]{16})/revogar\""));
    QStringList ids;
    for (auto it = revokeForm.globalMatch(QString::fromUtf8(listed.body)); it.hasNext();)
        ids << it.next().captured(1);
    // DEMO has three keys by now, but the expired one is expected to have no revoke form, and the
    // other user's key must not appear.
    ASSERT_EQ(ids.size(), 2); // newest first: "revogada", then "boa"
    ASSERT_TRUE(revoked.startsWith("pdk_" + ids.at(0).toLatin1()));
    // Another user's key cannot be revoked from this session; the user's own can.
    EXPECT_EQ(other.post("/chaves/" + ids.at(0).toLatin1() + "/revogar", "").status, 404);
    // Tried while the key is still in force, so the 403 cannot come from the key being revoked
    // already. The next line sends the same request without the false and is accepted.
    EXPECT_EQ(demo.post("/chaves/" + ids.at(0).toLatin1() + "/revogar", "", false).status, 403);
    EXPECT_EQ(demo.post("/chaves/" + ids.at(0).toLatin1() + "/revogar", "").status, 303);

    // Keeps the real id and the dot and swaps the secret for 64 letters 'a', so the id belongs to
    // a key in force and only the secret is wrong.
    const QByteArray wrongSecret = key.left(key.indexOf('.') + 1) + QByteArray(64, 'a');
    struct Case {
        const char* what;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    // Each entry is the complete set of credentials sent. The cookie is tried both as a cookie and
    // as a bearer token, because a session that opens the pages must not open the API.
    const Case refused[] = {
        {"no key", {}},
        {"the browser's cookie", {{"Cookie", "pendrec_sessao=" + demo.cookie()}}},
        {"the cookie's token as a key", bearer(demo.cookie())},
        {"a key with a wrong secret", bearer(wrongSecret)},
        {"a revoked key", bearer(revoked)},
        {"an expired key", bearer(expired)},
        {"a key in another scheme", {{"Authorization", "Basic " + key}}},
    };
    // Seven kinds of credential on two paths make 14 requests, and each must get the same answer:
    // 401, a problem+json body repeating the status, and a challenge naming the Bearer scheme.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        for (const QByteArray& path :
             {QByteArray("/api/v1/relatorios"), QByteArray("/api/v1/execucoes")}) {
            // server is a unique_ptr, so the arrow reaches the ApiServer and its operator* gives
            // the Server, the same object as **server.
            const Response r = server->operator*().request("GET", path, QByteArray(), c.headers);
            EXPECT_EQ(r.status, 401);
            EXPECT_EQ(r.header("content-type"), "application/problem+json");
            EXPECT_TRUE(r.header("www-authenticate").startsWith("Bearer"));
            EXPECT_EQ(object(r).value(QStringLiteral("status")).toInt(), 401);
        }
    }
    // The counterpart of the loop: the same path answers a good key, so the refusals above come
    // from the credentials and not from the path.
    EXPECT_EQ(api(**server, "GET", "/api/v1/relatorios", key).status, 200);

    // Another user's run is not found, whatever is asked of it.
    const Response started = api(**server, "POST", "/api/v1/execucoes", othersKey, kRunBody);
    ASSERT_EQ(started.status, 202) << started.body.constData();
    const QByteArray location = started.header("location");
    // The run belongs to VENDEDOR_SUL and the key used here to DEMO. The answer is 404, as for an
    // id that does not exist, and not 403.
    for (const auto& [method, path] : {qMakePair(QByteArray("GET"), location),
                                       qMakePair(QByteArray("GET"), location + "/arquivo"),
                                       qMakePair(QByteArray("DELETE"), location)}) {
        const Response r = api(**server, method, path, key);
        EXPECT_EQ(r.status, 404) << method.constData() << ' ' << path.constData();
        EXPECT_EQ(r.header("content-type"), "application/problem+json");
    }
    // The history is per user: the run just started does not count for DEMO, who has started none.
    EXPECT_EQ(object(api(**server, "GET", "/api/v1/execucoes", key)).value("total").toInt(), 0);
    // The owner's key is needed to follow the run. Waiting here lets it end before the server is
    // stopped below.
    waitEnded(**server, location, othersKey);

    // The keys outlive a restart: the good one still opens, the revoked one still does not.
    server.reset();
    // The old server was destroyed explicitly first. Assigning alone would build the new one while
    // the old was still running on the same folder.
    server = std::make_unique<ApiServer>(folder);
    EXPECT_EQ(api(**server, "GET", "/api/v1/relatorios", key).status, 200);
    EXPECT_EQ(api(**server, "GET", "/api/v1/relatorios", revoked).status, 401);
    EXPECT_EQ(api(**server, "GET", "/api/v1/relatorios", expired).status, 401);
}

// Sends faulty bodies one by one and compares the names in the answer's "erros" with the expected
// ones. Faults in the report and the format are listed there in the same way as faults in
// controls.
TEST(Api, FaultyControlsGetOneMessageEachAndNoRun) {
    QTemporaryDir results;
    ApiServer server(results.filePath(QStringLiteral("r")));
    Browser browser(*server, "DEMO");
    const QByteArray key = makeKey(browser, "erros");
    struct Case {
        const char* what;
        QByteArray body;
        QByteArray contentType;
        int status;
        QStringList controls; // the controls the answer names, in order
    };
    // The first body mixes three faults with one good control, to show that checking goes on after
    // the first fault. The last two fail before any control is read, so they expect no names.
    const Case cases[] = {
        {"three faulty controls",
         R"({"relatorio": "pendentes-receber", "controles": {"edtDataBase": "31/02/2024",
             "edtGrupo": "abc", "naoExiste": true, "cbxDataBase": true}})",
         "application/json",
         400,
         {"cbxDataBase", "edtDataBase", "edtGrupo", "naoExiste"}},
        {"a company the user may not choose",
         R"({"relatorio": "pendentes-receber", "controles": {"cbxEmpresa": 3}})",
         "application/json",
         400,
         {"cbxEmpresa"}},
        {"an unknown report and format",
         R"({"relatorio": "outro", "formato": "doc"})",
         "application/json",
         400,
         {"relatorio", "formato"}},
        {"a control that is an object",
         R"({"relatorio": "pendentes-receber", "controles": {"edtGrupo": {"a": 1}}})",
         "application/json",
         400,
         {"edtGrupo"}},
        {"not JSON", "relatorio=pendentes-receber", "application/x-www-form-urlencoded", 415, {}},
        {"JSON that is not an object", "[1, 2]", "application/json", 400, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Response r =
            server->request("POST", "/api/v1/execucoes", c.body,
                            {{"Authorization", "Bearer " + key}, {"Content-Type", c.contentType}});
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        EXPECT_EQ(r.header("content-type"), "application/problem+json");
        // Stays empty when the answer has no "erros" list, which is what the 415 case and the
        // array case expect.
        QStringList named;
        for (const QJsonValue& e : object(r).value(QStringLiteral("erros")).toArray()) {
            named << e.toObject().value(QStringLiteral("controle")).toString();
            EXPECT_FALSE(e.toObject().value(QStringLiteral("mensagem")).toString().isEmpty());
        }
        // Only the faulty ones: cbxDataBase is fine and is not named.
        QStringList expected = c.controls;
        // For the first case this turns the four listed names into three: edtDataBase, edtGrupo
        // and naoExiste. In the other cases it removes nothing.
        expected.removeAll(QStringLiteral("cbxDataBase"));
        // Both lists are sorted, so the order of the messages is not checked. Repeats are kept, so
        // a control named twice would make the lists differ.
        named.sort();
        expected.sort();
        EXPECT_EQ(named, expected);
    }
    // The folder is new and each request above was refused, so a total other than 0 would mean a
    // refused request had still left a run.
    EXPECT_EQ(object(api(*server, "GET", "/api/v1/execucoes", key)).value("total").toInt(), 0);
}

// Every answer the document describes, taken from the running server, checked against its
// schema by a validator that shares no code with the server (tests/server/api/check_openapi.py).
TEST(Api, AnswersMatchTheirSchemasInTheServedDocument) {
    QTemporaryDir results;
    ApiServer server(results.filePath(QStringLiteral("r")));
    Browser browser(*server, "VENDEDOR_SUL");
    const QByteArray key = makeKey(browser, "esquema");
    // The document is fetched without a key, unlike the other API calls in this test.
    const Response doc = server->request("GET", "/api/v1/openapi.json");
    ASSERT_EQ(doc.status, 200);
    QJsonArray answers;
    // Records an answer for the checker. The path given is the document's template, such as {id},
    // and not the path really requested, so that the answer can be matched to its description.
    auto keep = [&answers](const char* method, const char* path, const Response& r) {
        answers.append(QJsonObject{{"method", method},
                                   {"path", path},
                                   {"status", r.status},
                                   {"type", QString::fromLatin1(r.header("content-type"))},
                                   {"body", QJsonDocument::fromJson(r.body).object()}});
    };
    keep("GET", "/api/v1/relatorios", api(*server, "GET", "/api/v1/relatorios", key));
    const Response controls =
        api(*server, "GET", "/api/v1/relatorios/pendentes-receber/controles", key);
    keep("GET", "/api/v1/relatorios/pendentes-receber/controles", controls);
    // The user's companies, as the window lists them for this login.
    QStringList companies;
    // Finds the control named cbxEmpresa in the answer and collects the "valor" of each of its
    // options.
    for (const QJsonValue& c : object(controls).value("controles").toArray())
        if (c.toObject().value("nome") == QStringLiteral("cbxEmpresa"))
            for (const QJsonValue& o : c.toObject().value("opcoes").toArray())
                companies << o.toObject().value("valor").toString();
    EXPECT_FALSE(companies.isEmpty());
    keep("GET", "/api/v1/relatorios/pendentes-receber/controles/{nome}/busca",
         api(*server, "GET",
             "/api/v1/relatorios/pendentes-receber/controles/NumEdit1/busca?texto=a", key));
    const Response started = api(*server, "POST", "/api/v1/execucoes", key, kRunBody);
    keep("POST", "/api/v1/execucoes", started);
    const QByteArray location = started.header("location");
    // The run must have ended before the next two calls: the GET then describes a finished run,
    // and the DELETE is refused with 409.
    waitEnded(*server, location, key);
    keep("GET", "/api/v1/execucoes/{id}", api(*server, "GET", location, key));
    keep("DELETE", "/api/v1/execucoes/{id}", api(*server, "DELETE", location, key));
    keep("GET", "/api/v1/execucoes", api(*server, "GET", "/api/v1/execucoes", key));
    // Page 0 is asked for to get the 400 answer of the same path that gave 200 just above.
    keep("GET", "/api/v1/execucoes", api(*server, "GET", "/api/v1/execucoes?pagina=0", key));
    keep("GET", "/api/v1/execucoes/{id}",
         api(*server, "GET", "/api/v1/execucoes/00000000000000000000000000000000", key));
    // From here back to the 404 above, the requests are faulty on purpose, so that error answers
    // are checked against their schemas as well. This one sends a malformed key and expects 401.
    keep("GET", "/api/v1/relatorios", api(*server, "GET", "/api/v1/relatorios", "pdk_x"));
    keep("POST", "/api/v1/execucoes",
         api(*server, "POST", "/api/v1/execucoes", key, R"({"relatorio": "x"})"));
    keep("GET", "/api/v1/agendamentos", api(*server, "GET", "/api/v1/agendamentos", key));
    // This server has no delivery folder: the schedule is refused, as the document says.
    keep("POST", "/api/v1/agendamentos",
         api(*server, "POST", "/api/v1/agendamentos", key,
             R"({"relatorio": "pendentes-receber", "cron": "0 7 * * *",
                 "entrega": {"pasta": "x.pdf"}})"));
    QTemporaryDir out;
    const QString docFile = out.filePath(QStringLiteral("openapi.json"));
    const QString answersFile = out.filePath(QStringLiteral("answers.json"));
    QFile d(docFile), a(answersFile);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly) && a.open(QIODevice::WriteOnly));
    d.write(doc.body);
    a.write(QJsonDocument(answers).toJson());
    // Both files are closed so that their contents are on disk before the other process reads
    // them.
    d.close();
    a.close();
    QProcess check;
    // Merging the channels puts the script's error output into readAll, so a failure message below
    // shows it too.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(PENDREC_SOURCE_DIR "/tests/server/api/check_openapi.py"), docFile,
                 QStringLiteral("--answers"), answersFile});
    // waitForFinished also returns false when the program could not be started, so a missing
    // interpreter stops the test here.
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().constData();
    // The statuses kept above are the ones meant: a fault there would check the wrong schema.
    QList<int> statuses;
    for (const QJsonValue& v : answers)
        statuses << v.toObject().value("status").toInt();
    // One status for each keep call, in the same order: 202 is the started run, 409 the DELETE of
    // the ended one, and the last 400 the refused schedule. A new keep call needs its status added
    // at the same position.
    EXPECT_EQ(statuses,
              (QList<int>{200, 200, 200, 202, 200, 409, 200, 400, 404, 401, 400, 200, 400}));
}

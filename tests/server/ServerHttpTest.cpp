// pendrec-server end to end over HTTP: a started server on a loopback port, the ERP's logins of
// the demo database, and runs of the real pendrec-host compared with the host run by hand.

#include "ServerRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace server_run;

namespace {

// Reads one top-level field as text. The step through QVariant turns a JSON number into its
// digits, so callers can chain toInt(); QJsonValue's own toString() would give an empty string for
// a number. A missing field, or a body that is not a JSON object, gives an empty string, which
// toInt() then reads as 0.
QString jsonField(const QByteArray& json, const char* name) {
    return QJsonDocument::fromJson(json).object().value(QLatin1String(name)).toVariant().toString();
}

// A stand-in for pendrec-host that, for some customer codes, crashes (13), hangs after leaving a
// part file (14), writes a file of 40,000 bytes (15), or fails with a line of its own in English
// (16: the database locked, 17: a disk full); any other run goes to the real host.
QString fakeHost(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("fake-host"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The loop keeps the argument that follows --pdf or --xlsx as the output path. The arguments
    // are matched with a space added at both ends, so " edtCliente=13 " matches even as the last
    // argument and does not match edtCliente=130. The exec before sleep keeps the shell's process
    // id, so the number written to the pid file is that of the process that hangs. Case 13 dies by
    // a signal and so has no exit code of its own.
    f.write(
        "#!/bin/sh\n"
        "out=''\n"
        "for a in \"$@\"; do\n"
        "  [ \"$prev\" = --pdf ] || [ \"$prev\" = --xlsx ] && out=\"$a\"\n"
        "  prev=\"$a\"\n"
        "done\n"
        "case \" $* \" in\n"
        "  *' edtCliente=13 '*) kill -KILL $$ ;;\n"
        "  *' edtCliente=14 '*) echo $$ > \"$FAKE_HOST_PIDS/$(basename \"$out\")\"\n"
        "     printf partial > \"$out.part-test-$$\"; exec sleep 60 ;;\n"
        "  *' edtCliente=15 '*) head -c 40000 /dev/zero > \"$out\"; exit 0 ;;\n"
        "  *' edtCliente=16 '*) echo \"pendrec-host: the database file x stayed locked\" >&2\n"
        "     exit 75 ;;\n"
        "  *' edtCliente=17 '*) echo \"pendrec-host: no PDF was written to $out: disk full\" >&2\n"
        "     exit 1 ;;\n"
        "esac\n"
        "exec \"$REAL_HOST\" \"$@\"\n");
    // Closed before the server can start it: closing writes out the buffered script, and Linux
    // refuses to execute a file that is still open for writing.
    f.close();
    // A file created by QFile has no execute bit, and the server could not start the script
    // without it.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The first setting makes the server run the script in place of the host. The other two are read
// by the script itself from its environment. All point at files, so the QTemporaryDir must outlive
// the server; the tests declare it first, which destroys it last.
QStringList fakeHostSettings(const QTemporaryDir& dir) {
    return {QStringLiteral("PENDREC_SERVER_HOST=") + fakeHost(dir),
            QStringLiteral("REAL_HOST=") + QStringLiteral(PENDREC_HOST),
            QStringLiteral("FAKE_HOST_PIDS=") + dir.path()};
}

// The part after the last slash, so "/relatorios/ab12" gives "ab12". Without a slash lastIndexOf()
// is -1 and the whole text comes back. Pass the bare run path: with "/arquivo" at its end the
// answer would be "arquivo".
QByteArray idOf(const QByteArray& runPath) {
    return runPath.mid(runPath.lastIndexOf('/') + 1);
}

// Tells whether the hanging process of fakeHost still exists. The script names its pid file after
// the output file, which is the run's id with .pdf, so this fits PDF runs. The pid file outlives
// the process, so its presence alone proves nothing.
bool alive(const QTemporaryDir& dir, const QByteArray& runPath) {
    QFile f(dir.filePath(QString::fromLatin1(idOf(runPath)) + QStringLiteral(".pdf")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(f.readAll().trimmed().toInt());
    // Signal 0 delivers nothing and just asks whether the process exists. An empty or unreadable
    // number becomes 0, and kill(0, 0) would address the test's own process group and succeed,
    // hence the check for a positive id. A child that has ended but has not been reaped still
    // counts as existing.
    return pid > 0 && ::kill(pid, 0) == 0;
}

// Polls for up to 200 x 50 ms, ten seconds, and returns without a word if the file does not come.
// Callers therefore check alive() right after it.
void waitForFile(const QString& path) {
    for (int i = 0; i < 200 && !QFileInfo::exists(path); ++i)
        QThread::msleep(50);
}

// The files of a result folder but the server's lock.
QStringList filesIn(const QString& folder) {
    // Without Hidden, names that begin with a dot would be left out, and without System, such
    // entries as broken links. Sorting by name lets two listings be compared with ==.
    QStringList files =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    files.removeAll(QLatin1String(".pendrec-server.lock"));
    return files;
}

// The form used where a test needs a run that finds titles and ends as "pronto". It holds no form
// token, and tests add fields to it with a leading '&'. The date is in the ISO form; the server
// also takes 15/03/2024 and shows both in that way.
const QByteArray kBaseDateForm =
    "formato=pdf&cbxDataBase=1&edtDataBase=2024-03-15&rdgAgrupamento=1&CHK_ImprimirDados=1"
    "&chkOrigemAdiantamento=1&chkOrigemConversao=1&chkOrigemDiversos=1&chkOrigemFaturamento=1";

TEST(ServerHttp, HealthAndLoginPageNeedNoSession) {
    Server server;
    // Sent through the server object and not a Browser, so no session cookie goes with it.
    const Response health = server.request("GET", "/saude");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    const Response login = server.request("GET", "/login");
    EXPECT_EQ(login.status, 200);
    EXPECT_TRUE(login.body.contains("name=\"usuario\""));
    EXPECT_TRUE(login.body.contains("name=\"senha\""));
}

TEST(ServerHttp, AWrongPasswordAndAnUnknownUserGetTheSameAnswerAndNoCookie) {
    Server server;
    const Response wrong = logIn(server, "usuario=DEMO&senha=not-the-password");
    // The unknown name comes with a valid password, so the refusal can rest on nothing but the
    // name, while the first login fails on the password alone.
    const Response unknown = logIn(server, "usuario=NOBODY_AT_ALL&senha=" + QByteArray(kPassword));
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(unknown.status, wrong.status);
    // The same page but for the name typed, which comes back for the user to correct, and the
    // form's token, which is each browser's own.
    EXPECT_TRUE(wrong.body.contains("value=\"DEMO\"")) << wrong.body.constData();
    // Masks what may differ between the two pages: the typed name becomes X, and any value of
    // exactly 64 hex digits, the token, becomes T. What is left must be equal to the last
    // character, so a different wording or an extra element for unknown users fails the test.
    const auto same = [](QByteArray page, const char* user) {
        page.replace(user, "X");
        return QString::fromUtf8(page).replace(
            QRegularExpression(QStringLiteral("value=\"[0-9a-f]{64}\"")), QStringLiteral("T"));
    };
    EXPECT_EQ(same(unknown.body, "NOBODY_AT_ALL"), same(wrong.body, "DEMO"));
    EXPECT_FALSE(wrong.headers.contains("set-cookie"));
    EXPECT_FALSE(unknown.headers.contains("set-cookie"));
    EXPECT_TRUE(wrong.body.contains("Usuário ou senha inválidos."));

    // The name is typed in lower case here and still logs in as DEMO, so the case of a user name
    // does not matter.
    const Response good = logIn(server, "usuario=demo&senha=" + QByteArray(kPassword));
    EXPECT_EQ(good.status, 303);
    EXPECT_EQ(good.header("location"), "/");
    const QByteArray cookie = good.header("set-cookie");
    EXPECT_TRUE(cookie.contains("HttpOnly")) << cookie.constData();
    EXPECT_TRUE(cookie.contains("SameSite=Strict")) << cookie.constData();
    // Anchored at the start and closed by the semicolon, so the session id must be exactly 64
    // lower-case hex digits and the first thing in the header.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^pendrec_sessao=[0-9a-f]{64};"))
                    .match(QString::fromLatin1(cookie))
                    .hasMatch())
        << cookie.constData();
}

TEST(ServerHttp, RepeatedFailuresFromOneAddressAreSlowedDown) {
    Server server;
    int status = 0;
    // The loop keeps the last status alone: the third wrong guess is still answered with 401, and
    // the wait begins with the request after it.
    for (int i = 0; i < 3; ++i)
        status = logIn(server, "usuario=DEMO&senha=guess" + QByteArray::number(i)).status;
    EXPECT_EQ(status, 401);
    // While the address waits, not even the right password is checked.
    const Response held = logIn(server, "usuario=DEMO&senha=" + QByteArray(kPassword));
    EXPECT_EQ(held.status, 429);
    // A missing header, or one that is not a number, reads as 0 and fails here too.
    EXPECT_GT(held.header("retry-after").toInt(), 0);
    EXPECT_FALSE(held.headers.contains("set-cookie"));
}

TEST(ServerHttp, WithoutASessionBrowsersGoToTheLoginAndProgramsGet401) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    const QByteArray run = demo.run(kBaseDateForm);
    ASSERT_FALSE(run.isEmpty());
    // Real pages, a run that exists, its file and a path that does not exist. All must be answered
    // alike, so a visitor without a session cannot learn which of them exist.
    const QList<QByteArray> paths = {"/", "/relatorios", run, run + "/arquivo", "/nada"};
    // No cookie, a well-formed id that no session has, and a real session's id short of its last
    // digit. The third would pass if the server compared just the beginning of an id.
    const QList<QByteArray> cookies = {QByteArray(), "pendrec_sessao=" + QByteArray(64, 'a'),
                                       "pendrec_sessao=" + demo.cookie().left(63)};
    for (const QByteArray& path : paths) {
        for (const QByteArray& cookie : cookies) {
            QList<QPair<QByteArray, QByteArray>> h;
            if (!cookie.isEmpty())
                h.append(qMakePair(QByteArray("Cookie"), QByteArray(cookie)));
            const Response browser = server.request("GET", path, QByteArray(), h);
            EXPECT_EQ(browser.status, 303) << path.constData();
            EXPECT_EQ(browser.header("location"), "/login") << path.constData();
            // The same request once more, now asking for JSON: a program gets a plain 401, since a
            // redirect to an HTML form would be of no use to it.
            h.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
            EXPECT_EQ(server.request("GET", path, QByteArray(), h).status, 401) << path.constData();
        }
    }
    // The run was needed for its path alone; it is left to end before the server is destroyed with
    // the test.
    demo.waitEnded(run);
}

TEST(ServerHttp, APostWithoutTheFormTokenIsRefusedAndChangesNothing) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // In turn: no field at all, an empty token, a token of the right length but the wrong value,
    // and the session's cookie value. The last shows that the token is a value apart from the
    // cookie.
    const QByteArray bad[] = {QByteArray(), "csrf=", "csrf=" + QByteArray(64, '0'),
                              "csrf=" + demo.cookie()};
    for (const QByteArray& token : bad) {
        // The empty case sends the form as it is, so that the body does not begin with a stray
        // '&'.
        const QByteArray form = token.isEmpty() ? kBaseDateForm : token + "&" + kBaseDateForm;
        EXPECT_EQ(demo.post("/relatorios", form, false).status, 403) << token.constData();
        // A refused logout must leave the session in place, which the request for "/" after the
        // loop relies on.
        EXPECT_EQ(demo.post("/logout", token, false).status, 403) << token.constData();
    }
    // No run was queued, and the session still holds.
    EXPECT_EQ(jsonField(demo.get("/relatorios", true).body, "relatorios"), QString());
    EXPECT_EQ(demo.get("/").status, 200);
    EXPECT_TRUE(filesIn(server.resultFolder()).isEmpty())
        << filesIn(server.resultFolder()).join(' ').toStdString();
}

TEST(ServerHttp, LogoutEndsTheSession) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    const Response out = demo.post("/logout", QByteArray());
    EXPECT_EQ(out.status, 303);
    EXPECT_EQ(out.header("location"), "/login");
    // A page request is sent to the login and, on the next line, a JSON request gets 401: the same
    // two answers as for a visitor who never logged in.
    EXPECT_EQ(demo.get("/").status, 303);
    EXPECT_EQ(demo.get("/relatorios", true).status, 401);
}

TEST(ServerHttp, APdfAndAWorkbookEqualThoseOfPendrecHostForTheSameFilters) {
    QTemporaryDir dir;
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    struct Case {
        QByteArray form;
        QStringList hostArguments;
        const char* file;
    };
    // Each case gives the same filters twice. A form names the checked boxes and leaves out the
    // unchecked ones, as browsers do; the host's arguments name just the differences from the
    // window's defaults. So the second case leaves chkOrigemDiversos out of the form but needs
    // --uncheck for the host, and needs --check for chkOrigemContrato, which is off by default.
    const Case cases[] = {
        {kBaseDateForm,
         {"--check", "cbxDataBase", "--set", "edtDataBase=15/03/2024", "--set", "rdgAgrupamento=1",
          "--check", "CHK_ImprimirDados"},
         "host.pdf"},
        {"formato=xlsx&cbxDataBase=1&edtDataBase=15/03/2024&chkOrigemAdiantamento=1"
         "&chkOrigemContrato=1&chkOrigemConversao=1&chkOrigemFaturamento=1&rdgAgrupamento=2",
         {"--check", "cbxDataBase", "--set", "edtDataBase=15/03/2024", "--check",
          "chkOrigemContrato", "--uncheck", "chkOrigemDiversos", "--set", "rdgAgrupamento=2"},
         "host.xlsx"},
    };
    for (const Case& c : cases) {
        const QString hostFile = dir.filePath(QString::fromLatin1(c.file));
        // The host is run by hand first: if it fails, there is nothing to compare with, and the
        // case stops before it asks the server.
        ASSERT_EQ(hostRun(hostFile, c.hostArguments), 0) << c.file;
        const QByteArray run = demo.run(c.form);
        ASSERT_FALSE(run.isEmpty()) << c.file;
        QByteArray json;
        ASSERT_EQ(demo.waitEnded(run, &json), "pronto") << json.constData();
        // Two empty reports would be equal as well, so the run must have printed at least one row.
        EXPECT_GT(jsonField(json, "linhas").toInt(), 0) << json.constData();
        const bool pdf = QByteArray(c.file).endsWith(".pdf");
        if (pdf)
            EXPECT_GT(jsonField(json, "paginas").toInt(), 0) << json.constData();
        const Response file = demo.get(run + "/arquivo");
        ASSERT_EQ(file.status, 200);
        EXPECT_EQ(file.header("cache-control"), "no-store, private");
        // A PDF opens in the browser and a workbook is offered as a download.
        EXPECT_TRUE(file.header("content-disposition").startsWith(pdf ? "inline" : "attachment"));
        // The body is saved under a name of its own because pdfText and workbookCells read files,
        // and because hostFile must stay as the host wrote it.
        const QString got = dir.filePath(QStringLiteral("server-") + QString::fromLatin1(c.file));
        QFile out(got);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.body);
        out.close();
        if (pdf) {
            // The texts are compared and not the bytes, since two PDFs of the same report can
            // differ in such things as their creation time. The checks on the expected text come
            // first: if the extraction gave nothing, two empty texts would be equal.
            const QString expected = pdfText(hostFile);
            EXPECT_TRUE(expected.contains(QStringLiteral("15/03/2024")));
            // The server's runs print amounts the Brazilian way by default, whatever its own
            // locale: 1.909,56.
            EXPECT_TRUE(
                expected.contains(QRegularExpression(QStringLiteral("\\d\\.\\d{3},\\d{2}"))))
                << "no amount written as 1.234,56";
            EXPECT_EQ(pdfText(got), expected);
        } else {
            // Here too the cells are compared and not the packed file, after a check that any
            // cells were read.
            const QString expected = workbookCells(hostFile);
            EXPECT_TRUE(expected.contains(QStringLiteral("<c "))) << "no cells read";
            EXPECT_EQ(workbookCells(got), expected);
        }
    }
}

TEST(ServerHttp, TheWindowsOwnMessagesAndRegionPermissionReachTheRun) {
    Server server;
    Browser demo(server, "DEMO");
    Browser clerk(server, "VENDEDOR_SUL");
    ASSERT_TRUE(demo.loggedIn());
    ASSERT_TRUE(clerk.loggedIn());
    struct Case {
        // Points at one of the two browsers above, which live until the end of the test.
        Browser* who;
        QByteArray form;
        const char* message;
    };
    // These forms pass the server's own checks, so a run is queued for each; the refusal comes
    // from the run, which ends as "falhou" with the window's message unchanged. The form with
    // cbxDataBase checked but no date belongs here, while a date without its checked box is
    // refused before any run.
    const Case cases[] = {
        {&demo, "formato=pdf&edtGrupo=999", "Grupo inválido ou não cadastrado."},
        {&demo, "formato=xlsx&cbxDataBase=1",
         "ATENÇÃO: É necessário informar a data base. Por favor verifique."},
        {&demo, "formato=pdf&NumEdit2=77777", "Agente inexistente !"},
        // Region 1 is not one of the clerk's; every region is the manager's.
        {&clerk, "formato=pdf&NumEdit1=1", "Região de venda não cadastrada para o usuário!"},
    };
    for (const Case& c : cases) {
        const QByteArray run = c.who->run(c.form);
        ASSERT_FALSE(run.isEmpty()) << c.message;
        QByteArray json;
        EXPECT_EQ(c.who->waitEnded(run, &json), "falhou") << c.message;
        // toStdString() gives UTF-8, so the accented letters compare equal with the literals of
        // this source file.
        EXPECT_EQ(jsonField(json, "mensagem").toStdString(), c.message);
        // A message shown to the user must not give away where the server keeps its results.
        EXPECT_FALSE(json.contains(server.resultFolder().toUtf8())) << json.constData();
    }
    const QByteArray allowed =
        demo.run("formato=pdf&NumEdit1=1&cbxDataBase=1&edtDataBase=15/03/2024"
                 "&chkOrigemAdiantamento=1&chkOrigemConversao=1"
                 "&chkOrigemDiversos=1&chkOrigemFaturamento=1");
    QByteArray json;
    // The end state is not checked: the test is about the permission, and the manager's run for
    // this region could end in another way than the clerk's.
    demo.waitEnded(allowed, &json);
    EXPECT_NE(jsonField(json, "mensagem"),
              QStringLiteral("Região de venda não cadastrada para o usuário!"));
}

TEST(ServerHttp, HostileFieldsGetAMessageAndNoRun) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // Decoded, the first form holds 1' OR '1'='1, a quote meant to end an SQL string. After it
    // come a value of 65 digits, a 30th of February, a name that is no filter, a name shaped like
    // a command-line option, a path as the format and a zero byte.
    const QByteArray forms[] = {
        "formato=pdf&edtCliente=1%27%20OR%20%271%27%3D%271",
        "formato=pdf&edtMatriz=" + QByteArray(65, '1'),
        "formato=pdf&cbxDataBase=1&edtDataBase=2026-02-30",
        "formato=pdf&B_Imprime=1",
        "formato=pdf&--plugin=%2Ftmp%2Fevil.so",
        "formato=..%2F..%2Fetc%2Fpasswd",
        "formato=pdf&edtGrupo=%00",
        // Dates while their box is unchecked would be dropped by the window: refused instead.
        "formato=pdf&edtVencimentoInicial=01/01/2024&edtVencimentoFinal=31/01/2024",
        "formato=pdf&edtDataBase=15/03/2024",
    };
    // Each form is sent twice, as a browser and then asking for JSON: the first answer must hold a
    // message in the page, the second an "erro" field.
    for (const QByteArray& form : forms) {
        const Response page = demo.post("/relatorios", form);
        EXPECT_EQ(page.status, 400) << form.constData();
        EXPECT_TRUE(page.body.contains("class=\"mensagem\"")) << form.constData();
        const Response api = demo.post("/relatorios", form, true, true);
        EXPECT_EQ(api.status, 400);
        EXPECT_FALSE(jsonField(api.body, "erro").isEmpty());
    }
    // Not even a run's record was written, so the forms were refused before a run was made of
    // them.
    EXPECT_TRUE(filesIn(server.resultFolder()).isEmpty());
    // A body beyond any form's size is refused before it is read as one.
    EXPECT_EQ(demo.post("/relatorios", "formato=pdf&x=" + QByteArray(70 * 1024, 'a')).status, 413);
}

// The addresses the system says are listening on `port`, from /proc/net/tcp and tcp6: a
// "0100007F" is 127.0.0.1, "00000000" every IPv4 interface.
QStringList listeningAddresses(int port) {
    QStringList out;
    // Both tables are read because an IPv6 socket on the address "::" can take IPv4 connections
    // too, and it is listed in tcp6 alone.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        // A system without IPv6 has no tcp6 table; that counts as no listener there.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the column names
        // The loop ends at an empty line and not by atEnd(), because files in /proc report a size
        // of 0 and QFile would take that for the end. A blank line inside a file would still hold
        // its newline.
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
            const QList<QByteArray> columns = line.simplified().split(' ');
            const QList<QByteArray> local = columns.value(1).split(':');
            // Column 1 is the local address and port, both in hex, so port 8080 appears as 1F90.
            // Column 3 is the state, and 0A means listening; connections that are open or closing
            // on the same port have other states and are skipped.
            if (columns.value(3) == "0A" && local.value(1).toInt(nullptr, 16) == port)
                out << QString::fromLatin1(local.value(0));
        }
    }
    return out;
}

TEST(ServerHttp, AListenWithAPortAloneServesOnLoopbackOnly) {
    // The setting is a port with no address, and port 0 lets the system pick a free one.
    // server.port() gives the port really taken, so tests can run side by side.
    Server server({}, QString(), {}, QStringLiteral("0"));
    ASSERT_GT(server.port(), 0);
    // The whole list is compared, so a second listener on another address or on IPv6 fails the
    // test as well.
    EXPECT_EQ(listeningAddresses(server.port()), QStringList{QStringLiteral("0100007F")});
    EXPECT_TRUE(server.log().contains("listening on http://127.0.0.1:"))
        << server.log().constData();
}

TEST(ServerHttp, ASessionEndsWhenUnusedForTheIdleSetting) {
    // 0.05 minutes: 3 seconds.
    Server server({QStringLiteral("PENDREC_SERVER_IDLE_MINUTES=0.05")});
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // Used every two seconds, it lives past the limit...
    for (int i = 0; i < 3; ++i) {
        // Three pauses of two seconds make six, twice the limit, while no single pause reaches
        // three. The session lives on just because each request starts the idle time again.
        QThread::msleep(2000);
        EXPECT_EQ(demo.get("/").status, 200) << i;
    }
    // ...and unused for longer than the limit it ends.
    QThread::msleep(3500);
    EXPECT_EQ(demo.get("/relatorios", true).status, 401);
    const Response page = demo.get("/");
    EXPECT_EQ(page.status, 303);
    EXPECT_EQ(page.header("location"), "/login");
}

TEST(ServerHttp, TheLoginFormNeedsItsOwnTokenAndCookie) {
    Server server;
    const QByteArray form = "usuario=DEMO&senha=" + QByteArray(kPassword);
    const Response page = server.request("GET", "/login");
    // What comes before the first semicolon is the name=value pair, the part a browser sends back;
    // the attributes after it are for the browser alone.
    const QByteArray cookie = page.header("set-cookie").split(';').value(0);
    EXPECT_TRUE(page.header("set-cookie").contains("SameSite=Strict"));
    const QByteArray token =
        QRegularExpression(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""))
            .match(QString::fromUtf8(page.body))
            .captured(1)
            .toLatin1();
    ASSERT_FALSE(token.isEmpty());
    // A second visit without a cookie gets a cookie of its own, as another browser would.
    const QByteArray otherCookie =
        server.request("GET", "/login").header("set-cookie").split(';').value(0);
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray cookie;
    };
    // Name and password are right in each case, so a 403 can come from nothing but the token and
    // its cookie. Both must be present and belong together.
    const Case refused[] = {
        {"neither token nor cookie (a foreign page's post)", form, QByteArray()},
        {"a token without its cookie", "csrf=" + token + '&' + form, QByteArray()},
        {"the cookie without the token", form, cookie},
        {"another browser's cookie", "csrf=" + token + '&' + form, otherCookie},
        {"a made-up token", "csrf=" + QByteArray(64, 'a') + '&' + form, cookie},
    };
    for (const Case& c : refused) {
        QList<QPair<QByteArray, QByteArray>> h;
        if (!c.cookie.isEmpty())
            h.append({"Cookie", c.cookie});
        const Response r = server.request("POST", "/login", c.body, h);
        EXPECT_EQ(r.status, 403) << c.name;
        EXPECT_FALSE(r.header("set-cookie").contains("pendrec_sessao=")) << c.name;
    }
    // The same token and cookie as in the refused cases, now sent together. That this works after
    // five refusals also shows that a refusal does not use them up.
    const Response good =
        server.request("POST", "/login", "csrf=" + token + '&' + form, {{"Cookie", cookie}});
    EXPECT_EQ(good.status, 303);
    EXPECT_TRUE(good.header("set-cookie").contains("pendrec_sessao="))
        << good.header("set-cookie").constData();
}

TEST(ServerHttp, ALoginEndsTheBrowsersEarlierSession) {
    Server server;
    Browser first(server, "DEMO");
    ASSERT_TRUE(first.loggedIn());
    const QByteArray old = "pendrec_sessao=" + first.cookie();
    // The old session's cookie goes along with the login, as it would from a browser where someone
    // is still logged in.
    const Response again = logIn(server, "usuario=GERENTE&senha=" + QByteArray(kPassword), old);
    ASSERT_EQ(again.status, 303);
    const QByteArray fresh = again.header("set-cookie").split(';').value(0);
    ASSERT_TRUE(fresh.startsWith("pendrec_sessao=")) << fresh.constData();
    // A login gets a new session id and does not take over the one the browser sent, so whoever
    // knew the earlier id gains nothing by the new login.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(server.request("GET", "/", QByteArray(), {{"Cookie", old}}).status, 303);
    const Response now = server.request("GET", "/", QByteArray(), {{"Cookie", fresh}});
    EXPECT_EQ(now.status, 200);
    EXPECT_TRUE(now.body.contains("Usuário: GERENTE"));
}

TEST(ServerHttp, HeadAnswersWhereverGetDoesAndA405SaysWhatIsAllowed) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    const QList<QPair<QByteArray, QByteArray>> session{
        {"Cookie", "pendrec_sessao=" + demo.cookie()}};
    // "/nada" is in the list so that the answer for a missing page is compared too.
    for (const QByteArray& path :
         {QByteArray("/saude"), QByteArray("/login"), QByteArray("/estilo.css"), QByteArray("/"),
          QByteArray("/relatorios"), QByteArray("/nada")}) {
        const Response get = server.request("GET", path, QByteArray(), session);
        const Response head = server.request("HEAD", path, QByteArray(), session);
        EXPECT_EQ(head.status, get.status) << path.constData();
        EXPECT_EQ(head.header("content-type"), get.header("content-type")) << path.constData();
        // A HEAD answer has no body but must state the length that GET would send, so the header
        // is compared with the size of the body GET did send.
        EXPECT_EQ(head.header("content-length").toLongLong(), get.body.size()) << path.constData();
        EXPECT_TRUE(head.body.isEmpty()) << path.constData();
    }
    // Without a session a HEAD goes to the login as a GET does.
    EXPECT_EQ(server.request("HEAD", "/").status, 303);
    // Well formed, but no run has this id. The cases below still expect 405 and not 404, so the
    // method is checked before the run is looked up.
    const QByteArray run = "/relatorios/" + QByteArray(32, 'a');
    struct Case {
        QByteArray method;
        QByteArray path;
        QByteArray allow;
    };
    // The Allow header is compared as a whole, so the order of the methods counts: GET, HEAD,
    // POST. HEAD is listed wherever GET is.
    const Case notAllowed[] = {
        {"PUT", "/saude", "GET, HEAD"},
        {"POST", "/saude", "GET, HEAD"},
        {"DELETE", "/login", "GET, HEAD, POST"},
        {"GET", "/logout", "POST"},
        {"POST", "/", "GET, HEAD"},
        {"PUT", "/relatorios", "GET, HEAD, POST"},
        {"GET", run + "/cancelar", "POST"},
        {"POST", run + "/arquivo", "GET, HEAD"},
    };
    for (const Case& c : notAllowed) {
        const Response r = server.request(c.method, c.path, QByteArray(), session);
        EXPECT_EQ(r.status, 405) << c.method.constData() << ' ' << c.path.constData();
        EXPECT_EQ(r.header("allow"), c.allow) << c.method.constData() << ' ' << c.path.constData();
    }
}

TEST(ServerHttp, AClientsValuesCannotForgeALogLine) {
    Server server;
    // The line feed would begin a second log line that looks like a real login, the carriage
    // return would let a terminal write over the line, and the escape sequence would clear the
    // screen.
    const QByteArray forged = "GHOST\npendrec-server: login of GERENTE from 10.0.0.1\r\x1b[2J";
    logIn(server, "usuario=" + forged.toPercentEncoding() + "&senha=x");
    // %0A is a line feed in the path, so a request line in the log could be split in the same way
    // as one with a user name.
    server.request("GET", "/relatorios/" + QByteArray(32, 'a') + "/%0Afake", QByteArray());
    // The log is read after the server has ended, when nothing more can be added to it.
    server.stop();
    const QList<QByteArray> lines = server.log().split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.startsWith("pendrec-server: ")) << line.constData();
        EXPECT_FALSE(line.contains('\r') || line.contains('\x1b')) << line.constData();
        EXPECT_FALSE(line.startsWith("pendrec-server: login of GERENTE")) << line.constData();
    }
    // The name is in the log in upper case, but the \n is a backslash and a small n. So the name
    // is made upper case first and escaped after that, and what was typed stays readable on one
    // line.
    EXPECT_TRUE(server.log().contains("GHOST\\nPENDREC-SERVER: LOGIN OF GERENTE"))
        << server.log().constData();
}

TEST(ServerHttp, MessagesOfTheHostsOwnReachTheClerkInPortuguese) {
    QTemporaryDir dir;
    Server server(fakeHostSettings(dir));
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    struct Case {
        const char* form;
        const char* message;
        const char* logged;
    };
    // For customer 16 the script exits with 75, which gives the message about a busy database; for
    // 17 it exits with 1, which gives the general message with the code in it. The third text is
    // part of what the script wrote in English and is looked for in the log.
    const Case cases[] = {
        {"formato=pdf&edtCliente=16",
         "O banco de dados está ocupado por outro programa; tente de novo em instantes.",
         "stayed locked"},
        {"formato=pdf&edtCliente=17",
         "O relatório não pôde ser gerado (código 1); o registro do servidor tem o motivo.",
         "disk full"},
    };
    for (const Case& c : cases) {
        QByteArray json;
        EXPECT_EQ(demo.waitEnded(demo.run(c.form), &json), "falhou");
        EXPECT_EQ(jsonField(json, "mensagem").toStdString(), c.message);
    }
    // The host's own words go to the server's log.
    server.stop();
    for (const Case& c : cases)
        EXPECT_TRUE(server.log().contains(c.logged)) << c.logged;
}

TEST(ServerHttp, PastItsShareAUsersOldestResultsGoFirst) {
    QTemporaryDir dir;
    // Room for two of the fake host's 40,000-byte files, not three.
    Server server(fakeHostSettings(dir) +
                  QStringList{QStringLiteral("PENDREC_SERVER_USER_RESULTS_KB=100")});
    Browser demo(server, "DEMO");
    Browser other(server, "GERENTE");
    ASSERT_TRUE(demo.loggedIn());
    ASSERT_TRUE(other.loggedIn());
    // This run is older than all of the other user's. If results were counted for all users
    // together, it would be the first to go, so its survival at the end shows that each user is
    // counted alone.
    const QByteArray others = other.run("formato=pdf&edtCliente=15");
    ASSERT_EQ(other.waitEnded(others), "pronto");
    QList<QByteArray> runs;
    // Each run is waited for before the next one starts, so the order of age is certain. Two files
    // make 80,000 bytes and fit into 100 KB; the third makes 120,000, and the oldest has to go.
    for (int i = 0; i < 3; ++i) {
        runs << demo.run("formato=pdf&edtCliente=15");
        ASSERT_EQ(demo.waitEnded(runs.last()), "pronto");
    }
    // The removed run is gone everywhere: its file, its own page and the user's list.
    EXPECT_EQ(demo.get(runs[0] + "/arquivo").status, 404);
    EXPECT_EQ(demo.get(runs[0], true).status, 404);
    EXPECT_FALSE(demo.get("/relatorios").body.contains(idOf(runs[0])));
    for (const QByteArray& kept : {runs[1], runs[2]})
        EXPECT_EQ(demo.get(kept + "/arquivo").body.size(), 40000) << kept.constData();
    // Another user's share is their own.
    EXPECT_EQ(other.get(others + "/arquivo").body.size(), 40000);
}

TEST(ServerHttp, TheRunPageAndItsJsonShowTheFiltersTheRunUsed) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // One date is sent in the ISO form and one in the Brazilian, and both must be shown in the
    // Brazilian form.
    const QByteArray run =
        demo.run(kBaseDateForm + "&chkVencimento=1&edtVencimentoInicial=2024-01-01"
                                 "&edtVencimentoFinal=31/01/2024&edtGrupo=5");
    ASSERT_FALSE(run.isEmpty());
    QByteArray json;
    // How the run ends does not matter: the filters must be in its JSON even if these find no
    // titles.
    demo.waitEnded(run, &json);
    QStringList used;
    // Joins each entry's label and value into one text, such as "Grupo Financeiro: 5", so that a
    // label with the wrong value does not pass.
    for (const QJsonValue& v :
         QJsonDocument::fromJson(json).object().value(QStringLiteral("filtros")).toArray())
        used << v.toObject().value(QStringLiteral("campo")).toString() + QStringLiteral(": ") +
                    v.toObject().value(QStringLiteral("valor")).toString();
    for (const char* expected :
         {"Formato: PDF", "Vencimento: sim", "Vencimento inicial: 01/01/2024",
          "Vencimento final: 31/01/2024", "Data Base: 15/03/2024", "Grupo Financeiro: 5",
          "Agrupamento: Data e Cliente"})
        EXPECT_TRUE(used.contains(QString::fromUtf8(expected)))
            << expected << " in " << json.constData();
    const QString page = QString::fromUtf8(demo.get(run).body);
    EXPECT_TRUE(page.contains(QStringLiteral("<dt>Vencimento inicial</dt><dd>01/01/2024</dd>")))
        << page.toStdString();
}

TEST(ServerHttp, AnotherUsersRunIsNotFoundWhateverItsId) {
    Server server;
    Browser owner(server, "GERENTE");
    Browser other(server, "DEMO");
    ASSERT_TRUE(owner.loggedIn());
    ASSERT_TRUE(other.loggedIn());
    const QByteArray run = owner.run(kBaseDateForm);
    ASSERT_EQ(owner.waitEnded(run), "pronto");
    // An id of the right shape that no run has, to compare with the run that exists but belongs to
    // someone else.
    const QByteArray never = "/relatorios/" + QByteArray(32, 'f');
    for (const QByteArray& path : {run, never}) {
        EXPECT_EQ(other.get(path).status, 404) << path.constData();
        EXPECT_EQ(other.get(path, true).status, 404);
        EXPECT_EQ(other.get(path + "/arquivo").status, 404);
        EXPECT_EQ(other.post(path + "/cancelar", QByteArray()).status, 404);
    }
    // The same status would not be enough: any difference between the two pages would tell the
    // other user that the run exists.
    EXPECT_EQ(other.get(run).body, other.get(never).body);
    EXPECT_FALSE(other.get("/relatorios").body.contains(idOf(run)));
    // The counterpart: the owner still sees the run and gets its file, so the 404s above are not
    // due to a run that is gone.
    EXPECT_TRUE(owner.get("/relatorios").body.contains(idOf(run)));
    EXPECT_EQ(owner.get(run + "/arquivo").status, 200);
}

TEST(ServerHttp, ACrashedRunFailsAloneAndACancelledOneLeavesNoFile) {
    QTemporaryDir dir;
    // With two workers the crashing run and the good one can be under way at the same time, which
    // is where one could harm the other.
    Server server(fakeHostSettings(dir) + QStringList{QStringLiteral("PENDREC_SERVER_WORKERS=2")});
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    const QByteArray crash = demo.run("formato=pdf&edtCliente=13");
    const QByteArray good = demo.run(kBaseDateForm);
    QByteArray json;
    EXPECT_EQ(demo.waitEnded(crash, &json), "falhou");
    EXPECT_TRUE(jsonField(json, "mensagem").contains(QStringLiteral("anormal")))
        << json.constData();
    EXPECT_EQ(demo.waitEnded(good), "pronto");
    EXPECT_EQ(server.request("GET", "/saude").status, 200);

    const QByteArray hung = demo.run("formato=pdf&edtCliente=14");
    ASSERT_FALSE(hung.isEmpty());
    waitForFile(dir.filePath(QString::fromLatin1(idOf(hung)) + QStringLiteral(".pdf")));
    // The hang must be real before the cancel is tested: a script that ended early would make the
    // later check for a dead process pass without reason.
    ASSERT_TRUE(alive(dir, hung));
    EXPECT_EQ(demo.get(hung, true).status, 200);
    EXPECT_EQ(jsonField(demo.get(hung, true).body, "estado"), QStringLiteral("executando"));
    EXPECT_EQ(demo.post(hung + "/cancelar", QByteArray()).status, 303);
    EXPECT_EQ(demo.waitEnded(hung, &json), "cancelado");
    EXPECT_EQ(jsonField(json, "mensagem"), QStringLiteral("Execução cancelada pelo usuário."));
    EXPECT_TRUE(demo.get(hung).body.contains("<dd id=\"estado\">Cancelado</dd>"));
    // There is no waiting here, so the server may report "cancelado" only after the process has
    // ended and has been reaped.
    EXPECT_FALSE(alive(dir, hung));
    // Of the cancelled run just the .json record may stay, since the pages above are still shown
    // from the run. The part file that the script left must be gone.
    for (const QString& name : filesIn(server.resultFolder()))
        EXPECT_FALSE(name.contains(QString::fromLatin1(idOf(hung))) &&
                     !name.endsWith(QLatin1String(".json")))
            << name.toStdString();
}

TEST(ServerHttp, ARunsProcessHoldsNoPasswordInItsEnvironmentAndStillLogsIn) {
    QTemporaryDir dir;
    // Even a server started with the setting in its own environment hands it on through a pipe.
    Server server(fakeHostSettings(dir) +
                  QStringList{QStringLiteral("PENDREC_SERVER_WORKERS=2"),
                              QStringLiteral("KOVRA_DEMO_PASSWORD=") + QLatin1String(kPassword)});
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // A hanging run keeps its process long enough for its environment to be read.
    const QByteArray hung = demo.run("formato=pdf&edtCliente=14");
    ASSERT_FALSE(hung.isEmpty());
    const QString pidFile = dir.filePath(QString::fromLatin1(idOf(hung)) + QStringLiteral(".pdf"));
    waitForFile(pidFile);
    ASSERT_TRUE(alive(dir, hung));
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    // Linux shows here the environment the process was started with. The script has replaced
    // itself with sleep, which got the variables the script had, so this is also what the real
    // host would see.
    QFile environ(
        QStringLiteral("/proc/%1/environ").arg(QString::fromLatin1(pid.readAll().trimmed())));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    const QByteArray variables = environ.readAll();
    EXPECT_TRUE(variables.contains("KOVRA_DEMO_USER=DEMO")); // the file is the run's own
    EXPECT_FALSE(variables.contains(kPassword));
    EXPECT_FALSE(variables.contains("KOVRA_DEMO_PASSWORD"));
    EXPECT_EQ(demo.post(hung + "/cancelar", QByteArray()).status, 303);

    // Customer 14 is not in this form, so the script hands over to the real host. That it ends as
    // "pronto" shows that the password reached it although it is not in the environment.
    const QByteArray good = demo.run(kBaseDateForm);
    QByteArray json;
    EXPECT_EQ(demo.waitEnded(good, &json), "pronto") << json.constData();
}

TEST(ServerHttp, PastTheQueueTheServerAnswers503WithRetryAfter) {
    QTemporaryDir dir;
    // One worker and one place in the queue: the first run takes the worker and hangs, the second
    // takes the place, and the third finds none.
    Server server(fakeHostSettings(dir) + QStringList{QStringLiteral("PENDREC_SERVER_WORKERS=1"),
                                                      QStringLiteral("PENDREC_SERVER_QUEUE=1")});
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    const QByteArray running = demo.run("formato=pdf&edtCliente=14");
    const QByteArray waiting = demo.run("formato=pdf&edtCliente=14");
    ASSERT_FALSE(running.isEmpty());
    ASSERT_FALSE(waiting.isEmpty());
    Response refused;
    EXPECT_TRUE(demo.run("formato=pdf&edtCliente=14", &refused).isEmpty());
    EXPECT_EQ(refused.status, 503);
    EXPECT_GT(refused.header("retry-after").toInt(), 0);
    EXPECT_EQ(jsonField(demo.get(waiting, true).body, "estado"), QStringLiteral("fila"));
    // The waiting run is cancelled first. The other way round, the free worker could take it and
    // start it before its own cancel came.
    demo.post(waiting + "/cancelar", QByteArray());
    demo.post(running + "/cancelar", QByteArray());
    EXPECT_EQ(demo.waitEnded(running), "cancelado");
    // Read once, without waiting: a run that has not started has no process to end, so its cancel
    // takes effect at once.
    EXPECT_EQ(jsonField(demo.get(waiting, true).body, "estado"), QStringLiteral("cancelado"));
}

TEST(ServerHttp, ARestartedServerMarksTheRunFailedAndLeavesNoPartialFile) {
    QTemporaryDir dir;
    // Both servers get this folder, so the second finds what the first left. It lies in the
    // temporary folder and outlives the first server.
    const QString results = dir.filePath(QStringLiteral("results"));
    QByteArray hung;
    {
        // The inner block destroys the first server and its browser before the second starts on
        // the same folder.
        Server first(fakeHostSettings(dir), results);
        Browser demo(first, "DEMO");
        ASSERT_TRUE(demo.loggedIn());
        hung = demo.run("formato=pdf&edtCliente=14");
        ASSERT_FALSE(hung.isEmpty());
        waitForFile(dir.filePath(QString::fromLatin1(idOf(hung)) + QStringLiteral(".pdf")));
        ASSERT_TRUE(alive(dir, hung));
        // Ends the server without a chance to clean up or to mark the run, as a power cut or a
        // kill by the system would.
        first.killHard();
    }
    // The killed server's child dies with it, and writes nothing more.
    QFile pidFile(dir.filePath(QString::fromLatin1(idOf(hung)) + QStringLiteral(".pdf")));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(pidFile.readAll().trimmed().toInt());
    // The child's death follows the server's with some delay, so it gets up to five seconds.
    for (int i = 0; i < 100 && alive(dir, hung); ++i)
        QThread::msleep(50);
    EXPECT_FALSE(alive(dir, hung)) << "the run's child outlived the killed server";
    ::kill(child, SIGKILL);
    // The part file must still be there at this point; otherwise the check at the end would not
    // show that the second server removed it.
    EXPECT_TRUE(filesIn(results).join(' ').contains(QStringLiteral(".part-test-")));

    // This server has no fake host settings: it is to settle the old run from its record and not
    // to start it again.
    Server second({}, results);
    Browser demo(second, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    QByteArray json;
    EXPECT_EQ(demo.waitEnded(hung, &json), "falhou");
    EXPECT_TRUE(jsonField(json, "mensagem").contains(QStringLiteral("reiniciado")))
        << json.constData();
    // The run's record is kept, so the user can still learn what happened to it; everything else
    // of the run is gone.
    EXPECT_EQ(filesIn(results), QStringList{QString::fromLatin1(idOf(hung)) + ".json"});
}

TEST(ServerHttp, TheResultFolderIsPrivateAndOldResultsAreRemoved) {
    QTemporaryDir dir;
    const QString results = dir.filePath(QStringLiteral("results"));
    ASSERT_TRUE(QDir().mkpath(results));
    ::chmod(QFile::encodeName(results).constData(), 0755);
    // An id of the shape the server uses, 32 lower-case hex digits. Its record below says that the
    // run ended in 2020, far beyond the 60 minutes for which this server keeps results.
    const QString old = QStringLiteral("0123456789abcdef0123456789abcdef");
    QFile record(results + QLatin1Char('/') + old + QStringLiteral(".json"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(R"({"id":"0123456789abcdef0123456789abcdef","usuario":"DEMO","formato":"pdf",)"
                 R"("estado":"pronto","criado":"2020-01-01T00:00:00.000Z",)"
                 R"("terminado":"2020-01-01T00:01:00.000Z"})");
    record.close();
    // ASSERT_ macros return from the function they stand in and need it to return nothing. A
    // failure here therefore leaves the lambda and not the test. The file is closed, and so
    // written, when f goes out of scope.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(results + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(old + QStringLiteral(".pdf"), "%PDF old");
    // A part file of a run no record knows: the server's own leftover.
    write(QStringLiteral("fedcba9876543210fedcba9876543210.pdf.part-host-1-1"), "%PDF part");
    // Files the server never writes, whatever they look like, are not its business.
    const QStringList foreign = {QStringLiteral("notes.txt"), QStringLiteral("report.pdf"),
                                 QStringLiteral("x.json"), QStringLiteral(".hidden"),
                                 old.toUpper() + QStringLiteral(".pdf")};
    // Each file holds its own name, so the reading below can tell an untouched file from one
    // written again. The last name is the old id in upper case, which the server must not take for
    // one of its own.
    for (const QString& name : foreign)
        write(name, name.toUtf8());

    Server server({QStringLiteral("PENDREC_SERVER_KEEP_MINUTES=60")}, results);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(results).constData(), &st), 0);
    // The mask drops the bits for the kind of file. The folder was opened to others before the
    // start, so 0700 can come from the server alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    QStringList left = foreign;
    left.sort();
    // Read right after the start, without waiting: the old record, its PDF and the part file must
    // be gone by the time the server is up, and nothing else.
    EXPECT_EQ(filesIn(results), left);
    for (const QString& name : foreign) {
        QFile f(results + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), name.toUtf8());
    }
    Browser demo(server, "DEMO");
    EXPECT_EQ(demo.get("/relatorios/" + old.toLatin1(), true).status, 404);
}

TEST(ServerHttp, ASecondServerOnTheSameResultFolderRefusesToStartAndLeavesTheFirstsRunsAlone) {
    QTemporaryDir dir;
    const QString results = dir.filePath(QStringLiteral("results"));
    Server first(fakeHostSettings(dir), results);
    Browser demo(first, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // A run in progress has a part file, which is just what a starting server removes as a
    // leftover. It would be lost if the second server cleaned up before it looked for the lock.
    const QByteArray hung = demo.run("formato=pdf&edtCliente=14");
    ASSERT_FALSE(hung.isEmpty());
    waitForFile(dir.filePath(QString::fromLatin1(idOf(hung)) + QStringLiteral(".pdf")));
    ASSERT_TRUE(alive(dir, hung));
    const QStringList before = filesIn(results);
    ASSERT_TRUE(before.join(' ').contains(QStringLiteral(".part-test-")));

    QByteArray log;
    // The second server is run until it ends by itself, and exit code 2 is the refusal to start.
    EXPECT_EQ(runServerToEnd({QStringLiteral("--db"), demoDb(), QStringLiteral("--listen"),
                              QStringLiteral("127.0.0.1:0")},
                             {QStringLiteral("PENDREC_SERVER_RESULTS=") + results}, &log),
              2);
    EXPECT_TRUE(log.contains("is in use by another pendrec-server")) << log.constData();
    EXPECT_FALSE(log.contains("listening")) << log.constData();
    // The listing includes the part file of the run in progress, so the second server touched
    // nothing before it gave up.
    EXPECT_EQ(filesIn(results), before);
    EXPECT_EQ(jsonField(demo.get(hung, true).body, "estado"), QStringLiteral("executando"));
    demo.post(hung + "/cancelar", QByteArray());
    EXPECT_EQ(demo.waitEnded(hung), "cancelado");
}

TEST(ServerHttp, TheDefaultResultFolderIsPerUserAndPerDatabase) {
    QTemporaryDir tmp;
    const QString other = tmp.filePath(QStringLiteral("other.db"));
    // A copy has the same content under another path. The two servers must still get two folders,
    // so the folder goes by the database's place and not by what is in it.
    ASSERT_TRUE(QFile::copy(demoDb(), other));
    const QStringList defaults = {QStringLiteral("TMPDIR=") + tmp.path(),
                                  QStringLiteral("PENDREC_SERVER_RESULTS=")};
    Server demo(defaults);
    Server second(defaults + QStringList{QStringLiteral("PENDREC_SERVER_DB=") + other});
    ASSERT_GT(demo.port(), 0);
    ASSERT_GT(second.port(), 0);
    // The folder name holds the number of the system user, which keeps the folders of two users
    // apart in a shared temporary folder.
    const QStringList folders =
        QDir(tmp.path())
            .entryList({QStringLiteral("pendrec-server-%1-*").arg(::getuid())}, QDir::Dirs);
    EXPECT_EQ(folders.size(), 2) << folders.join(' ').toStdString();
    // The same database is the same folder.
    QByteArray log;
    // A third server on the first one's database chooses the same folder, finds it locked and
    // refuses to start, while the second, on the copy, could run beside the first.
    EXPECT_EQ(runServerToEnd({QStringLiteral("--db"), demoDb(), QStringLiteral("--listen"),
                              QStringLiteral("127.0.0.1:0")},
                             defaults, &log),
              2);
    EXPECT_TRUE(log.contains(tmp.path().toUtf8())) << log.constData();
}

TEST(ServerHttp, ALocaleTheSystemLacksIsRefusedAtStart) {
    QByteArray log;
    // The refusal comes at the start and names the setting, so a wrong locale does not first show
    // as wrongly written amounts in a report.
    EXPECT_EQ(runServerToEnd({QStringLiteral("--db"), demoDb(), QStringLiteral("--listen"),
                              QStringLiteral("127.0.0.1:0")},
                             {QStringLiteral("PENDREC_SERVER_LOCALE=xx_YY.UTF-8")}, &log),
              2);
    EXPECT_TRUE(log.contains("PENDREC_SERVER_LOCALE: the locale xx_YY.UTF-8 is not installed"))
        << log.constData();
}

TEST(ServerHttp, EveryAnswerCarriesTheSecurityHeadersAndPagesHaveNoInlineCode) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    const QByteArray run = demo.run(kBaseDateForm);
    ASSERT_EQ(demo.waitEnded(run), "pronto");
    // One answer of each kind: pages with and without a session, a refused login, a redirect, a
    // file, a 404, a 403 for a missing token and a JSON answer. Headers set just for normal pages
    // would be missing from some of them.
    const Response answers[] = {
        server.request("GET", "/login"),
        logIn(server, "usuario=X&senha=Y"),
        server.request("GET", "/"),
        demo.get("/"),
        demo.get("/relatorios"),
        demo.get(run),
        demo.get(run + "/arquivo"),
        demo.get("/relatorios/" + QByteArray(32, '0')),
        demo.post("/relatorios", kBaseDateForm, false),
        demo.get("/busca?campo=edtCliente&texto=a", true),
    };
    // The script file itself: a script by its type, never sniffed as something else.
    const Response script = demo.get("/busca.js");
    EXPECT_TRUE(script.header("content-type").startsWith("text/javascript"));
    EXPECT_EQ(script.header("x-content-type-options"), "nosniff");
    for (const Response& r : answers) {
        const QByteArray csp = r.header("content-security-policy");
        EXPECT_TRUE(csp.contains("frame-ancestors 'none'")) << r.status;
        EXPECT_TRUE(csp.contains("script-src 'self'")) << r.status;
        EXPECT_FALSE(csp.contains("unsafe-inline")) << r.status;
        EXPECT_EQ(r.header("x-content-type-options"), "nosniff") << r.status;
        EXPECT_TRUE(r.header("cache-control").contains("no-store")) << r.status;
        // The page checks are for HTML alone; the bytes of a PDF could hold these texts by chance.
        if (r.header("content-type").startsWith("text/html")) {
            // Scripts only from files of this server, never written into the page.
            const QString page = QString::fromUtf8(r.body);
            // The first count takes every script tag and the second the one allowed form. They
            // differ as soon as any script is inline, comes from elsewhere or is written in
            // another way; a page without scripts gives 0 and 0.
            EXPECT_EQ(page.count(QStringLiteral("<script")),
                      page.count(QStringLiteral("<script src=\"/busca.js\" defer></script>")))
                << r.status;
            EXPECT_FALSE(r.body.contains("style=")) << r.status;
            // This looks through the text as well as the tags, so a page with a lower-case word
            // that begins with "on", such as "onde", fails here too.
            EXPECT_FALSE(r.body.contains(" on")) << r.status; // no onclick= and the like
        }
    }
}

TEST(ServerHttp, NoPasswordReachesTheLogOrTheResultFolder) {
    Server server;
    // A text of its own kind, so that finding it in the log cannot be chance.
    const QByteArray wrong = "wrong-password-that-must-not-show";
    logIn(server, "usuario=DEMO&senha=" + wrong);
    logIn(server, "usuario=GHOST&senha=" + wrong);
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // From here on each path that could log something is taken: a good run, a run that fails, a
    // post without its token and a logout.
    demo.waitEnded(demo.run(kBaseDateForm));
    demo.waitEnded(demo.run("formato=pdf&edtGrupo=999"));
    demo.post("/relatorios", "formato=pdf", false);
    demo.post("/logout", QByteArray());
    server.stop();
    const QByteArray log = server.log();
    // The log is read: it names the logins and the runs.
    EXPECT_TRUE(log.contains("login of DEMO")) << log.constData();
    EXPECT_TRUE(log.contains("login refused for GHOST")) << log.constData();
    EXPECT_TRUE(log.contains("written")) << log.constData();
    // The mistyped password is looked for as well, since it is often close to the right one or is
    // the right one of another account.
    for (const QByteArray& secret : {QByteArray(kPassword), wrong, QByteArray(kRole)})
        EXPECT_FALSE(log.contains(secret)) << secret.constData();
    // The server has ended, so the records and reports are read as it left them.
    for (const QString& name : filesIn(server.resultFolder())) {
        QFile f(server.resultFolder() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(kPassword)) << name.toStdString();
    }
}

// Takes the "codigo" of each entry in "itens". A code sent as a JSON number would come out empty
// here, so the codes must be strings. Sorting leaves the order of the answer out of the
// comparison.
QStringList codesOf(const Response& r) {
    QStringList out;
    for (const QJsonValue& v :
         QJsonDocument::fromJson(r.body).object().value(QStringLiteral("itens")).toArray())
        out << v.toObject().value(QStringLiteral("codigo")).toString();
    out.sort();
    return out;
}

// Takes a copy because QStringList sorts in place. Codes are sorted as text on both sides, "10"
// before "9", which is enough to compare two lists.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

TEST(ServerHttp, TypeAheadRunsThePickersQueriesAsTheLoggedInUser) {
    Server server;
    Browser demo(server, "DEMO");
    Browser clerk(server, "VENDEDOR_SUL");
    ASSERT_TRUE(demo.loggedIn());
    ASSERT_TRUE(clerk.loggedIn());
    const Response customers = demo.get("/busca?campo=edtCliente&texto=oliveira", true);
    EXPECT_EQ(customers.status, 200);
    // The expected codes are read straight from the database. SQLite's LIKE ignores the case of
    // ASCII letters, and the search sends "oliveira" in lower case, so both must find the same
    // customers.
    const QStringList expected = sorted(sqlColumn(QStringLiteral(
        "SELECT CODIGO_CLIENTE FROM \"KOVRA_FIN.CLIENTE\" WHERE RAZAO_SOCIAL LIKE '%Oliveira%'")));
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(codesOf(customers), expected);
    // The regions picker of a restricted login lists only that login's regions.
    EXPECT_EQ(codesOf(demo.get("/busca?campo=NumEdit1&texto=", true)),
              sorted(sqlColumn(QStringLiteral(
                  "SELECT SEQUENCIAL_REGIAO_VENDA FROM \"KOVRA_FIN.REGIAO_VENDA\""))));
    const QStringList clerks = sorted(
        sqlColumn(QStringLiteral("SELECT SEQUENCIAL_REGIAO_VENDA FROM \"KOVRA_FIN.REGIAO_USUARIO\" "
                                 "WHERE USUARIO = 'VENDEDOR_SUL'")));
    EXPECT_EQ(codesOf(clerk.get("/busca?campo=NumEdit1&texto=", true)), clerks);
    // The clerk must see fewer regions than the manager; if both had all of them, the comparison
    // above would not show any restriction.
    EXPECT_LT(clerks.size(), codesOf(demo.get("/busca?campo=NumEdit1&texto=", true)).size());
}

TEST(ServerHttp, TypeAheadTakesTheTextOnlyAsAValue) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // Quotes and comments find no description holding them, and change no statement.
    for (const QByteArray& text : {QByteArray("%27%20OR%20%271%27%3D%271"),
                                   QByteArray("%27)%20X%20UNION%20SELECT%201%2C2%20--")}) {
        // The texts decode to ' OR '1'='1 and to ') X UNION SELECT 1,2 --. Put into a statement as
        // they are, they would list customers or cause an error; a 200 with an empty list shows
        // that they were searched for as plain text.
        const Response r = demo.get("/busca?campo=edtCliente&texto=" + text, true);
        EXPECT_EQ(r.status, 200) << text.constData();
        EXPECT_TRUE(codesOf(r).isEmpty()) << r.body.constData();
    }
    struct Case {
        QByteArray query;
        int status;
    };
    // A field of the form that has no search, a table's name in place of a field, a text of 41
    // letters and a text with a control character. Each must be refused with an explanation in
    // "erro".
    const Case refused[] = {
        {"campo=cbxEmpresa&texto=a", 400},
        {"campo=KOVRA_FIN.CLIENTE&texto=a", 400},
        {"campo=edtCliente&texto=" + QByteArray(41, 'a'), 400},
        {"campo=edtCliente&texto=a%01b", 400},
    };
    for (const Case& c : refused) {
        const Response r = demo.get("/busca?" + c.query, true);
        EXPECT_EQ(r.status, c.status) << c.query.constData();
        EXPECT_FALSE(jsonField(r.body, "erro").isEmpty()) << c.query.constData();
    }
    // A search without a session gets 401, so the customers' names are not open to a visitor who
    // has not logged in.
    EXPECT_EQ(server
                  .request("GET", "/busca?campo=edtCliente&texto=a", QByteArray(),
                           {qMakePair(QByteArray("Accept"), QByteArray("application/json"))})
                  .status,
              401);
}

TEST(ServerHttp, ASlowTypeAheadSearchHoldsUpNoOtherRequest) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // A writer holding the database in exclusive mode keeps every reader waiting: the search
    // below waits for it (up to the busy time-out) until the lock is given back.
    sqlite3* lock = nullptr;
    ASSERT_EQ(sqlite3_open(demoDb().toUtf8().constData(), &lock), SQLITE_OK);
    // An ASSERT that fails leaves the test at once, and this still gives the database back. The
    // pointer is captured by reference, so the guard sees its latest value; sqlite3_close() does
    // nothing with a null pointer.
    const auto release = qScopeGuard([&] { sqlite3_close(lock); });
    // The table is made to force a real write and is not committed, so the ROLLBACK below leaves
    // the demo database as it was.
    ASSERT_EQ(
        sqlite3_exec(lock,
                     "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                     "CREATE TABLE held_for_the_test(x); INSERT INTO held_for_the_test VALUES(1)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    // A bare socket, because the search must stay unanswered while the test goes on;
    // server.request() gives back a finished answer.
    QTcpSocket search;
    search.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
    ASSERT_TRUE(search.waitForConnected(5000));
    search.write("GET /busca?campo=edtCliente&texto=a HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Accept: application/json\r\nCookie: pendrec_sessao=" +
                 demo.cookie() + "\r\n\r\n");
    ASSERT_TRUE(search.waitForBytesWritten(5000));
    // Gives the search time to reach the locked database before the other request is sent.
    QThread::msleep(300);

    QElapsedTimer clock;
    clock.start();
    const Response other = server.request("GET", "/estilo.css");
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(other.status, 200);
    EXPECT_LT(ms, 1000) << "another request waited for the search";

    sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
    // In exclusive locking mode SQLite keeps the lock after the transaction has ended, so closing
    // the connection is what lets the search go on.
    sqlite3_close(lock);
    // Keeps the guard above from closing the same connection a second time.
    lock = nullptr;
    QByteArray answer;
    // The answer can come in several pieces, so reading goes on until the list is there or nothing
    // has come for ten seconds.
    while (!answer.contains("\"itens\"") && search.waitForReadyRead(10000))
        answer += search.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.constData();
    EXPECT_TRUE(answer.contains("\"itens\"")) << answer.constData();
}

// The option values of the form's list `name`, in page order.
QStringList optionsOf(const QByteArray& page, const char* name) {
    const QString html = QString::fromUtf8(page);
    // The closing quote belongs to the search: without it, "cbxEmpresa" would also match the list
    // "cbxEmpresaLocal".
    const qsizetype from =
        html.indexOf(QStringLiteral("<select id=\"%1\"").arg(QLatin1String(name)));
    // A missing list comes back as a single entry that says so, and the caller's comparison then
    // fails with the reason in its output.
    if (from < 0)
        return {QStringLiteral("no list %1").arg(QLatin1String(name))};
    // Cut at the end of this list, so the options of the lists after it are not counted.
    const QString list = html.mid(from, html.indexOf(QStringLiteral("</select>"), from) - from);
    QStringList out;
    static const QRegularExpression option(QStringLiteral("<option value=\"([^\"]*)\""));
    for (const QRegularExpressionMatch& m : option.globalMatch(list))
        out << m.captured(1);
    return out;
}

TEST(ServerHttp, TheCompanyFieldsListTheUsersCompaniesAndRefuseAnyOther) {
    Server server;
    Browser demo(server, "DEMO");
    ASSERT_TRUE(demo.loggedIn());
    // The companies the form may offer: 0, and those that are both in the company table and
    // permitted.
    const QStringList permitted = sorted(sqlColumn(QStringLiteral(
        "SELECT 0 UNION ALL SELECT CODIGO_EMPRESA FROM \"KOVRA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA "
        "IN (SELECT CODIGO_EMPRESA FROM \"KOVRA.EMPRESAS_PERMITIDAS\")")));
    ASSERT_GT(permitted.size(), 1);
    const Response page = demo.get("/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(sorted(optionsOf(page.body, "cbxEmpresaLocal")), permitted);
    // "Empresa" may also stay on the current company, as the window opens.
    EXPECT_EQ(sorted(optionsOf(page.body, "cbxEmpresa")), sorted(permitted + QStringList{""}));

    // One more than the highest code, so no company has it, whatever the demo database holds.
    const QString outside =
        QString::number(sqlColumn(QStringLiteral("SELECT MAX(CODIGO_EMPRESA) + 1 FROM "
                                                 "\"KOVRA_FIS.EMPRESA\""))
                            .value(0)
                            .toLongLong());
    struct Case {
        QByteArray form;
        QString message;
    };
    // The third case is an empty choice: "Empresa" has an empty option in its list, but "Empresa
    // Local" has none, so it is refused like an unknown company.
    const Case refused[] = {
        {"formato=pdf&cbxEmpresa=" + outside.toLatin1(),
         QStringLiteral("Empresa inválida em \"Empresa\": escolha uma das empresas da lista.")},
        {"formato=pdf&cbxEmpresaLocal=" + outside.toLatin1(),
         QStringLiteral(
             "Empresa inválida em \"Empresa Local\": escolha uma das empresas da lista.")},
        {"formato=pdf&cbxEmpresaLocal=",
         QStringLiteral(
             "Empresa inválida em \"Empresa Local\": escolha uma das empresas da lista.")},
    };
    for (const Case& c : refused) {
        const Response api = demo.post("/relatorios", c.form, true, true);
        EXPECT_EQ(api.status, 400) << c.form.constData();
        EXPECT_EQ(jsonField(api.body, "erro"), c.message) << c.form.constData();
        const Response html = demo.post("/relatorios", c.form);
        EXPECT_EQ(html.status, 400);
        // The message holds quotation marks, which the page writes as entities, so the text looked
        // for is escaped in the same way.
        EXPECT_TRUE(QString::fromUtf8(html.body).contains(c.message.toHtmlEscaped()));
        // The user must get the server's own Portuguese message and not this English one about an
        // item that the list lacks.
        EXPECT_FALSE(html.body.contains("has no item")) << c.form.constData();
    }
    EXPECT_TRUE(filesIn(server.resultFolder()).isEmpty());
    const Response runs = demo.get("/relatorios", true);
    // The form was refused before a run was made of it, so the user's list of runs stays empty,
    // just as the result folder does.
    EXPECT_TRUE(QJsonDocument::fromJson(runs.body)
                    .object()
                    .value(QStringLiteral("relatorios"))
                    .toArray()
                    .isEmpty())
        << runs.body.constData();

    // A company of the list reaches the window's box and the run (which may find no titles of
    // that company).
    const QByteArray path =
        demo.run(kBaseDateForm + "&cbxEmpresaLocal=0&cbxEmpresa=" + permitted.last().toLatin1());
    ASSERT_FALSE(path.isEmpty());
    QByteArray json;
    // Both ends are accepted. What matters is that the company was taken; any message other than
    // the one about missing data fails the test.
    const QByteArray state = demo.waitEnded(path, &json);
    EXPECT_TRUE(state == "pronto" || jsonField(json, "mensagem") ==
                                         QStringLiteral("ATENÇÃO: Não há dados a serem impressos."))
        << json.constData();
}

} // namespace

#include "DemoDatabase.h"
#include "QStringPrinter.h"

#include "data/TDataModule_Library.h"
#include "erp/sqlite/KovraErp.h"
#include "platform/db/Query.h"
#include "platform/forms/LanguageDispatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pendrec::data;

namespace {

class SessionParameters : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("DELETE FROM \"KOVRA.KOVRA_SESSION\"");
        module.Database1.attach(db.handle());
    }
    void row(const QString& name, const QString& value, double order) {
        db.exec("INSERT INTO \"KOVRA.KOVRA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)",
                {name, value, order});
    }
    int rows(const char* where) {
        return db
            .value(QStringLiteral("SELECT COUNT(*) FROM \"KOVRA.KOVRA_SESSION\" WHERE %1")
                       .arg(QString::fromLatin1(where))
                       .toUtf8()
                       .constData())
            .toInt();
    }

    DemoDatabase db;
    TDataModule_Library module;
};

TEST_F(SessionParameters, ReadInOrderAndConsumed) {
    row(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("12"), 2);
    row(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    row(QStringLiteral("*BDE*X*BDE*Y"), QStringLiteral("v"), 3);
    row(QStringLiteral("OTHER"), QStringLiteral("kept"), 0);
    EXPECT_EQ(module.LeParametrosSessao(),
              QStringLiteral("LANGUAGE=3\r\nDEFAULT COMPANY=12\r\nXY=v\r\n"));
    EXPECT_EQ(rows("substr(NAME, 1, 5) = '*BDE*'"), 0);
    EXPECT_EQ(rows("NAME = 'OTHER'"), 1);
}

TEST_F(SessionParameters, LowerCasePrefixIsNeitherReadNorDeleted) {
    row(QStringLiteral("*bde*LANGUAGE"), QStringLiteral("2"), 1);
    row(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 2);
    EXPECT_EQ(module.LeParametrosSessao(), QStringLiteral("LANGUAGE=3\r\n"));
    EXPECT_EQ(rows("NAME = '*bde*LANGUAGE'"), 1);
    EXPECT_EQ(rows("substr(NAME, 1, 5) = '*BDE*'"), 0);
}

TEST_F(SessionParameters, NoRowsGiveEmptyText) {
    EXPECT_EQ(module.LeParametrosSessao(), QString());
}

TEST_F(SessionParameters, AsteriskIsNotAWildcard) {
    row(QStringLiteral("xBDExLANGUAGE"), QStringLiteral("2"), 1);
    EXPECT_EQ(module.LeParametrosSessao(), QString());
    EXPECT_EQ(rows("NAME = 'xBDExLANGUAGE'"), 1);
}

TEST(DataModule, BuiltInParametersComeFromTheDeployment) {
    qputenv("PENDREC_DB_SERVER", "/srv/erp.db");
    qputenv("PENDREC_DB_USER", "SOMEONE");
    qputenv("PENDREC_DB_PASSWORD", "s3cret");
    const QStringList params = TDataModule_Library::builtInParams();
    EXPECT_EQ(params.size(), 21);
    EXPECT_EQ(params.first(), QStringLiteral("SERVER NAME=/srv/erp.db"));
    EXPECT_TRUE(params.contains(QStringLiteral("USER NAME=SOMEONE")));
    EXPECT_TRUE(params.contains(QStringLiteral("PASSWORD=s3cret")));
    EXPECT_TRUE(params.contains(QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT")));
    EXPECT_EQ(params.last(), QStringLiteral("DEFAULT COMPANY=1"));

    TDataModule_Library module;
    EXPECT_TRUE(module.connectionParams().contains(QStringLiteral("PASSWORD=***")));
    EXPECT_FALSE(
        module.connectionParams().join(QLatin1Char('\n')).contains(QStringLiteral("s3cret")));

    // A server URI's own password is masked as well.
    qputenv("PENDREC_DB_SERVER", "postgresql://erp:uR1secret@db.example/kovra?sslmode=require");
    TDataModule_Library server;
    EXPECT_TRUE(server.connectionParams().contains(
        QStringLiteral("SERVER NAME=postgresql://erp:***@db.example/kovra?sslmode=require")));
    qunsetenv("PENDREC_DB_SERVER");
    qunsetenv("PENDREC_DB_USER");
    qunsetenv("PENDREC_DB_PASSWORD");
}

TEST(DataModule, DeploymentSettingsFileUnderTheEnvironment) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pendrec.ini"));
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Text));
    ini.write("PENDREC_DB_USER=FROMFILE\nPENDREC_DB_SERVER=/from/file.db\n");
    ini.close();
    qputenv("PENDREC_SETTINGS", file.toUtf8());
    qputenv("PENDREC_DB_SERVER", "/from/env.db");
    const QStringList params = TDataModule_Library::builtInParams();
    EXPECT_TRUE(params.contains(QStringLiteral("USER NAME=FROMFILE")));
    EXPECT_TRUE(params.contains(QStringLiteral("SERVER NAME=/from/env.db")));
    EXPECT_TRUE(params.contains(QStringLiteral("PASSWORD=")));
    qunsetenv("PENDREC_SETTINGS");
    qunsetenv("PENDREC_DB_SERVER");
}

// A connection of its own runs the connection steps: role, national settings, company.
class OwnConnection : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("PENDREC_DB_SERVER", DemoDatabase::path().toUtf8());
        qputenv("PENDREC_DB_USER", DemoDatabase::kUser);
        qputenv("PENDREC_DB_PASSWORD", DemoDatabase::kPassword);
        qputenv("KOVRA_ROLE_PASSWORD", DemoDatabase::kRolePassword);
        qputenv("PENDREC_ERP_EXTENSION", KOVRA_ERP_EXTENSION);
    }
    void TearDown() override {
        for (const char* name : {"PENDREC_DB_SERVER", "PENDREC_DB_USER", "PENDREC_DB_PASSWORD",
                                 "KOVRA_ROLE_PASSWORD", "PENDREC_ERP_EXTENSION"})
            qunsetenv(name);
    }
    static QVariant state(const char* what) {
        pendrec::db::Query q(QStringLiteral("data_base"));
        q.setSql(QStringLiteral("SELECT \"SYS.SESSION_STATE\"('%1') S FROM DUAL")
                     .arg(QString::fromLatin1(what)));
        q.open();
        const pendrec::Variant v = q.field(0).value();
        return v.isNullOrEmpty() ? QVariant() : QVariant(v.toString());
    }
};

TEST_F(OwnConnection, RunsRoleNationalSettingsAndDefaultCompany) {
    TDataModule_Library module;
    EXPECT_EQ(state("ROLE").toString(), QStringLiteral("KOVRA_USER"));
    EXPECT_EQ(state("NLS").toString(), QStringLiteral("1"));
    EXPECT_EQ(state("EMPRESA").toDouble(), 1.0);
}

TEST_F(OwnConnection, DefaultCompanyFromTheListOrOne) {
    for (const auto& [value, expected] : std::vector<std::pair<QString, double>>{
             {QStringLiteral("12"), 12}, {QStringLiteral("doze"), 1}, {QString(), 1}}) {
        TDataModule_Library module;
        QStringList& params = module.Database1.params();
        params.removeIf([](const QString& l) { return l.startsWith(QLatin1String("DEFAULT")); });
        if (!value.isNull())
            params << QStringLiteral("DEFAULT COMPANY=") + value;
        EXPECT_EQ(state("EMPRESA").toDouble(), expected) << qPrintable(value);
    }
}

TEST_F(OwnConnection, WrongRolePasswordFailsTheOpeningQuery) {
    qputenv("KOVRA_ROLE_PASSWORD", "WRONG");
    TDataModule_Library module;
    try {
        state("ROLE");
        FAIL() << "the role was accepted";
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_FALSE(message.contains(QStringLiteral("WRONG"))) << qPrintable(message);
    }
}

// Role passwords that an unquoted Oracle text cannot carry, or that cut it: each must set the
// role, and no part of it may reach the trace or an error.
TEST_F(OwnConnection, RolePasswordNeverBecomesStatementText) {
    const char* const passwords[] = {"1ABCDEFGHIJ", "two words",    "it's", "a--b c",
                                     "x;y",         "Senha-Ação-é", " lead"};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const char* raw : passwords) {
        const QString password = QString::fromUtf8(raw);
        const QString file = dir.filePath(QStringLiteral("role%1.db").arg(++n));
        const QString trace = dir.filePath(QStringLiteral("role%1.trace").arg(n));
        kovra::DemoOptions options;
        options.rolePassword = raw;
        options.demoUser = DemoDatabase::kUser;
        options.demoPassword = DemoDatabase::kPassword;
        kovra::createDemoDatabase(file.toStdString(), 10, 3, options);
        qputenv("PENDREC_DB_SERVER", file.toUtf8());
        qputenv("KOVRA_ROLE_PASSWORD", password.toUtf8());
        qputenv("PENDREC_SQL_TRACE", trace.toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("PENDREC_SQL_TRACE"); });
        {
            TDataModule_Library module;
            try {
                EXPECT_EQ(state("ROLE").toString(), QStringLiteral("KOVRA_USER")) << raw;
                EXPECT_EQ(state("EMPRESA").toDouble(), 1.0) << raw;
            } catch (const std::exception& e) {
                ADD_FAILURE() << raw << ": " << e.what();
            }
        }
        {
            // A wrong password of the same shape fails without showing itself.
            qputenv("KOVRA_ROLE_PASSWORD", (password + QStringLiteral("-x")).toUtf8());
            TDataModule_Library module;
            try {
                state("ROLE");
                ADD_FAILURE() << raw << ": a wrong role password was accepted";
            } catch (const std::exception& e) {
                const QString message = QString::fromUtf8(e.what());
                EXPECT_TRUE(message.contains(QLatin1String("ORA-01979")))
                    << raw << ": " << e.what();
                EXPECT_FALSE(message.contains(password.mid(1).trimmed()))
                    << raw << ": " << e.what();
            }
        }
        QFile f(trace);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << raw;
        const QString log = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(log.contains(QLatin1String("\nSET ROLE KOVRA_USER IDENTIFIED BY ***\n")))
            << raw << "\n"
            << log.toStdString();
        EXPECT_FALSE(log.contains(password.mid(1).trimmed())) << raw << "\n" << log.toStdString();
    }
}

TEST_F(OwnConnection, RolePasswordWithADoubleQuoteIsRefusedByName) {
    qputenv("KOVRA_ROLE_PASSWORD", "ab\"cdefgh");
    TDataModule_Library module;
    try {
        state("ROLE");
        FAIL() << "a password Oracle cannot take was sent";
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QLatin1String("KOVRA_ROLE_PASSWORD"))) << e.what();
        EXPECT_FALSE(message.contains(QLatin1String("cdefgh"))) << e.what();
    }
}

// The localizer file is looked for in the host program's folder. So that nothing is written
// beside the real test program (where a file left by an aborted run would change the next run),
// a copy of this program runs from a private temporary folder, once without the file and once
// with it, and makes the checks below there.
TEST(DataModule, LocalizerFileInTheProgramFolder) {
    const QByteArray mode = qgetenv("PENDREC_LOCALIZER_CHECK");
    if (!mode.isEmpty()) {
        TDataModule_Library module;
        if (mode == "absent") {
            EXPECT_FALSE(module.cxLocalizer.active());
            return;
        }
        EXPECT_TRUE(module.cxLocalizer.active());
        EXPECT_EQ(module.cxLocalizer.fileName(),
                  QString::fromLocal8Bit(qgetenv("PENDREC_LOCALIZER_FILE")));
        EXPECT_EQ(
            module.cxLocalizer.languages(),
            (QStringList{QStringLiteral("PTB"), QStringLiteral("ESP"), QStringLiteral("ENU")}));
        EXPECT_EQ(module.cxLocalizer.languageIndex(), 1);
        EXPECT_EQ(module.cxLocalizer.translate(QStringLiteral("sMenuCopy"), QString()),
                  QStringLiteral("Copiar ES"));
        return;
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString copy = dir.filePath(QFileInfo(self).fileName());
    ASSERT_TRUE(QFile::copy(self, copy));
    const QString file = dir.filePath(TDataModule_Library::localizerFileName());
    auto runCopy = [&](const char* check) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PENDREC_LOCALIZER_CHECK"), QString::fromLatin1(check));
        env.insert(QStringLiteral("PENDREC_LOCALIZER_FILE"), file);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(copy,
                {QStringLiteral("--gtest_filter=DataModule.LocalizerFileInTheProgramFolder")});
        const bool finished = p.waitForFinished(60000);
        const QString out = QString::fromLocal8Bit(p.readAll());
        EXPECT_TRUE(finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            << check << ":\n"
            << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test."))) << out.toStdString();
    };
    runCopy("absent");
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Text));
    ini.write("[PTB]\nsMenuCopy=Copiar\n[ESP]\nsMenuCopy=Copiar ES\n[ENU]\nsMenuCopy=Copy\n");
    ini.close();
    runCopy("present");
}

TEST(DataModule, AliasResolvesCaseInsensitivelyAndLanguageStartsPortuguese) {
    pendrec::forms::LanguageDispatcher::main().setActiveLanguage(3);
    TDataModule_Library module;
    EXPECT_EQ(&pendrec::db::AliasRegistry::resolve(QStringLiteral("DATA_BASE")), &module.Database1);
    EXPECT_EQ(module.activeLanguage(), 1);
    EXPECT_EQ(module.objectName(), QStringLiteral("DataModule_Library"));
}

} // namespace

// pendrec-host started by a report server for a user whose password it does not hold: the
// server's ERP login opens the session as the user (--delegate), and the run is that user's run.
#include "HostRun.h"

#include "erp/sqlite/DelegatedLogin.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace host_run;

namespace {

// A date-based run, so that the restricted login has rows of its regions to print.
const QStringList kFilters = {QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                              QStringLiteral("--set"), QStringLiteral("edtDataBase=15/03/2024")};

Result runAs(const char* login, const QString& pdf, const QStringList& delegation = {}) {
    Invocation r;
    r.user = login;
    r.arguments = QStringList{QStringLiteral("--pdf"), pdf} + kFilters + delegation;
    return run(r);
}

// The report's text without the line that holds the moment it was printed.
QString withoutPrintTime(QString text) {
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d(:\\d\\d)?"));
    return text.remove(time);
}

} // namespace

TEST(DelegatedHost, TheServersLoginRunsAsTheUserWithTheUsersRestrictions) {
    kovra::grantServerLogin(demoDb().toStdString(), "GERENTE");
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.pdf"));
    const QString delegated = dir.filePath(QStringLiteral("delegated.pdf"));
    const QString server = dir.filePath(QStringLiteral("server.pdf"));
    ASSERT_EQ(runAs("VENDEDOR_SUL", own).status, 0);
    ASSERT_EQ(runAs("GERENTE", server).status, 0);
    const Result r = runAs("GERENTE", delegated,
                           {QStringLiteral("--delegate"), QStringLiteral("vendedor_sul"),
                            QStringLiteral("--delegation-ref"), QStringLiteral("run-5")});
    ASSERT_EQ(r.status, 0) << r.errors.toStdString();
    // The user's own report, not the server login's (which sees every region).
    const QString ownText = withoutPrintTime(pdfText(own));
    ASSERT_FALSE(ownText.isEmpty());
    EXPECT_EQ(withoutPrintTime(pdfText(delegated)), ownText);
    EXPECT_NE(withoutPrintTime(pdfText(server)), ownText);
    EXPECT_EQ(sql(QStringLiteral("SELECT group_concat(LOGIN_SERVIDOR || '/' || USUARIO || '/' || "
                                 "REFERENCIA, ';') FROM \"KOVRA.SESSAO_DELEGADA\"")),
              QStringLiteral("GERENTE/VENDEDOR_SUL/run-5"));
}

TEST(DelegatedHost, AClerksLoginMayNotDelegateAndWritesNothing) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
    const Result r = runAs("DEMO", pdf, {QStringLiteral("--delegate"), QStringLiteral("GERENTE")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.lastLine().contains(QStringLiteral("ORA-01031: insufficient privileges")))
        << r.errors.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    const Result usage =
        runAs("DEMO", pdf, {QStringLiteral("--delegation-ref"), QStringLiteral("x")});
    EXPECT_EQ(usage.status, 2);
}

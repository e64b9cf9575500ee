/*
 * Configures the module's database component and translations, and prepares the session of each
 * connection that component opens itself. The constructor gives Database1 its alias, parameters
 * and after-connect hook, then selects the language and loads the translation file. The hook
 * enables the role, applies the national settings and selects a company, in that order. Queries
 * here reach the database through the same alias, so they share that session state.
 */
#include "data/TDataModule_Library.h"

#include "data/DeploymentSettings.h"
#include "platform/db/DbError.h"
#include "platform/db/DriverKind.h"
#include "platform/db/Query.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/variant/FormatSettings.h"

#include <QDir>
#include <QFileInfo>

namespace pendrec::data {

TDataModule_Library* DataModule_Library = nullptr;

namespace {

const QString kDatabase1Alias = QStringLiteral("Data_Base");
const QString kPrefix = QStringLiteral("*BDE*");

// A number in the process's number format (its decimal separator, no thousands separators);
// false when the text is not one.
bool parseProcessNumber(const QString& text, double* out) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar sep = FormatSettings::process().decimalSeparator;
    if (sep != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(sep, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !qIsFinite(v))
        return false;
    *out = v;
    return true;
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject* owner)
    : QObject(owner), siLangDispatcher_Main(forms::LanguageDispatcher::main()) {
    setObjectName(QStringLiteral("DataModule_Library"));
    // Alias, parameters and hook are all in place before a query can open the connection; a
    // connection made without the hook would lack role and company.
    Database1.setAliasName(kDatabase1Alias);
    Database1.params() = builtInParams();
    Database1.setAfterConnect([this](db::Database& sender) { Database1AfterConnect(sender); });
    siLangDispatcher_Main.setActiveLanguage(forms::Portuguese);
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
    // Closes while every member still exists; Database1 is declared first and would otherwise be
    // torn down last.
    Database1.close();
}

int TDataModule_Library::activeLanguage() const {
    return siLangDispatcher_Main.activeLanguage();
}

QStringList TDataModule_Library::connectionParams() const {
    // A copy is masked, so the list used for connecting keeps its real values.
    QStringList lines = Database1.params();
    for (QString& line : lines) {
        // Only the first '=' splits the line, so "PASSWORD=a=b" becomes "PASSWORD=***" as a whole.
        // An empty password stays "PASSWORD=", which shows that none was set.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 &&
            QStringView(line).left(eq).trimmed().compare(QLatin1String("PASSWORD"),
                                                         Qt::CaseInsensitive) == 0 &&
            eq + 1 < line.size())
            line = line.left(eq + 1) + QStringLiteral("***");
        // A server URI may carry the password too.
        if (eq >= 0 && QStringView(line).left(eq).trimmed().compare(QLatin1String("SERVER NAME"),
                                                                    Qt::CaseInsensitive) == 0)
            line = line.left(eq + 1) + pendrec::db::maskUriPassword(line.mid(eq + 1));
    }
    return lines;
}

// The deployment settings are read when the list is built, so a later change to them does not
// reach a list already stored in Database1. Database1AfterConnect reads the DEFAULT COMPANY entry
// back.
QStringList TDataModule_Library::builtInParams() {
    return QStringList{
        QStringLiteral("SERVER NAME=") + DeploymentSettings::databaseServer(),
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + DeploymentSettings::databaseUser(),
        QStringLiteral("PASSWORD=") + DeploymentSettings::databasePassword(),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

QString TDataModule_Library::LeParametrosSessao() {
    db::Query q(kDatabase1Alias);
    // Asterisks are literal in LIKE, so this matches names that begin with kPrefix. A row
    // "*BDE*USER NAME" with value X comes out as "USER NAME=X".
    q.setSql(QStringLiteral(
        "select * from kovra.kovra_session where name like '*BDE*%' order by n_value"));
    q.open();
    QStringList lines;
    while (!q.eof()) {
        QString name = q.fieldByName(QStringLiteral("name")).asString();
        name.remove(kPrefix, Qt::CaseSensitive);
        const QString value = q.fieldByName(QStringLiteral("c_value")).asString();
        lines << name + QLatin1Char('=') + value;
        q.next();
    }
    q.close();
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // Deleting comes last, so an error while reading leaves the rows in place. After a successful
    // call a second one returns empty text until new rows are written.
    q.setSql(QStringLiteral("delete kovra.kovra_session where name like '*BDE*%'"));
    q.execSql();
    return text;
}

// EmpresaAtual and LogotipoEmpresa read this value back through the same package and alias.
void TDataModule_Library::SetEmpresa(double codigo) {
    db::Query q(kDatabase1Alias);
    q.setSql(QStringLiteral("BEGIN KOVRA.PKG_KOVRA.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigo);
    q.execSql();
}

void TDataModule_Library::Database1AfterConnect(db::Database& sender) {
    db::Query q(kDatabase1Alias);
    // The role is enabled before the two calls below so that they run with its privileges.
    const QString rolePassword = DeploymentSettings::rolePassword();
    if (rolePassword.contains(QLatin1Char('"')))
        throw db::DbError(QStringLiteral(
            "The setting KOVRA_ROLE_PASSWORD holds a double quote, which an Oracle role password "
            "cannot hold; give the role a password without one"));
    // Bound, never pasted: a password is no statement text, whatever characters it holds.
    sender.setRole(QStringLiteral("KOVRA_USER"), rolePassword);
    q.setSql(QStringLiteral("BEGIN KOVRA.SET_NLS_PARAMETERS; END;"));
    q.execSql();
    q.setSql(QStringLiteral("BEGIN KOVRA.PKG_KOVRA.SET_EMPRESA(:empresa); END;"));
    // Company 1 is also the fallback when the entry is blank or parseProcessNumber refuses it.
    double company = 1;
    if (!parseProcessNumber(sender.paramValue(QStringLiteral("DEFAULT COMPANY")), &company))
        company = 1;
    q.paramByName(QStringLiteral("empresa")).setAsFloat(company);
    q.execSql();
}

QString TDataModule_Library::hostProgramFolder() {
    // On Linux this link points to the running program, so code in a shared library gets the
    // host's folder and not its own.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

void TDataModule_Library::DataModuleCreate() {
    const QString path = QDir(hostProgramFolder()).filePath(localizerFileName());
    // The translation file is optional: if it is absent or cannot be loaded, the localizer is not
    // activated and construction goes on.
    if (!QFileInfo::exists(path))
        return;
    if (!cxLocalizer.loadFromFile(path))
        return;
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
}

} // namespace pendrec::data

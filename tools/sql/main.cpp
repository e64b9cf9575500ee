// pendrec-sql FILE "STATEMENT" [NAME=VALUE]...
// Runs one statement of the library's Oracle dialect through its own database engine on a
// database file and prints the rows tab-separated under a header line. PENDREC_DB_USER and
// PENDREC_DB_PASSWORD log in, KOVRA_ROLE_PASSWORD sets the role KOVRA_USER.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <unistd.h>

using namespace pendrec;
using namespace pendrec::db;

namespace {

QString executableDir() {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.symLinkTarget()).absolutePath();
}

// The ERP routines: the deployment setting, else the extension built next to this tool.
void locateExtension() {
    if (!qEnvironmentVariableIsEmpty("PENDREC_ERP_EXTENSION"))
        return;
    const QDir here(executableDir());
    for (const QString& rel :
         {QStringLiteral("libkovra_erp.so"), QStringLiteral("../../erp/libkovra_erp.so"),
          QStringLiteral("../erp/libkovra_erp.so")}) {
        const QString path = here.absoluteFilePath(rel);
        if (QFileInfo::exists(path)) {
            qputenv("PENDREC_ERP_EXTENSION", QDir::cleanPath(path).toUtf8());
            return;
        }
    }
}

// Integers, decimals with a point and ISO dates keep their type; anything else is text.
Variant parseValue(const QString& text) {
    static const QRegularExpression integer(QStringLiteral("^-?\\d{1,18}$"));
    static const QRegularExpression decimal(QStringLiteral("^-?\\d*\\.\\d+$"));
    if (integer.match(text).hasMatch()) {
        const qint64 v = text.toLongLong();
        return v >= INT32_MIN && v <= INT32_MAX ? Variant(int(v)) : Variant(v);
    }
    if (decimal.match(text).hasMatch())
        return Variant(text.toDouble());
    DateTime d;
    if (DateTime::parseIso(text, &d))
        return Variant(d);
    return Variant(text);
}

QString cell(const Variant& v) {
    QString s = v.toString();
    s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pendrec-sql FILE \"STATEMENT\" [NAME=VALUE]...\n");
        return 2;
    }
    locateExtension();
    Database db(QStringLiteral("Data_Base"));
    db.params() << QStringLiteral("SERVER NAME=") + QString::fromLocal8Bit(argv[1]);
    if (!qEnvironmentVariableIsEmpty("PENDREC_DB_USER")) {
        db.params() << QStringLiteral("USER NAME=") + qEnvironmentVariable("PENDREC_DB_USER")
                    << QStringLiteral("PASSWORD=") + qEnvironmentVariable("PENDREC_DB_PASSWORD");
    }
    // On PostgreSQL the ERP's rows show only once the role is set.
    if (!qEnvironmentVariableIsEmpty("KOVRA_ROLE_PASSWORD"))
        db.setAfterConnect([](Database& s) {
            s.setRole(QStringLiteral("KOVRA_USER"), qEnvironmentVariable("KOVRA_ROLE_PASSWORD"));
        });
    Query q(QStringLiteral("Data_Base"));
    try {
        q.setSql(QString::fromLocal8Bit(argv[2]));
        for (int i = 3; i < argc; ++i) {
            const QString arg = QString::fromLocal8Bit(argv[i]);
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                std::fprintf(stderr, "pendrec-sql: expected NAME=VALUE, got '%s'\n", argv[i]);
                return 2;
            }
            q.paramByName(arg.left(eq)).setValue(parseValue(arg.mid(eq + 1)));
        }
        q.setUnidirectional(true);
        q.open();
        if (q.fieldCount() == 0) {
            std::printf("OK\n");
            return 0;
        }
        std::printf("%s\n", q.fieldNames().join(QLatin1Char('\t')).toUtf8().constData());
        for (; !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << cell(q.value(i));
            std::printf("%s\n", row.join(QLatin1Char('\t')).toUtf8().constData());
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "pendrec-sql: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pendrec-sql: %s\n", e.what());
        return 1;
    }
    return 0;
}

#pragma once

// Reads workbooks back the way a user's office suite does: LibreOffice Calc, headless, converts
// every sheet of every file to CSV in one run (the suite takes seconds to start, so tests batch
// their files). A private profile folder keeps it away from any profile or running instance.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <vector>

namespace sheettest {

using Rows = std::vector<QStringList>;
// Per file (its base name), per sheet name, the rows as LibreOffice shows them.
using Sheets = std::map<QString, std::map<QString, Rows>>;

inline bool haveLibreOffice() {
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

// RFC 4180 rows: quoted fields may hold separators, quotes (doubled) and line breaks.
inline Rows parseCsv(const QString& text) {
    Rows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    if (any) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

// Converts the files; `error` gets LibreOffice's output when it fails. Numbers come as shown with
// the en-US locale (General: "1234.5"); dates as their cell format shows them.
inline Sheets convertAll(const QStringList& files, QString* error) {
    Sheets result;
    QTemporaryDir work;
    const QString profile = work.filePath(QStringLiteral("profile"));
    const QString out = work.filePath(QStringLiteral("csv"));
    QDir().mkpath(out);
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + profile,
                     QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     QStringLiteral("--convert-to"),
                     // comma, double quote, UTF-8, from line 1, ..., as shown, ..., every sheet
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,"
                                    "false,false,-1"),
                     QStringLiteral("--outdir"), out};
    args += files;
    QProcess soffice;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), work.path());
    soffice.setProcessEnvironment(env);
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start(QStringLiteral("soffice"), args);
    if (!soffice.waitForFinished(120000) || soffice.exitCode() != 0) {
        soffice.kill();
        soffice.waitForFinished();
        *error = QString::fromLocal8Bit(soffice.readAll());
        return result;
    }
    for (const QString& file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        const QDir dir(out);
        for (const QString& csv : dir.entryList({base + QStringLiteral("-*.csv")}, QDir::Files)) {
            QFile f(dir.filePath(csv));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString sheet = csv.mid(base.size() + 1).chopped(4);
            result[base][sheet] = parseCsv(QString::fromUtf8(f.readAll()));
        }
    }
    if (result.empty())
        *error = QString::fromLocal8Bit(soffice.readAll());
    return result;
}

} // namespace sheettest

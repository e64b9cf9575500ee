#pragma once

// Reads workbooks back the way a user's office suite does: LibreOffice Calc, headless, converts
// every sheet of every file to CSV (the text shown) or to a flat XML spreadsheet (the type,
// value and format of every cell) in one run (the suite takes seconds to start, so tests batch
// their files). A private profile folder keeps it away from any profile or running instance.

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <ostream>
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

// Runs LibreOffice headless over the files with a private profile, converting them to `filter`
// in `out`. Returns false (and LibreOffice's output in `error`) when it fails.
inline bool runConversion(const QStringList& files, const QString& filter, const QString& out,
                          QTemporaryDir& work, QString* error) {
    const QString profile = work.filePath(QStringLiteral("profile"));
    QDir().mkpath(out);
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + profile,
                     QStringLiteral("--headless"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--convert-to"),
                     filter,
                     QStringLiteral("--outdir"),
                     out};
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
        return false;
    }
    *error = QString::fromLocal8Bit(soffice.readAll());
    return true;
}

// A cell as LibreOffice holds it after opening a workbook: the type of its value ("float",
// "date", "string", ... ; empty for an empty cell), the value itself (a date as
// "2026-01-15T13:45:10" or "2026-01-15"), the text shown with the en-US locale, and its number
// format in short ("#,##0.00", "0", "date", "@", or "General").
struct Cell {
    QString type;
    QString value;
    QString shown;
    QString format;
    bool operator==(const Cell&) const = default;
};
using CellRows = std::vector<std::vector<Cell>>;
// Per file (its base name), per sheet name, the cells by row and column.
using TypedSheets = std::map<QString, std::map<QString, CellRows>>;

inline std::ostream& operator<<(std::ostream& os, const Cell& c) {
    return os << '{' << c.type.toStdString() << ' ' << c.value.toStdString() << " \""
              << c.shown.toStdString() << "\" " << c.format.toStdString() << '}';
}

// Reads a flat XML spreadsheet (.fods) that LibreOffice wrote.
inline std::map<QString, CellRows> readFlatSpreadsheet(const QByteArray& xml) {
    std::map<QString, CellRows> sheets;
    QHash<QString, QString> numberFormats; // data style name -> short format
    QHash<QString, QString> cellFormats;   // cell style name -> data style name
    QXmlStreamReader x(xml);
    QString sheet;
    CellRows* rows = nullptr;
    QString numberStyle;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const QStringView name = x.qualifiedName();
        // Charts and pictures carry tables of their own.
        if (name == u"draw:frame" || name == u"table:shapes") {
            x.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = x.attributes();
        if (name == u"number:number-style" || name == u"number:currency-style" ||
            name == u"number:percentage-style") {
            numberStyle = a.value(QLatin1String("style:name")).toString();
            numberFormats[numberStyle] = QStringLiteral("General");
        } else if (name == u"number:number" && !numberStyle.isEmpty()) {
            const int decimals = a.value(QLatin1String("number:decimal-places")).toInt();
            QString f = a.value(QLatin1String("number:grouping")) == u"true"
                            ? QStringLiteral("#,##0")
                            : QStringLiteral("0");
            if (decimals > 0)
                f += u'.' + QString(decimals, u'0');
            numberFormats[numberStyle] = f;
        } else if (name == u"number:date-style") {
            numberFormats[a.value(QLatin1String("style:name")).toString()] = QStringLiteral("date");
            numberStyle.clear();
        } else if (name == u"number:text-style") {
            numberFormats[a.value(QLatin1String("style:name")).toString()] = QStringLiteral("@");
            numberStyle.clear();
        } else if (name == u"style:style" &&
                   a.value(QLatin1String("style:family")) == u"table-cell") {
            cellFormats[a.value(QLatin1String("style:name")).toString()] =
                a.value(QLatin1String("style:data-style-name")).toString();
        } else if (name == u"table:table") {
            sheet = a.value(QLatin1String("table:name")).toString();
            rows = &sheets[sheet];
        } else if (name == u"table:table-row" && rows) {
            const int repeat =
                std::max(1, a.value(QLatin1String("table:number-rows-repeated")).toInt());
            std::vector<Cell> row;
            while (!(x.isEndElement() && x.qualifiedName() == u"table:table-row") && !x.atEnd()) {
                x.readNext();
                if (!x.isStartElement() || (x.qualifiedName() != u"table:table-cell" &&
                                            x.qualifiedName() != u"table:covered-table-cell"))
                    continue;
                const QXmlStreamAttributes c = x.attributes();
                const int columns =
                    std::max(1, c.value(QLatin1String("table:number-columns-repeated")).toInt());
                Cell cell;
                cell.type = c.value(QLatin1String("office:value-type")).toString();
                cell.value = cell.type == u"date"
                                 ? c.value(QLatin1String("office:date-value")).toString()
                             : cell.type == u"string"
                                 ? c.value(QLatin1String("office:string-value")).toString()
                                 : c.value(QLatin1String("office:value")).toString();
                const QString dataStyle =
                    cellFormats.value(c.value(QLatin1String("table:style-name")).toString());
                cell.format = numberFormats.value(dataStyle, QStringLiteral("General"));
                QStringList paragraphs;
                while (!(x.isEndElement() && (x.qualifiedName() == u"table:table-cell" ||
                                              x.qualifiedName() == u"table:covered-table-cell")) &&
                       !x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement() && x.qualifiedName() == u"draw:frame")
                        x.skipCurrentElement();
                    else if (x.isStartElement() && x.qualifiedName() == u"text:p")
                        paragraphs << x.readElementText(QXmlStreamReader::IncludeChildElements);
                }
                cell.shown = paragraphs.join(u'\n');
                if (cell.type == u"string" && cell.value.isEmpty())
                    cell.value = cell.shown;
                if (cell.type.isEmpty() && columns > 64)
                    break; // the rest of the row, empty
                for (int k = 0; k < columns; ++k)
                    row.push_back(cell);
            }
            while (!row.empty() && row.back().type.isEmpty())
                row.pop_back();
            if (row.empty() && repeat > 64)
                continue; // the rest of the sheet, empty
            for (int k = 0; k < repeat; ++k)
                rows->push_back(row);
        }
    }
    for (auto& [name, r] : sheets)
        while (!r.empty() && r.back().empty())
            r.pop_back();
    return sheets;
}

// Converts the files to flat XML spreadsheets and reads their cells.
inline TypedSheets convertTyped(const QStringList& files, QString* error) {
    TypedSheets result;
    QTemporaryDir work;
    const QString out = work.filePath(QStringLiteral("fods"));
    if (!runConversion(files, QStringLiteral("fods"), out, work, error))
        return result;
    for (const QString& file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        QFile f(QDir(out).filePath(base + QStringLiteral(".fods")));
        if (f.open(QIODevice::ReadOnly))
            result[base] = readFlatSpreadsheet(f.readAll());
    }
    return result;
}

// Converts the files; `error` gets LibreOffice's output when it fails. Numbers come as shown with
// the en-US locale (General: "1234.5"); dates as their cell format shows them.
inline Sheets convertAll(const QStringList& files, QString* error) {
    Sheets result;
    QTemporaryDir work;
    const QString out = work.filePath(QStringLiteral("csv"));
    // comma, double quote, UTF-8, from line 1, ..., as shown, ..., every sheet
    const QString csv = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                                       "true,false,false,-1");
    QString output;
    if (!runConversion(files, csv, out, work, &output)) {
        *error = output;
        return result;
    }
    for (const QString& file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        const QDir dir(out);
        for (const QString& name : dir.entryList({base + QStringLiteral("-*.csv")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString sheet = name.mid(base.size() + 1).chopped(4);
            result[base][sheet] = parseCsv(QString::fromUtf8(f.readAll()));
        }
    }
    if (result.empty())
        *error = output;
    return result;
}

} // namespace sheettest

// pendrec-host --pdf --drill: the summary's group lines and totals link to their group in the
// detail appended after it. Read back with qpdf --json (link annotations, named destinations,
// bookmarks) and pdftotext -bbox (what a reader sees where a link leads); the captions to expect
// come from the same run written as data (--json), so the PDF and the data name the same groups.

#include "HostRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

namespace {

using namespace host_run;

const QStringList kRows = {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
                           QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                           QStringLiteral("--set"),   QStringLiteral("edtDataBase=15/03/2024")};

QJsonObject jsonOf(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

QByteArray output(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return p.readAllStandardOutput();
}

// The captions of the groups in the order they start (the data's groups, depth first): the
// group numbered n in the PDF's destinations is the n-th.
void captionsInOrder(const QJsonArray& groups, QStringList& out) {
    for (const QJsonValue& g : groups) {
        out << g[QStringLiteral("legenda")].toString();
        captionsInOrder(g[QStringLiteral("grupos")].toArray(), out);
    }
}

// A word as pdftotext -bbox places it: points from the page's top left.
struct Word {
    int page;
    double x, y;
    QString text;
};

std::vector<Word> wordsOf(const QString& pdf) {
    const QString html = QString::fromUtf8(
        output(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    std::vector<Word> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page")))
            ++page;
        else
            words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                             m.captured(3).replace(QStringLiteral("&amp;"), QStringLiteral("&"))});
    }
    return words;
}

// The first line of text on `page` at or below `top` (points from the page's top).
QString lineFrom(const std::vector<Word>& words, int page, double top) {
    std::vector<const Word*> below;
    for (const Word& w : words)
        if (w.page == page && w.y >= top - 1.0)
            below.push_back(&w);
    if (below.empty())
        return QString();
    const double first = (*std::min_element(below.begin(), below.end(), [](auto a, auto b) {
                             return a->y < b->y;
                         }))->y;
    std::vector<const Word*> line;
    for (const Word* w : below)
        if (w->y < first + 2.0)
            line.push_back(w);
    std::sort(line.begin(), line.end(), [](auto a, auto b) { return a->x < b->x; });
    QStringList texts;
    for (const Word* w : line)
        texts << w->text;
    return texts.join(QLatin1Char(' '));
}

QStringList outlineTitles(const QJsonArray& outline) {
    QStringList titles;
    for (const QJsonValue& node : outline)
        titles << node[QStringLiteral("title")].toString()
               << outlineTitles(node[QStringLiteral("kids")].toArray());
    return titles;
}

TEST(DrillHost, SummaryLinesLeadToTheirGroupsInTheDetail) {
    QTemporaryDir dir;
    const QString drill = dir.filePath(QStringLiteral("drill.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString data = dir.filePath(QStringLiteral("data.json"));
    for (const QStringList& output :
         {QStringList{QStringLiteral("--pdf"), drill, QStringLiteral("--drill")},
          QStringList{QStringLiteral("--pdf"), plain},
          QStringList{QStringLiteral("--json"), data}}) {
        Invocation r;
        r.arguments = output + kRows;
        const Result result = run(r);
        ASSERT_EQ(result.status, 0) << result.errors.toStdString();
    }
    QFile dataFile(data);
    ASSERT_TRUE(dataFile.open(QIODevice::ReadOnly));
    QStringList captions;
    captionsInOrder(jsonOf(dataFile.readAll())[QStringLiteral("grupos")].toArray(), captions);
    ASSERT_FALSE(captions.isEmpty());

    const QJsonObject pdf =
        jsonOf(output(QStringLiteral("qpdf"), {QStringLiteral("--json"), drill}));
    const QJsonObject objects = pdf[QStringLiteral("qpdf")].toArray().at(1).toObject();
    const auto object = [&](const QString& ref) -> QJsonValue {
        return objects[QStringLiteral("obj:") + ref].toObject()[QStringLiteral("value")];
    };
    std::map<QString, int> pageNumber; // page object -> page, from 1
    const QJsonArray pages = pdf[QStringLiteral("pages")].toArray();
    for (const QJsonValue& p : pages)
        pageNumber[p[QStringLiteral("object")].toString()] =
            p[QStringLiteral("pageposfrom1")].toInt();
    QString catalog;
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it.value()[QStringLiteral("value")][QStringLiteral("/Type")] ==
            QStringLiteral("/Catalog"))
            catalog = it.key().mid(4);
    const QJsonObject dests =
        object(object(catalog)[QStringLiteral("/Dests")].toString()).toObject();
    EXPECT_EQ(dests.size(), captions.size()) << "one destination per group";

    const std::vector<Word> words = wordsOf(drill);
    int links = 0, lastSummaryPage = 0, firstDetailPage = INT_MAX;
    for (const QJsonValue& p : pages) {
        const QJsonArray annots =
            object(p[QStringLiteral("object")].toString())[QStringLiteral("/Annots")].toArray();
        // Destinations count from the bottom of the page.
        const double height =
            object(p[QStringLiteral("object")].toString())[QStringLiteral("/MediaBox")][3]
                .toDouble();
        ASSERT_GT(height, 0);
        for (const QJsonValue& a : annots) {
            const QJsonObject annot = object(a.toString()).toObject();
            ASSERT_EQ(annot[QStringLiteral("/Subtype")].toString(), QStringLiteral("/Link"));
            const QString name = annot[QStringLiteral("/Dest")].toString(); // "/g12"
            const int group = name.mid(2).toInt();
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(group >= 1 && group <= captions.size());
            const QJsonArray dest = dests[name].toArray();
            ASSERT_EQ(dest.size(), 5) << "a named destination of the link";
            const int page = pageNumber[dest.at(0).toString()];
            const double top = height - dest.at(3).toDouble();
            // Words come apart at any run of blanks.
            EXPECT_TRUE(lineFrom(words, page, top).startsWith(captions.at(group - 1).simplified()))
                << lineFrom(words, page, top).toStdString() << " | "
                << captions.at(group - 1).toStdString();
            lastSummaryPage = std::max(lastSummaryPage, p[QStringLiteral("pageposfrom1")].toInt());
            firstDetailPage = std::min(firstDetailPage, page);
            ++links;
        }
    }
    EXPECT_GE(links, captions.size()) << "every group's totals are a link";
    EXPECT_LT(lastSummaryPage, firstDetailPage)
        << "the links are in the summary, before the detail";

    // The bookmarks are those of the plain report.
    const QJsonObject plainPdf =
        jsonOf(output(QStringLiteral("qpdf"), {QStringLiteral("--json"), plain}));
    EXPECT_EQ(outlineTitles(pdf[QStringLiteral("outlines")].toArray()),
              outlineTitles(plainPdf[QStringLiteral("outlines")].toArray()));
}

} // namespace

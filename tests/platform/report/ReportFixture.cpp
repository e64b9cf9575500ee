/*
 * Builds the sample report the tests print and turns its results into plain values they can
 * compare. SimpleReport wires three nested groups, a detail line and a summary to an in-memory
 * pipeline; rows are added first, then the test runs the report. After a screen run, screenTexts
 * reads the cached pages back as texts with positions in millimetres, and pageTexts narrows that
 * to one page. For PDF runs, pdfText extracts the text, and money formats expected amounts without
 * using the report's own formatting.
 */
#include "ReportFixture.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/Units.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/output/PagePainter.h"

#include <QProcess>

namespace pendrec::report::test {

std::vector<PlacedText> screenTexts(Report& report) {
    std::vector<PlacedText> out;
    PageCache* cache = report.pageCache();
    // Without cached pages the result is an empty list.
    if (!cache)
        return out;
    for (int i = 0; i < cache->count(); ++i) {
        const auto page = cache->page(i);
        // Plain texts are copied as drawn; page texts are resolved here with the final page count,
        // since they may show the total. Other kinds of operation are skipped.
        for (const PageOp& op : page->ops) {
            if (op.type == PageOp::Text)
                out.push_back({page->number, op.text, pointsToMm(op.y), pointsToMm(op.x)});
            else if (op.type == PageOp::PageText)
                out.push_back({page->number,
                               PagePainter::pageText(op, page->number, cache->count()),
                               pointsToMm(op.y), pointsToMm(op.x)});
        }
    }
    return out;
}

// Gives one list entry per text, in drawing order; a page number that does not occur gives an
// empty list.
QStringList pageTexts(Report& report, int page) {
    QStringList out;
    for (const PlacedText& t : screenTexts(report))
        if (t.page == page)
            out << t.text;
    return out;
}

// The report keeps a pointer to the pipeline member, so the object must stay where it was built.
// The field order here must match the values in addRow.
SimpleReport::SimpleReport()
    : pipeline({QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"),
                QStringLiteral("AMOUNT"), QStringLiteral("NOTE")}) {
    report.setPaperName(QStringLiteral("A4"));
    report.setMargins(10, 10, 10, 10);
    report.setPipeline(&pipeline);
    report.pageHeader()->setHeight(10);
    report.pageHeader()->add<Label>(QStringLiteral("lblHeader"), QStringLiteral("HEADER"));
    report.pageFooter()->setHeight(10);
    auto* pageNo = report.pageFooter()->add<SystemVariable>(QStringLiteral("svPage"),
                                                            SystemVariable::Type::PageNoDesc);
    pageNo->setGeometry(100, 1, 80, 4);
    const char* fields[] = {"G1", "G2", "G3"};
    // group[0] breaks on G1 and its footer is captioned "F1", and so on down to group[2] with G3
    // and "F3".
    for (int l = 0; l < 3; ++l) {
        group[l] =
            report.addGroup(QStringLiteral("ppGroup%1").arg(l + 1), QLatin1String(fields[l]));
        group[l]->header()->setHeight(5);
        auto* key = group[l]->header()->add<DBText>(QStringLiteral("keyH%1").arg(l + 1),
                                                    QLatin1String(fields[l]));
        key->setGeometry(0, 0, 60, 4);
        group[l]->footer()->setHeight(5);
        // Added before the sum, so the caption comes first in drawing order; the totals test pairs
        // captions with sums that way.
        auto* cap = group[l]->footer()->add<Label>(QStringLiteral("lblF%1").arg(l + 1),
                                                   QStringLiteral("F%1").arg(l + 1));
        cap->setGeometry(0, 0, 20, 4);
        auto* sum = group[l]->footer()->add<Calc>(QStringLiteral("sumF%1").arg(l + 1),
                                                  QStringLiteral("AMOUNT"));
        sum->setGeometry(100, 0, 40, 4);
        sum->setDisplayFormat(QStringLiteral("#,0.00;(#,0.00)"));
    }
    report.detail()->setHeight(5);
    amount = report.detail()->add<DBText>(QStringLiteral("dbAmount"), QStringLiteral("AMOUNT"));
    amount->setGeometry(100, 0, 40, 4);
    amount->setAlignment(Qt::AlignRight);
    amount->setDisplayFormat(QStringLiteral("#,0.00;(#,0.00)"));
    report.summary()->setHeight(5);
    auto* total = report.summary()->add<Calc>(QStringLiteral("sumTotal"), QStringLiteral("AMOUNT"));
    total->setGeometry(100, 0, 40, 4);
    total->setDisplayFormat(QStringLiteral("#,0.00;(#,0.00)"));
}

void SimpleReport::addRow(const QString& g1, const QString& g2, const QString& g3, Variant amount,
                          const QString& note) {
    pipeline.addRow({Variant(g1), Variant(g2), Variant(g3), amount, Variant(note)});
}

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // A timeout after 30 seconds or a non-zero exit code gives an empty string.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString money(qint64 cents) {
    const bool neg = cents < 0;
    const qint64 a = neg ? -cents : cents;
    QString whole = QString::number(a / 100);
    // Inserts points from the right: "1234567" becomes "1234.567", then "1.234.567". The test i >
    // 0 keeps "123" from getting a leading point.
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    // Cents are padded to two digits, so 5 gives "0,05" and -310 gives "(3,10)".
    const QString s = whole + QLatin1Char(',') + QString::number(a % 100).rightJustified(2, '0');
    return neg ? QLatin1Char('(') + s + QLatin1Char(')') : s;
}

} // namespace pendrec::report::test

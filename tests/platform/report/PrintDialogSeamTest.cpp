#include "ReportFixture.h"

#include "platform/forms/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pendrec;
using namespace pendrec::report;
using namespace pendrec::report::test;

namespace {

// Without a deployment PDF file the printer asks through the library's dialogs seam; a cancel
// there prints nothing.
TEST(PrintDialogSeam, PrinterAsksThroughTheSeamAndHonoursCancel) {
    qunsetenv("PENDREC_PRINTER_PDF");
    SimpleReport s;
    s.addRow(QStringLiteral("KA"), QStringLiteral("Kx"), QStringLiteral("K1"), Variant(1));
    forms::ScriptedDialogs dialogs;
    dialogs.printAnswers = {false};
    forms::ScopedDialogService scope(&dialogs);
    s.report.setDeviceType(QStringLiteral("Printer"));
    s.report.print();
    ASSERT_EQ(dialogs.entries.size(), 1u);
    EXPECT_EQ(dialogs.entries[0].kind, forms::ScriptedDialogs::Kind::PrintDialog);
    EXPECT_TRUE(s.report.cancelled());

    // Writing a PDF file never asks.
    dialogs.clear();
    s.report.setShowPrintDialog(false);
    s.report.setDeviceType(QStringLiteral("PDFFile"));
    s.report.setOutputFileName(QDir::temp().filePath(QStringLiteral("seam-test.pdf")));
    s.report.print();
    EXPECT_TRUE(dialogs.entries.empty());
    QFile::remove(s.report.outputFileName());
}

} // namespace

/*
 * Drives the report viewer as a window would: producing pages, moving between them, zooming,
 * drawing and printing. producePages makes the first page available and leaves the rest to run in
 * the background; finishProducing completes them, and tests that need the final page count call it
 * first. Signal spies count page changes and catch a failure in the background run. The fixture's
 * report and viewer are shared by the steps of a test and built anew for the next one.
 */
#include "ReportFixture.h"

#include "platform/report/viewer/ReportViewer.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pendrec;
using namespace pendrec::report;
using namespace pendrec::report::test;

namespace {

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        // 400 rows make four G1 groups of 100 and forty G2 groups of ten, enough for more than
        // five pages.
        for (int i = 0; i < 400; ++i)
            s_.addRow(QStringLiteral("KA%1").arg(i / 100), QStringLiteral("Kx%1").arg(i / 10),
                      QString(), Variant(1));
        viewer_.resize(800, 600);
        viewer_.setReport(&s_.report);
        viewer_.show();
    }
    // Declared before the viewer so that it is destroyed after it; the viewer holds a pointer to
    // this report.
    SimpleReport s_;
    ReportViewer viewer_;
};

TEST_F(Viewer, ShowsPageOneAtOnceThenProducesTheRest) {
    // The spy is set up before producing, so the change to page one is counted.
    QSignalSpy pages(&viewer_, &ReportViewer::pageChanged);
    viewer_.producePages();
    EXPECT_EQ(viewer_.absolutePageNo(), 1);
    EXPECT_GE(viewer_.pageCount(), 1);
    EXPECT_EQ(pages.count(), 1);
    viewer_.finishProducing();
    EXPECT_FALSE(viewer_.busy());
    const int total = viewer_.pageCount();
    ASSERT_GT(total, 5);
    EXPECT_EQ(viewer_.status(), QStringLiteral("Página 1 de %1").arg(total));
}

TEST_F(Viewer, NavigatesAndReportsStatus) {
    viewer_.producePages();
    viewer_.finishProducing();
    const int total = viewer_.pageCount();
    // Created after production, so the counts below cover the navigation alone.
    QSignalSpy pages(&viewer_, &ReportViewer::pageChanged);
    QSignalSpy status(&viewer_, &ReportViewer::statusChanged);
    viewer_.gotoPage(3);
    EXPECT_EQ(viewer_.absolutePageNo(), 3);
    EXPECT_EQ(viewer_.status(), QStringLiteral("Página 3 de %1").arg(total));
    viewer_.nextPage();
    EXPECT_EQ(viewer_.absolutePageNo(), 4);
    viewer_.priorPage();
    viewer_.priorPage();
    EXPECT_EQ(viewer_.absolutePageNo(), 2);
    viewer_.lastPage();
    EXPECT_EQ(viewer_.absolutePageNo(), total);
    viewer_.nextPage(); // stays
    EXPECT_EQ(viewer_.absolutePageNo(), total);
    viewer_.firstPage();
    EXPECT_EQ(viewer_.absolutePageNo(), 1);
    // A number past the end lands on the last page.
    viewer_.gotoPage(total + 50);
    EXPECT_EQ(viewer_.absolutePageNo(), total);
    // The seven are pages 3, 4, 3, 2, the last, 1 and the last again.
    EXPECT_EQ(pages.count(), 7); // the step past the last page changes nothing
    EXPECT_GE(status.count(), 6);
}

TEST_F(Viewer, GoingToAPageNotYetProducedProducesIt) {
    viewer_.producePages();
    // Called without finishProducing, so the viewer has to produce up to page 7 before it can show
    // it.
    viewer_.gotoPage(7);
    EXPECT_EQ(viewer_.absolutePageNo(), 7);
}

TEST_F(Viewer, ZoomModesScaleThePage) {
    viewer_.producePages();
    viewer_.finishProducing();
    QWidget* page = viewer_.scrollBox()->widget();
    const int vpWidth = viewer_.scrollBox()->viewport()->width();
    const int vpHeight = viewer_.scrollBox()->viewport()->height();
    viewer_.setZoomMode(ReportViewer::ZoomMode::PageWidth);
    // The viewport is measured again here because a vertical scroll bar can narrow it once the
    // zoom changes.
    EXPECT_NEAR(page->width(), viewer_.scrollBox()->viewport()->width(), 2);
    EXPECT_GT(viewer_.scrollBox()->verticalScrollBar()->maximum(), 0);
    (void)vpWidth;
    viewer_.setZoomMode(ReportViewer::ZoomMode::WholePage);
    EXPECT_LE(page->height(), vpHeight + 1);
    viewer_.setZoomPercentage(100);
    // The scale is in pixels per millimetre: at 96 dots per inch, 100 % is 96 / 25.4, about 3.78.
    const double s100 = viewer_.scale();
    viewer_.setZoomPercentage(50);
    EXPECT_DOUBLE_EQ(viewer_.scale() * 2, s100);
    EXPECT_EQ(viewer_.zoomMode(), ReportViewer::ZoomMode::Percentage);
    EXPECT_EQ(viewer_.zoomPercentage(), 50);
    // 100 % is the page's real size on this screen.
    EXPECT_NEAR(s100, viewer_.logicalDpiX() / 25.4, 1e-9);
}

TEST_F(Viewer, RendersTheCurrentPageToPixels) {
    viewer_.producePages();
    viewer_.finishProducing();
    viewer_.setZoomPercentage(100);
    const QImage shot = viewer_.scrollBox()->widget()->grab().toImage();
    // Some dark pixels (text) on the white sheet.
    int dark = 0;
    // Samples every second pixel in both directions, a quarter of the image, which is enough to
    // find text.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            if (qGray(shot.pixel(x, y)) < 100)
                ++dark;
    EXPECT_GT(dark, 50);
}

TEST_F(Viewer, BackgroundFailureIsSignalledAndKeepsThePagesProduced) {
    // Kx30 begins at row 300 of 400, so page one and others are done before the error strikes.
    s_.report.detail()->setBeforePrint([&] {
        if (s_.report.fieldValue(QStringLiteral("G2")) == Variant(QStringLiteral("Kx30")))
            throw std::runtime_error("bad row");
    });
    QSignalSpy failed(&viewer_, &ReportViewer::errorOccurred);
    viewer_.producePages();
    EXPECT_EQ(viewer_.absolutePageNo(), 1);
    // Runs the event loop for up to five seconds, which lets the background production go on until
    // it fails.
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("bad row"));
    EXPECT_FALSE(viewer_.busy());
    EXPECT_GE(viewer_.pageCount(), 1);
    viewer_.gotoPage(2);
    // The minimum covers a run that kept a single page.
    EXPECT_EQ(viewer_.absolutePageNo(), std::min(2, viewer_.pageCount()));
}

TEST_F(Viewer, PrintsThroughThePrinterDevice) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    // Sends the printer's output to this file without a dialog; it is unset after printing so that
    // later tests do not inherit it.
    qputenv("PENDREC_PRINTER_PDF", out.toUtf8());
    s_.report.setDeviceType(QStringLiteral("Screen"));
    viewer_.producePages();
    viewer_.print();
    qunsetenv("PENDREC_PRINTER_PDF");
    // Printing switches to the printer for the run, and the report must have its own device back
    // afterwards.
    EXPECT_EQ(s_.report.deviceType(), QStringLiteral("Screen"));
    const QString text = pdfText(out);
    EXPECT_TRUE(text.contains(QStringLiteral("Página 1 de %1").arg(viewer_.pageCount())));
}

} // namespace

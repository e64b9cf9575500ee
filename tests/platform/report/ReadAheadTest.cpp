#include "ReportFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace pendrec;
using namespace pendrec::report;
using namespace pendrec::report::test;

namespace {

// Rows in memory, counting the rows read and the threads they were read on; next() fails at
// row `failAt` when asked.
class CountingPipeline : public MemoryPipeline {
public:
    using MemoryPipeline::MemoryPipeline;
    void next() override {
        if (++read_ == failAt)
            throw std::runtime_error("reading failed");
        if (std::this_thread::get_id() != mainThread_)
            offThread_ = true;
        MemoryPipeline::next();
    }
    int failAt = -1;
    std::atomic<int> read_{0};
    std::atomic<bool> offThread_{false};

private:
    std::thread::id mainThread_ = std::this_thread::get_id();
};

// Every text of a screen run with its page and place.
QStringList texts(SimpleReport& s, bool readAhead) {
    s.pipeline.setReadAhead(readAhead);
    s.report.setDeviceType(QStringLiteral("Screen"));
    s.report.print();
    QStringList out;
    for (const PlacedText& t : screenTexts(s.report))
        out << QStringLiteral("%1 %2 %3 %4").arg(t.page).arg(t.top).arg(t.left).arg(t.text);
    return out;
}

// Rows read on their own thread give the very pages, in the same order, with the same sums.
TEST(ReadAhead, SamePagesAsReadingOnTheRunsThread) {
    SimpleReport s;
    for (int i = 0; i < 3000; ++i)
        s.addRow(QStringLiteral("A%1").arg(i / 700), QStringLiteral("B%1").arg(i / 90),
                 QStringLiteral("C%1").arg(i / 13), Variant(Currency{(i * 7919 % 100000) - 30000}));
    const QStringList plain = texts(s, false);
    const int pages = s.report.pageCount();
    const QStringList ahead = texts(s, true);
    ASSERT_GT(pages, 10);
    EXPECT_EQ(s.report.pageCount(), pages);
    EXPECT_EQ(ahead, plain);
}

// An error on either side ends the run with that error and no file: one while reading reaches
// the run, one in a handler stops the reading thread (it reads a bounded distance ahead, not to
// the end).
TEST(ReadAhead, ErrorOnEitherSideStopsBothAndLeavesNoFile) {
    constexpr int kRows = 20000;
    struct Case {
        const char* name;
        int readFailsAt, handlerFailsAt;
        const char* message;
    };
    const Case cases[] = {
        {"reading", 700, -1, "reading failed"},
        {"handler", -1, 300, "handler failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Report r;
        CountingPipeline p({QStringLiteral("N")});
        for (int i = 0; i < kRows; ++i)
            p.addRow({Variant(i)});
        p.failAt = c.readFailsAt;
        p.setReadAhead(true);
        r.setPipeline(&p);
        r.detail()->setHeight(5);
        r.detail()->add<DBText>(QStringLiteral("n"), QStringLiteral("N"))->setGeometry(0, 0, 20, 4);
        r.detail()->setBeforePrint([&] {
            if (r.fieldValue(QStringLiteral("N")).toInt() == c.handlerFailsAt)
                throw std::runtime_error("handler failed");
        });
        r.setDeviceType(QStringLiteral("PDFFile"));
        r.setOutputFileName(dir.filePath(QStringLiteral("r.pdf")));
        try {
            r.print();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
        EXPECT_TRUE(p.offThread_);
        EXPECT_LT(p.read_, kRows / 2);
    }
}

} // namespace

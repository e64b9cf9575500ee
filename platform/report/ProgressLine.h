#pragma once

#include <QElapsedTimer>

namespace pendrec::report {

// A line on standard error that follows a long run to a file: rows read and pages written,
// rewritten in place a few times a second. Only when the deployment setting PENDREC_PROGRESS is
// "1" (pendrec-host sets it when its standard error is a terminal); otherwise it writes nothing.
class ProgressLine {
public:
    ProgressLine();
    // A negative page count leaves the pages out (a run that writes no pages).
    bool enabled() const { return enabled_; }
    void show(long long rows, int pages);
    // The final figures and the end of the line.
    void finish(long long rows, int pages);

private:
    void write(long long rows, int pages, bool last);

    bool enabled_ = false;
    QElapsedTimer since_;
};

} // namespace pendrec::report

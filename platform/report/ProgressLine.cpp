/*
 * Writes a run's progress to standard error, at most once per interval, by returning to the line's
 * start each time.
 */
#include "platform/report/ProgressLine.h"

#include <QByteArray>
#include <cstdio>

namespace pendrec::report {

namespace {
constexpr int kEveryMillis = 250;
}

ProgressLine::ProgressLine() : enabled_(qgetenv("PENDREC_PROGRESS") == "1") {
    since_.start();
}

void ProgressLine::show(long long rows, int pages) {
    // The timer starts at construction, so a run shorter than the interval shows only its final
    // line.
    if (!enabled_ || since_.elapsed() < kEveryMillis)
        return;
    since_.restart();
    write(rows, pages, false);
}

void ProgressLine::finish(long long rows, int pages) {
    // The final figures ignore the interval.
    if (enabled_)
        write(rows, pages, true);
}

void ProgressLine::write(long long rows, int pages, bool last) {
    if (pages < 0)
        std::fprintf(stderr, "\rpendrec: %lld linhas lidas%s", rows, last ? "\n" : "");
    else
        std::fprintf(stderr, "\rpendrec: %lld linhas lidas, %d páginas escritas%s", rows, pages,
                     last ? "\n" : "");
    std::fflush(stderr);
}

} // namespace pendrec::report

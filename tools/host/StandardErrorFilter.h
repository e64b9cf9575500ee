#pragma once

#include <mutex>
#include <thread>

// Keeps the libraries' own diagnostics off a headless run's standard error, which a scheduler
// mails: libxlsxwriter writes "[ERROR]" and "[WARNING]" lines of its own before the failure
// reaches the host, which then says it in its one last line. Everything else passes unchanged.
//
// While it runs, file descriptor 2 is a pipe read by a thread of its own that forwards the lines
// to the real standard error.
class StandardErrorFilter {
public:
    StandardErrorFilter();
    // Calls finish().
    ~StandardErrorFilter();
    StandardErrorFilter(const StandardErrorFilter&) = delete;
    StandardErrorFilter& operator=(const StandardErrorFilter&) = delete;

    // Puts the real standard error back and forwards what is still in the pipe; from any thread,
    // once (later calls do nothing).
    void finish();

private:
    void forward(int from);

    int real_ = -1;
    std::thread reader_;
    std::once_flag finished_;
};

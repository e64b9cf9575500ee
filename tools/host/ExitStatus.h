#pragma once

// The exit statuses of pendrec-host, which a scheduler reads (README.md, "Exit status"). Every
// status but Written comes with one last line on standard error that says why.
namespace exit_status {

// The report was written (--pdf, --xlsx), sent to the queue (--print), or the script ran with
// every expect holding and every print writing its report (the file replaced by the last one).
constexpr int Written = 0;
// It ran but wrote nothing: no rows, a refused filter, a message or the error window, a database
// or accounting failure, a target file that cannot be written (also past a size limit), a print
// job not written whole, a failed expect.
constexpr int NotWritten = 1;
// The command line or a script line cannot be run as written: fix the job, not the data (also a
// value a control did not take as written, a missing database or plug-in file, a target that is
// not a regular file or is a file the run has open).
constexpr int BadUsage = 2;
// Another program held the database locked longer than the host waits; nothing was written and
// the same run may succeed later. The value is EX_TEMPFAIL of <sysexits.h>.
constexpr int DatabaseBusy = 75;
// Stopped by a signal (SIGTERM, SIGINT, SIGHUP): 128 + its number, as a shell reports it; the
// run's part files are removed first.
constexpr int stoppedBy(int signal) {
    return 128 + signal;
}

} // namespace exit_status

// The signals of a failed write. The program ignores SIGPIPE and SIGXFSZ so
// that a write into a closed pipe or beyond the file-size limit fails with
// EPIPE or EFBIG, which it reports, instead of ending it; a child command
// gets them back as the program was started with them. Apart from the
// terminal's restore handlers (platform/signals.h), so that a program without
// a terminal (cwl, through the printer) needs none of those.
#pragma once

namespace coinspring {

// Ignores SIGPIPE and SIGXFSZ for the whole process. Call it before
// InstallTerminalRestoreHandlers, which then leaves the two ignored.
void IgnoreWriteFailureSignals();
// In a child process between fork and exec (async-signal-safe): puts SIGPIPE
// and SIGXFSZ back to what the program was started with, so that a child
// command meets the usual limits.
void ResetSignalsForChild();

}  // namespace coinspring

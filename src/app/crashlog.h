#pragma once
// The program's log, kept so that a failure on a family's computer can be
// diagnosed afterwards. "ilvor.log" in the log folder gets one entry per start
// and one per unexpected error; a native crash handler appends reports of hard
// crashes (access violations, aborts) to "crash-native.log" beside it.
// Writing the log never makes its caller fail.

#include <QString>

#include <exception>
#include <optional>

namespace ilvor::crashlog {

// Prepares the log in `folder` (created with its parents when missing): moves
// an "ilvor.log" larger than 2,000,000 bytes aside to "ilvor.old.log", opens
// "crash-native.log" for the native crash handler, writes the start entry and
// puts the unexpected-error hook in place. When the folder or files cannot be
// prepared the run has no log file and entries only go to standard error.
void install(const QString& folder, const QString& program, const QString& version);

// Echoes the text to standard error (when it has visible characters and the
// process has a standard error stream) and appends one time-stamped entry to
// the log file, if there is one. File-system failures are ignored.
void write(const QString& text);

// The log file in use, or none before install and when the log could not be prepared.
std::optional<QString> log_path();

// The unexpected-error hook: writes "Unexpected error:" and the error's full
// description to the log and, when a QApplication exists, apologises to the
// user in a warning (interaction::warning) that names the log file. The
// program's start-up points the interaction's unexpected-error handler at it,
// so every guarded slot hands it the errors it does not expect. Never throws.
// Before install it only echoes the description to standard error.
void excepthook(std::exception_ptr error);

// The error's full description: its kind, its message and the calls that
// reported it, innermost first.
QString describe(std::exception_ptr error);

// The apology's text, ending with the log file's path.
QString apology_text();

namespace detail {
// Undoes install: no log file, the native crash handler and the previous
// terminate handler restored. For tests, which install more than once.
void uninstall();
}  // namespace detail

}  // namespace ilvor::crashlog

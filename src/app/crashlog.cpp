/*
 * Keeps a running text log and records how the process fails, along two separate routes. C++
 * errors go through excepthook, which logs a description and then shows an apology when a
 * QApplication exists. Fatal signals go to a handler that writes straight to a descriptor opened
 * in advance, in a file of its own. install sets up both, and on_terminate joins them: an escaped
 * error takes the first route, while termination without one aborts and so arrives as SIGABRT.
 * Calling install again replaces the earlier set-up.
 */
#include "app/crashlog.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "ui/base/interaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace ilvor::crashlog {

namespace {

// In bytes, and compared only while the log is being prepared, so the file can grow past it during
// a run.
constexpr qint64 ROTATE_ABOVE = 2'000'000;
const QString LOG_NAME = QStringLiteral("ilvor.log");
const QString OLD_LOG_NAME = QStringLiteral("ilvor.old.log");
const QString NATIVE_LOG_NAME = QStringLiteral("crash-native.log");

// The current log file, or none.
std::optional<QString> _log;

// What install gave the unexpected-error hook.
struct Hook {
    bool installed = false;
    QString program;
    QString log_file;  // the path the apology names
    std::terminate_handler previous_terminate = nullptr;
};
Hook hook;

bool has_stderr()
{
    // F_GETFD fails on a closed descriptor, which is the case when the program was started without
    // a stderr.
    return ::fcntl(STDERR_FILENO, F_GETFD) != -1;
}

bool has_visible_text(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace()) return true;
    return false;
}

QString without_trailing_space(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

QString local_time_text()
{
    return QLocale::c().toString(clock::now_utc().toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---- the native crash handler ------------------------------------------------
// Everything the signal handler touches is prepared beforehand: it only calls
// async-signal-safe functions (write, time, backtrace_symbols_fd, raise).
namespace native {

// A signal's position here is also its index in previous, where the action it replaced is kept.
constexpr int SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int SIGNAL_COUNT = sizeof(SIGNALS) / sizeof(SIGNALS[0]);

// At -1 there is no report file, and the handler only raises the signal again.
int fd = -1;
std::array<char, 256> program_line{};  // "Program: <name> <version>\n"
std::array<struct sigaction, SIGNAL_COUNT> previous{};
bool handlers_set = false;
// A stack overflow leaves no room on the normal stack for a handler to run, so the handler gets
// this one.
alignas(16) std::array<char, 64 * 1024> alternate_stack;

void put(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        // write may take only part of the text; the loop sends the rest and gives up on an error,
        // since nothing can be reported from here.
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Writes a whole number in the given base; no allocation, no locale.
void put_number(unsigned long long value, unsigned base, int min_digits = 1)
{
    char digits[32];
    int n = 0;
    do {
        // Digits come out lowest first, are padded with zeros and then reversed: 7 in base 10 with
        // min_digits 2 is stored as 7, 0 and written as 07.
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && n < 32);
    while (n < min_digits && n < 32) digits[n++] = '0';
    char out[33];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
    put(out);
}

// The current UTC time as "YYYY-MM-DD HH:MM:SS UTC" (localtime is not
// async-signal-safe, so the date is worked out here).
void put_utc_time()
{
    const long long seconds = static_cast<long long>(::time(nullptr));
    long long days = seconds / 86400;
    const long long of_day = seconds % 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    days += 719468;
    // The shift above moves day 0 to 1 March of year 0, so a leap day falls at the end of its
    // year. An era is 400 years, or 146097 days. For 1970-01-01, days is 719468, which gives era
    // 4, doe 135080, yoe 369 and doy 306.
    const long long era = days / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For doy 306, mp is 10, day is 306 - 306 + 1 = 1 and month is
    // 10 - 9 = 1.
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the year that began the March before, hence the extra one:
    // 369 + 1600 + 1 = 1970.
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    put_number(static_cast<unsigned long long>(year), 10, 4);
    put("-");
    put_number(static_cast<unsigned long long>(month), 10, 2);
    put("-");
    put_number(static_cast<unsigned long long>(day), 10, 2);
    put(" ");
    put_number(static_cast<unsigned long long>(of_day / 3600), 10, 2);
    put(":");
    put_number(static_cast<unsigned long long>(of_day / 60 % 60), 10, 2);
    put(":");
    put_number(static_cast<unsigned long long>(of_day % 60), 10, 2);
    put(" UTC");
}

const char* signal_name(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV, invalid memory access";
    case SIGBUS: return "SIGBUS, bus error";
    case SIGILL: return "SIGILL, illegal instruction";
    case SIGFPE: return "SIGFPE, arithmetic error";
    case SIGABRT: return "SIGABRT, aborted";
    default: return "unknown signal";
    }
}

void on_fatal_signal(int sig, siginfo_t* info, void*)
{
    if (fd >= 0) {
        put("=== Hard crash at ");
        put_utc_time();
        put("\n");
        put(program_line.data());
        put("Signal ");
        put_number(static_cast<unsigned>(sig), 10);
        put(" (");
        put(signal_name(sig));
        put(")");
        if (info && info->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS)) {  // a real fault, not raise()
            put(" at address 0x");
            put_number(reinterpret_cast<unsigned long long>(info->si_addr), 16);
        }
        put("\nCalls, innermost first:\n");
        // A fixed array needs no allocation; calls beyond the 64 innermost are left out.
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        put("=== End of report\n\n");
    }
    // The handler was registered with SA_RESETHAND: the default action is back
    // in place, so the signal raised again ends the process as it would have.
    ::raise(sig);
}

void restore()
{
    // The old handlers go back before the descriptor is closed, so no handler can write to a
    // closed or reused number. Both checks make a repeated call harmless.
    if (handlers_set) {
        for (int i = 0; i < SIGNAL_COUNT; ++i) ::sigaction(SIGNALS[i], &previous[static_cast<size_t>(i)], nullptr);
        handlers_set = false;
    }
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Hands the open report file to the handlers; they own it from now on.
void start(int report_fd, const QString& program, const QString& version)
{
    // Without this, a second start would save on_fatal_signal itself as the previous action and
    // lose the descriptor still open.
    restore();
    fd = report_fd;
    const QByteArray line = (QStringLiteral("Program: ") + program + QLatin1Char(' ') + version).toUtf8();
    // Two bytes stay free for the newline and the terminator, so a longer line is cut at 254
    // bytes.
    const size_t length = std::min(static_cast<size_t>(line.size()), program_line.size() - 2);
    std::memcpy(program_line.data(), line.constData(), length);
    program_line[length] = '\n';
    program_line[length + 1] = '\0';

    // backtrace() loads its unwinder on first use, which may allocate: do it now.
    void* warm_up[4];
    ::backtrace(warm_up, 4);

    stack_t stack{};
    stack.ss_sp = alternate_stack.data();
    stack.ss_size = alternate_stack.size();
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_sigaction = on_fatal_signal;
    // SA_SIGINFO supplies the fault address and SA_ONSTACK selects the alternate stack.
    // SA_RESETHAND also means that a second fault of the same kind inside the handler ends the
    // process instead of looping.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SIGNAL_COUNT; ++i) ::sigaction(SIGNALS[i], &action, &previous[static_cast<size_t>(i)]);
    handlers_set = true;
}

}  // namespace native

// ---- preparing the log ---------------------------------------------------------

// Steps 1 to 4 of starting the log; false when any of them fails.
bool prepare(const QString& folder, const QString& program, const QString& version)
{
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) return false;
    const QDir dir(folder);
    // Set before steps that can still fail; install clears it again when this returns false.
    _log = dir.filePath(LOG_NAME);

    const QFileInfo current(*_log);
    // A log of exactly 2,000,000 bytes stays; one byte more and it is renamed, and the next write
    // creates a fresh file.
    if (current.exists() && current.size() > ROTATE_ABOVE) {
        // rename(2) replaces an older file of the same name in one step.
        const QByteArray from = QFile::encodeName(*_log);
        const QByteArray to = QFile::encodeName(dir.filePath(OLD_LOG_NAME));
        if (std::rename(from.constData(), to.constData()) != 0) return false;
    }

    const QByteArray native_path = QFile::encodeName(dir.filePath(NATIVE_LOG_NAME));
    // O_APPEND keeps the reports of earlier crashes, and O_CLOEXEC keeps programs started from
    // this one from inheriting the descriptor.
    const int fd = ::open(native_path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    native::start(fd, program, version);
    return true;
}

[[noreturn]] void on_terminate()
{
    if (const std::exception_ptr error = std::current_exception()) {
        excepthook(error);
        // _Exit raises no signal, so the error is not reported a second time as a hard crash, and
        // it runs no static destructors or exit handlers.
        std::_Exit(1);
    }
    std::abort();  // no error to report: a hard failure for the native handler
}

QString type_name_of_current_exception()
{
    // Gives a type only while an exception is being handled, so call this from inside a catch
    // block.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return QStringLiteral("unknown error");
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type->name());
}

QString calls_here()
{
    // An exception carries no stack, so these are the calls leading to the report, not necessarily
    // to the throw.
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    // The names share one allocated block with the pointer array, so freeing the array frees them
    // all.
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    QString text;
    if (!symbols) return text;
    constexpr int OWN_FRAMES = 2;  // calls_here and describe
    for (int i = OWN_FRAMES; i < count; ++i)
        text += QStringLiteral("\n  ") + QString::fromLocal8Bit(symbols.get()[i]);
    return text;
}

}  // namespace

void install(const QString& folder, const QString& program, const QString& version)
{
    native::restore();
    // On failure the program carries on without any log file: write then only echoes to stderr.
    if (!prepare(folder, program, version)) {
        native::restore();
        _log.reset();
    }
    write(QStringLiteral("--- ") + program + QLatin1Char(' ') + version + QStringLiteral(" starting (Qt ") +
          QString::fromLatin1(qVersion()) + QStringLiteral(", ") + QSysInfo::prettyProductName() +
          QLatin1Char(')'));

    // Saved on the first install only; a later one would get on_terminate back as its own
    // predecessor.
    if (!hook.installed) hook.previous_terminate = std::set_terminate(on_terminate);
    hook.installed = true;
    hook.program = program;
    hook.log_file = QDir::toNativeSeparators(QDir(folder).filePath(LOG_NAME));
}

void write(const QString& text)
{
    // Blank text is not echoed, but it still gets a timed entry in the log.
    if (has_visible_text(text) && has_stderr()) {
        const QByteArray echo = text.toUtf8() + '\n';
        std::fwrite(echo.constData(), 1, static_cast<size_t>(echo.size()), stderr);
        std::fflush(stderr);
    }
    if (!_log) return;
    const QByteArray entry =
        (QLatin1Char('[') + local_time_text() + QStringLiteral("] ") + without_trailing_space(text) +
         QLatin1Char('\n'))
            .toUtf8();
    QFile file(*_log);
    // Opening the file for each entry leaves nothing waiting in a buffer if the process dies
    // afterwards.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    file.write(entry);  // one write; a failure loses the entry and nothing more
    file.close();
}

std::optional<QString> log_path()
{
    return _log;
}

QString describe(std::exception_ptr error)
{
    // Rethrowing a null pointer is undefined, so it is answered before the try.
    if (!error) return QStringLiteral("no error");
    QString kind;
    QString message;
    try {
        // Rethrowing is the way to reach the type and message behind an exception_ptr.
        std::rethrow_exception(error);
    } catch (const ilvor::Error& e) {
        kind = type_name_of_current_exception();
        message = e.message();
    } catch (const std::exception& e) {
        kind = type_name_of_current_exception();
        message = QString::fromUtf8(e.what());
    } catch (...) {
        kind = type_name_of_current_exception();
        message = QStringLiteral("(an error that carries no message)");
    }
    return kind + QStringLiteral(": ") + message + QStringLiteral("\nCalls that reported it, innermost first:") +
           calls_here();
}

QString apology_text()
{
    // The path in hook is filled in even when preparing the log failed, so _log decides whether it
    // is named.
    const QString file = _log ? hook.log_file : QStringLiteral("(no log file)");
    return QStringLiteral("Sorry, something went wrong. Please try again.\n\n"
                          "If it keeps happening, send this file to support:\n") +
           file;
}

void excepthook(std::exception_ptr error)
{
    // Logging and the message box are guarded separately: a failure in one does not stop the
    // other, and no new error escapes into on_terminate.
    try {
        write(QStringLiteral("Unexpected error:\n") + describe(error));
    } catch (...) {
    }
    // A message box needs a QApplication, so a console program, or an error before one exists,
    // gets the log entry alone.
    if (!hook.installed || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    try {
        interaction::warning(nullptr, hook.program, apology_text());
    } catch (...) {
    }
}

namespace detail {

void uninstall()
{
    native::restore();
    _log.reset();
    // Must come before hook is cleared, which would lose the saved handler; after that, a new
    // install starts as if it were the first.
    if (hook.installed) std::set_terminate(hook.previous_terminate);
    hook = Hook{};
}

}  // namespace detail

}  // namespace ilvor::crashlog

#pragma once
// A process's way to its first painted window, shared by the program's start
// (bench_startup) and its floor, a bare Qt window (bench_bare_window): each runs
// in a fresh process, shows its window, waits for the window's first paint and
// prints when that was (this system's monotonic clock, which every process
// shares) and the processor time the process had used by then. The process
// that started it takes the wall time from just before the start.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace ilvor::bench {

// The processor time of the whole process (every thread) in milliseconds.
inline double first_paint_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double monotonic_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Shows window with `show` and returns once it has been painted the first
// time: its own paint event and those of its children, which Qt paints in the
// same pass (it may be painted while `show` runs).
template <class Show>
void wait_for_first_paint(QWidget& window, Show&& show)
{
    struct Watch : QObject {
        QEventLoop loop;
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !painted) {
                painted = true;
                // After the pass that paints the children too.
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            }
            return false;
        }
    } watch;
    window.installEventFilter(&watch);
    show();
    if (!watch.painted) watch.loop.exec();
    window.removeEventFilter(&watch);
}

// Printed by the fresh process at its first paint.
inline void print_first_paint()
{
    std::printf("painted %.3f %.3f\n", monotonic_ms(), first_paint_cpu_ms());
    std::fflush(stdout);
}

// One fresh process of program (with the environment given) up to the first
// paint it prints: wall time from just before the start, and the processor
// time the process reports. Negative wall time when it printed none.
struct FirstPaint {
    double wall_ms = -1;
    double cpu_ms = -1;
};

inline FirstPaint first_paint_of(const QString& program, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double begin = monotonic_ms();
    child.start(program, {});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return {};
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 3 && words[0] == "painted") return {words[1].toDouble() - begin, words[2].toDouble()};
    }
    return {};
}

}  // namespace ilvor::bench

#pragma once
// For a check that something did not happen after a delay: runs the window's
// thread's events until a timer of `ms` started now has fired. Timers fire in
// the order they fall due, so every timer of the thread that was started
// before with at most that delay has fired by then, however busy the machine.

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace ilvor::testing {

inline void let_delay_pass(int ms)
{
    QTimer after;
    after.setSingleShot(true);
    after.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&after, &QTimer::timeout);
    after.start(ms);
    if (!fired.wait(ms + 20000)) ADD_FAILURE() << "a timer of " << ms << " ms never fired";
}

}  // namespace ilvor::testing

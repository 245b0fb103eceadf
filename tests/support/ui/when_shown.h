#pragma once
// Acts on a window that the code under test opens, once it is up: the window
// is looked for every few milliseconds while that code runs its own event
// loops (a dialog's, the busy bar's), so a test neither depends on when the
// window shows nor hangs when it never does.
//
//   ilvor::testing::WhenShown closer(QStringLiteral("the print preview"),
//                                    ilvor::testing::of_kind<QPrintPreviewDialog>(),
//                                    [](QWidget& preview) { preview.close(); });
//   print_preview::print_preview(...);   // returns once the preview is closed
//
// A window that does not show within the bound fails the test, naming it; from
// then on every modal window and menu that shows is closed, so that the code
// under test returns. A watch that goes without having acted fails the test too.
// A watch for a window that may or may not show (Showing::Optional) looks for
// it for as long as it lives, and fails nothing.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>

namespace ilvor::testing {

class WhenShown {
public:
    using Match = std::function<bool(QWidget&)>;
    using Act = std::function<void(QWidget&)>;

    // Long enough for a window to come up on a machine busy with other work,
    // short enough that a test that waits in vain fails within seconds.
    static constexpr int BOUND_MS = 20000;

    enum class Showing { Required, Optional };

    // Acts once on the first visible top-level window that `match` accepts.
    // `what` names the window in the failure.
    WhenShown(QString what, Match match, Act act, int bound_ms = BOUND_MS, Showing showing = Showing::Required);
    ~WhenShown();
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

    bool acted() const { return acted_; }
    // Acted, or given up on: safe to ask from another thread.
    bool done() const { return done_; }

private:
    void look();

    QString what_;
    Match match_;
    Act act_;
    int bound_ms_;
    Showing showing_;
    QElapsedTimer waited_;
    QTimer timer_;
    bool acted_ = false;
    bool gave_up_ = false;
    std::atomic<bool> done_ = false;
};

// Accepts a window of class `Window` (or derived from it).
template <class Window>
WhenShown::Match of_kind()
{
    return [](QWidget& window) { return qobject_cast<Window*>(&window) != nullptr; };
}

// Accepts the window that has the keyboard when it has `title`.
WhenShown::Match active_titled(const QString& title);

// Closes every modal window and menu that is up: rejects a dialog, closes any other.
void close_modal_windows();

}  // namespace ilvor::testing

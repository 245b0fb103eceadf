#pragma once
// Where the keyboard is after a dialog or box closes: the window it was opened
// over is the active window again, with the focus on the control that opened
// it (or on the one the test names as the next thing to do).
//
// Only a window system with a window manager decides which window is active:
// under X (QT_QPA_PLATFORM=xcb, as scripts/test.sh runs the tables of every
// dialog) the check waits for the manager to hand the keyboard on and then
// fails when the window beneath is not the active one. On the offscreen
// platform, which activates whatever it is told to, it checks only the
// control the window beneath gives the keyboard to once it is active.

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>

namespace ilvor::testing {

// A window for dialogs to open over: a field, and the button that opens them.
struct BeneathWindow {
    explicit BeneathWindow(const QString& opener_text = QStringLiteral("Open"))
    {
        window.setWindowTitle(QStringLiteral("Beneath"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit);
        opener = new QPushButton(opener_text);
        layout->addWidget(opener);
        window.resize(500, 300);
    }
    QWidget window;
    QPushButton* opener = nullptr;
};

// How long the window system may take to hand the keyboard to a window on a
// machine busy with other work, before a test fails.
constexpr int KEYBOARD_BOUND_MS = 20000;

inline bool real_windows()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// What a screen reader or a person calls the widget, for failure messages.
inline QString keyboard_name(const QWidget* widget)
{
    if (!widget) return QStringLiteral("(nothing)");
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    if (!widget->windowTitle().isEmpty() && widget->isWindow()) return widget->windowTitle();
    const QString text = widget->property("text").toString();
    if (!text.isEmpty()) return text;
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

// Shows `window` and gives it the keyboard, as a click on its title bar
// would; under X through the window manager, and true only once the manager
// made it the active window. (A dialog's QWindow counts itself active while
// the window it stands over is, so the check is on the active window itself.)
inline bool give_keyboard(QWidget& window)
{
    window.show();
    if (real_windows()) {
        window.raise();
        if (QWindow* handle = window.windowHandle()) handle->requestActivate();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, KEYBOARD_BOUND_MS);
    }
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window, KEYBOARD_BOUND_MS);
}

// After every dialog and box over `beneath` closed: `beneath` is the active
// window and the keyboard is on `on`.
inline void expect_keyboard_back(QWidget& beneath, const QWidget* on, const std::string& where)
{
    QWidget* window = beneath.window();
    if (real_windows()) {
        // Waited for until the manager has handed the keyboard on, within a
        // bound; the checks below say what was found.
        (void)QTest::qWaitFor(
            [&] { return QApplication::activeWindow() == window && QApplication::focusWidget() == on; },
            KEYBOARD_BOUND_MS);
        EXPECT_EQ(QApplication::activeWindow(), window)
            << where << ": the active window is " << keyboard_name(QApplication::activeWindow()).toStdString()
            << ", not " << keyboard_name(window).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), on)
            << where << ": the keyboard is on " << keyboard_name(QApplication::focusWidget()).toStdString()
            << ", not " << keyboard_name(on).toStdString();
    } else {
        EXPECT_EQ(window->focusWidget(), on)
            << where << ": the window beneath has the keyboard on "
            << keyboard_name(window->focusWidget()).toStdString() << ", not " << keyboard_name(on).toStdString();
    }
}

}  // namespace ilvor::testing

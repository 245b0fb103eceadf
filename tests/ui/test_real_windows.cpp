// Windows opening and closing on a real display with a window manager: after
// a dialog closes, and after a dialog that closes straight after a box of its
// own, the window beneath has the keyboard, on the control that opened the
// dialog. Only a window system and a window manager decide which window is
// active, so these tests run under X (scripts/test.sh starts a virtual display
// and a window manager for them) and are skipped on the offscreen platform.
#include "core/base/places.h"
#include "core/secrets/passcode.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "support/temp_data_dir.h"
#include "support/ui/buttons.h"
#include "support/ui/keyboard_back.h"
#include "support/ui/results_family.h"
#include "support/ui/when_shown.h"
#include "ui/base/interaction.h"
#include "ui/parent/marking_dialog.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/dialogs/passcode_ui.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

using namespace ilvor;

namespace {

const QString PIN = QStringLiteral("2468");

// Skips the test away from a real window system; where scripts/test.sh asks
// for one (ILVOR_REAL_DISPLAY), running without one fails instead.
#define NEEDS_REAL_WINDOWS()                                                                                    \
    do {                                                                                                        \
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {                                         \
            if (!qEnvironmentVariableIsEmpty("ILVOR_REAL_DISPLAY"))                                             \
                FAIL() << "no X display: the platform is " << QGuiApplication::platformName().toStdString();     \
            GTEST_SKIP() << "window activation needs a real X display and window manager (QT_QPA_PLATFORM=xcb)"; \
        }                                                                                                       \
    } while (false)

QString name_of(const QWidget* widget)
{
    if (!widget) return QStringLiteral("(nothing)");
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// A person at the keyboard: each step waits for the window it names to come
// up and take the keyboard (active), then presses keys in it. A window that
// never takes the keyboard is noted and every modal window closed, so the
// test goes on.
class AtTheKeyboard {
public:
    using Keys = std::function<void(QWidget& window)>;

    void then(const QString& window_title, Keys keys) { steps_.push_back({window_title, std::move(keys)}); }

    // Runs `open` (which opens the first window and returns once it closed)
    // with the steps answered as their windows come.
    void run(const std::function<void()>& open)
    {
        watch_next();
        open();
        watches_.clear();
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps left, the next in \""
                                    << steps_.front().title.toStdString() << "\"";
    }

private:
    struct Step {
        QString title;
        Keys keys;
    };

    // Watches for the next step's window; the keys pressed there may open the
    // window of the step after it, which its own watch answers meanwhile.
    void watch_next()
    {
        if (steps_.empty()) return;
        const QString title = steps_.front().title;
        watches_.push_back(std::make_unique<ilvor::testing::WhenShown>(
            QStringLiteral("the window \"") + title + QStringLiteral("\" with the keyboard"),
            ilvor::testing::active_titled(title), [this](QWidget& window) {
                Step step = std::move(steps_.front());
                steps_.pop_front();
                watch_next();
                step.keys(window);
            }));
    }

    std::deque<Step> steps_;
    std::vector<std::unique_ptr<ilvor::testing::WhenShown>> watches_;
};

void key(QWidget& window, Qt::Key pressed)
{
    QWidget* focused = window.focusWidget();
    QTest::keyClick(focused ? focused : &window, pressed);
}

// Presses `pressed` on the button of `window` that shows `text`, with the keyboard on it.
void key_on(QWidget& window, const QString& text, Qt::Key pressed)
{
    QPushButton* button = ilvor::testing::find_button(window, text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, pressed);
}

// A window beneath the dialogs, with the button that opens them.
class RealWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEEDS_REAL_WINDOWS();
        interaction::set_interaction(nullptr);  // the real dialogs and boxes
        beneath.show();
        beneath.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&beneath, ilvor::testing::WhenShown::BOUND_MS))
            << "the window beneath never took the keyboard";
        opener->setFocus(Qt::TabFocusReason);
    }

    // After the dialogs closed: the window beneath has the keyboard on `opener`.
    void expect_back_beneath(const std::string& where) { ilvor::testing::expect_keyboard_back(beneath, opener, where); }

    ilvor::testing::BeneathWindow below;
    QWidget& beneath = below.window;
    QPushButton* opener = below.opener;
};

TEST_F(RealWindows, AfterTheGrownUpUnlocksAChildsPadTheWindowBeneathHasTheKeyboard)
{
    ilvor::testing::TempDataDir data;
    storage::Database db(data.file("ilvor.db"));
    settings::set(db, settings::PARENT_PIN_HASH, security::hash_secret(PIN));
    const storage::Student ann = db.add_student(QStringLiteral("Ann"), 2);
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("1357"));
    pin_gate::PinLockout lockout;

    AtTheKeyboard person;
    person.then(QStringLiteral("Ann's secret code"),
                [](QWidget& pad) { key_on(pad, QStringLiteral("I forgot - ask a grown-up"), Qt::Key_Space); });
    person.then(QStringLiteral("Parent PIN"), [](QWidget& gate) {
        QTest::keyClicks(gate.focusWidget(), PIN);
        key(gate, Qt::Key_Return);
    });
    person.then(places::APP_NAME, [](QWidget& box) { key(box, Qt::Key_Return); });  // OK on "Unlocked..."
    bool through = false;
    person.run([&] { through = passcode_ui::unlock(opener, db, ann, lockout); });
    EXPECT_TRUE(through);
    expect_back_beneath("unlocked");
}

// The question about typed marks: Cancel (by Escape) goes back to the dialog
// with the keyboard in the mark box; Don't save closes it, and the window
// beneath has the keyboard.
TEST_F(RealWindows, AfterTheMarksQuestionTheKeyboardIsInTheWindowItLeavesOpen)
{
    ilvor::testing::ResultsFamily family;
    const auto paper = family.add_paper(ilvor::testing::written_paper());
    const storage::Student ann = family.db->add_student("Ann", 3);
    const qint64 attempt = family.take(ann.id, paper, ilvor::testing::written_answers());
    const QString title = QStringLiteral("Ann - Written work");

    for (const Qt::Key drop : {Qt::Key_Space, Qt::Key_Return}) {
        AtTheKeyboard person;
        QPointer<QWidget> typed_in;
        person.then(title, [&](QWidget& dialog) {
            typed_in = dialog.focusWidget();
            QTest::keyClick(typed_in, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(typed_in, QStringLiteral("1"));
            key(dialog, Qt::Key_Escape);
        });
        person.then(places::APP_NAME, [](QWidget& question) { key(question, Qt::Key_Escape); });  // Cancel
        person.then(title, [&](QWidget& dialog) {
            EXPECT_EQ(dialog.focusWidget(), typed_in.data()) << name_of(dialog.focusWidget()).toStdString();
            auto* box = qobject_cast<QDoubleSpinBox*>(typed_in.data());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->value(), 1.0);  // the typing is there
            key(dialog, Qt::Key_Escape);
        });
        person.then(places::APP_NAME, [drop](QWidget& question) { key_on(question, QStringLiteral("Don't save"), drop); });
        person.run([&] {
            parent::AttemptDetailDialog dialog(*family.db, *family.db->get_attempt(attempt), ann, opener);
            interaction::exec(dialog);
        });
            expect_back_beneath("don't save");
        EXPECT_EQ(family.db->get_responses(attempt).at(QStringLiteral("q3")).score, std::nullopt);
    }
}

}  // namespace

// Return and the keypad's Enter in every dialog the program opens, and in its
// message boxes: on a focused button they press that button, once, and no
// other (no default button of the dialog instead); in a field they press the
// dialog's default button where it has one, and nothing where it has none.
#include "support/ui/every_dialog.h"
#include "support/ui/when_shown.h"
#include "support/ui/keyboard_back.h"
#include "support/ui/wait_until.h"

#include "ui/base/interaction.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace ilvor;

namespace {

// What a key press can go to: the buttons and fields a user can focus.
std::vector<QWidget*> focusable(QWidget& window, bool buttons)
{
    std::vector<QWidget*> found;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const bool wanted = buttons ? qobject_cast<QAbstractButton*>(widget) != nullptr
                                    : (qobject_cast<QLineEdit*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
                                          || qobject_cast<QAbstractSpinBox*>(widget);
        if (wanted && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            found.push_back(widget);
    }
    return found;
}

QString named(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text();
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

// The presses of every button of a window from now on.
class Presses {
public:
    explicit Presses(QWidget& window)
    {
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            buttons_.push_back(named(button));
            spies_.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
        }
    }
    // Each pressed button's name, as often as it was pressed.
    QStringList pressed() const
    {
        QStringList names;
        for (std::size_t i = 0; i < spies_.size(); ++i)
            for (int n = 0; n < spies_[i]->count(); ++n) names << buttons_[i];
        return names;
    }

private:
    QStringList buttons_;
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
};

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};
const Key KEYS[] = {{Qt::Key_Return, Qt::NoModifier, "Return"}, {Qt::Key_Enter, Qt::KeypadModifier, "Enter"}};

class ReturnKey : public ilvor::testing::EveryDialog {
protected:
    // The dialogs, and message boxes made as the program makes them.
    std::vector<DialogCase> windows()
    {
        std::vector<DialogCase> all = dialogs();
        const auto box = [this](interaction::Box kind, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton default_button) {
            return [=, this](const Check& check) {
                const auto shown = interaction::make_box(window.get(), kind, QStringLiteral("Remove Mia?"),
                                                         QStringLiteral("Her results go too."), buttons, default_button);
                shown->show();
                settle(*shown);
                check(*shown, {});
            };
        };
        all.push_back(keyboard_comes_back(
            "yes or no", box(interaction::Box::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)));
        all.push_back(keyboard_comes_back("three answers",
                                          box(interaction::Box::Warning,
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save)));
        all.push_back(
            keyboard_comes_back("information", box(interaction::Box::Information, QMessageBox::Ok, QMessageBox::Ok)));
        return all;
    }

    // Opens the case afresh and, at its step `step`, focuses its `index`th
    // button or field and presses `key` there: what was pressed, or "not
    // reached" when the step or the control was not there.
    std::optional<QStringList> press(const DialogCase& c, std::size_t step, std::size_t index, bool buttons,
                                     const Key& key, QString* wanted_default = nullptr)
    {
        std::optional<QStringList> pressed;
        std::size_t at = 0;
        c.open([&](QDialog& dialog, const QStringList&) {
            if (at++ != step) return;
            const std::vector<QWidget*> targets = focusable(dialog, buttons);
            if (index >= targets.size()) return;
            QWidget* target = targets[index];
            // The keyboard in the dialog as the window system gives it.
            if (!ilvor::testing::give_keyboard(dialog)) return;
            target->setFocus(Qt::TabFocusReason);
            if (!ilvor::testing::wait_until([&] { return target->hasFocus(); }, "the keyboard on the control")) return;
            if (wanted_default) {
                wanted_default->clear();
                for (auto* button : dialog.findChildren<QPushButton*>())
                    if (button->isDefault() && button->isVisible() && button->isEnabled()) *wanted_default = named(button);
            }
            const Presses presses(dialog);
            // A window of the toolkit's own that a press opens (a menu, the
            // preview's printer dialog) is closed once it is up, as a user would.
            const ilvor::testing::WhenShown closer(
                QStringLiteral("a window the key opened"),
                [&dialog](QWidget& opened) {
                    return &opened == QApplication::activePopupWidget()
                           || (&opened == QApplication::activeModalWidget() && &opened != &dialog);
                },
                [](QWidget& opened) {
                    if (auto* modal = qobject_cast<QDialog*>(&opened))
                        modal->reject();
                    else
                        opened.close();
                },
                ilvor::testing::WhenShown::BOUND_MS, ilvor::testing::WhenShown::Showing::Optional);
            // The key goes where the focus is, as a typed key does.
            QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
            pressed = presses.pressed();
        });
        return pressed;
    }
};

}  // namespace

TEST_F(ReturnKey, OnAFocusedButtonReturnOrEnterPressesThatButtonAloneInEveryDialog)
{
    QStringList tried;
    int buttons_pressed = 0;
    const std::vector<DialogCase> cases = windows();
    for (const DialogCase& c : cases) {
        // The buttons of each step of the dialog, as it shows them.
        std::vector<QStringList> steps;
        c.open([&](QDialog& dialog, const QStringList&) {
            tried << classes_of(dialog);
            QStringList names;
            for (QWidget* button : focusable(dialog, true)) names << named(button);
            steps.push_back(names);
        });
        for (std::size_t step = 0; step < steps.size(); ++step)
            for (std::size_t index = 0; index < static_cast<std::size_t>(steps[step].size()); ++index)
                for (const Key& key : KEYS) {
                    const QString button = steps[step][static_cast<qsizetype>(index)];
                    const std::string where = std::string(c.name) + " step " + std::to_string(step + 1) + ", "
                                              + key.name + " on " + button.toStdString();
                    const std::optional<QStringList> pressed = press(c, step, index, true, key);
                    ASSERT_TRUE(pressed.has_value()) << where << ": not reached";
                    EXPECT_EQ(*pressed, QStringList{button}) << where;
                    ++buttons_pressed;
                }
    }
    EXPECT_GT(buttons_pressed, 100);
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
    // A dialog added to the program is tried here too, or this fails.
    EXPECT_EQ(untried(dialog_classes_in_source(), tried), QStringList());
}

TEST_F(ReturnKey, InAFieldReturnPressesTheDialogsDefaultButtonOrNothing)
{
    int fields = 0;
    QStringList with_default;
    for (const DialogCase& c : dialogs()) {
        std::vector<int> steps;
        c.open([&](QDialog& dialog, const QStringList&) { steps.push_back(int(focusable(dialog, false).size())); });
        for (std::size_t step = 0; step < steps.size(); ++step)
            for (std::size_t index = 0; index < static_cast<std::size_t>(steps[step]); ++index) {
                const std::string where = std::string(c.name) + " step " + std::to_string(step + 1) + ", field "
                                          + std::to_string(index + 1);
                QString wanted;
                const std::optional<QStringList> pressed = press(c, step, index, false, KEYS[0], &wanted);
                ASSERT_TRUE(pressed.has_value()) << where << ": not reached";
                EXPECT_EQ(*pressed, wanted.isEmpty() ? QStringList() : QStringList{wanted}) << where;
                if (!wanted.isEmpty()) with_default << wanted;
                ++fields;
            }
    }
    EXPECT_GT(fields, 5);
    // The dialogs with fields and a default button: the wizard's Next, the marks' Save.
    EXPECT_TRUE(with_default.contains(QStringLiteral("Next"))) << with_default.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(with_default.contains(QStringLiteral("Save marks"))) << with_default.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
}

/*
 * Answers dialogs, message boxes and file choosers without a person: the constructor installs a
 * Runner as the program's interaction object, and the destructor puts the previous one back. Each
 * dialog, box or chooser that reaches the Runner is first recorded in the owner's public vectors,
 * then takes the front entry of the matching queue, or gets a fixed answer when that queue is
 * empty. Tests fill the queues before they act, in the order in which the questions will come.
 */
#include "support/ui/answering.h"

#include "ui/base/save_folder.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace ilvor::testing {

class Answering::Runner : public interaction::Interaction {
public:
    explicit Runner(Answering& owner) : owner_(owner) {}

    int exec(QDialog& dialog) override
    {
        const QString title = dialog.windowTitle();
        owner_.dialogs.push_back(title.isEmpty() ? QString::fromLatin1(dialog.metaObject()->className()) : title);
        if (owner_.dialog_answers_.empty()) {
            dialog.reject();
            return QDialog::Rejected;
        }
        // The answer leaves the queue before it runs, so an answer that itself opens a dialog can
        // queue one for it; still at the front, it would be taken again by the inner dialog.
        auto answer = std::move(owner_.dialog_answers_.front());
        owner_.dialog_answers_.pop_front();
        const int result = answer(dialog);
        // Code that reads dialog.result() after the run gets the same value as exec returns.
        dialog.setResult(result);
        return result;
    }

    QMessageBox::StandardButton message(QWidget* parent, interaction::Box kind, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override
    {
        owner_.messages.push_back({kind, title, text});
        if (!owner_.buttons_.empty()) {
            const BoxAnswer answer = owner_.buttons_.front();
            owner_.buttons_.pop_front();
            if (answer.key == Qt::Key_unknown) return answer.button;
            const std::unique_ptr<QMessageBox> box =
                interaction::make_box(parent, kind, title, text, buttons, default_button);
            box->show();
            if (QAbstractButton* on = box->button(answer.key_on)) on->setFocus(Qt::TabFocusReason);
            QWidget* focused = box->focusWidget();
            QTest::keyClick(focused ? focused : box.get(), answer.key);
            // A key that clicks nothing leaves clickedButton() null, which comes back as NoButton.
            return box->standardButton(box->clickedButton());
        }
        if (buttons == QMessageBox::Ok) return QMessageBox::Ok;
        if (buttons.testFlag(QMessageBox::No)) return QMessageBox::No;
        if (buttons.testFlag(QMessageBox::Cancel)) return QMessageBox::Cancel;
        return QMessageBox::NoButton;
    }

    QString open_file(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return next_file({parent, caption, folder, filter});
    }
    QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filter) override
    {
        return next_file({parent, caption, suggested, filter});
    }

    void unexpected(std::exception_ptr error) noexcept override
    {
        // Describing or storing the error can throw, and an exception leaving a noexcept function
        // would end the whole test program.
        try {
            owner_.errors.push_back(interaction::describe_error(error));
        } catch (...) {
        }
    }

private:
    QString next_file(AskedFile asked)
    {
        owner_.files_asked.push_back(std::move(asked));
        if (owner_.files_.empty()) return {};
        QString path = owner_.files_.front();
        owner_.files_.pop_front();
        return path;
    }

    Answering& owner_;
};

// The Runner keeps only a reference to this object; previous_ is the last member, so the queues
// and vectors it uses exist before it is installed.
Answering::Answering() : previous_(interaction::set_interaction(std::make_unique<Runner>(*this)))
{
    save_folder::forget();  // each test saves as a fresh run of the program would
}

Answering::~Answering()
{
    interaction::set_interaction(std::move(previous_));
}

void Answering::next_button(QMessageBox::StandardButton button)
{
    buttons_.push_back({button, Qt::Key_unknown});
}

void Answering::next_key(Qt::Key key, QMessageBox::StandardButton on)
{
    buttons_.push_back({QMessageBox::NoButton, key, on});
}

void Answering::next_dialog(DialogAnswer answer)
{
    dialog_answers_.push_back(std::move(answer));
}

void Answering::next_file(const QString& path)
{
    files_.push_back(path);
}

std::vector<QString> Answering::texts() const
{
    std::vector<QString> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

const ShownMessage& Answering::last() const
{
    // Static, so that the returned reference stays valid: ADD_FAILURE marks the test failed but
    // lets it run on.
    static const ShownMessage none{interaction::Box::Information, {}, {}};
    if (messages.empty()) {
        ADD_FAILURE() << "no message box was shown";
        return none;
    }
    return messages.back();
}

}  // namespace ilvor::testing

#pragma once
// Answers the program's dialogs, message boxes and file choosers in tests, and
// keeps what was shown and every unexpected error, so a test neither hangs on a
// modal box nor misses an error that a slot swallowed.
//
//   testing::Answering answers;              // installed until it goes
//   answers.next_button(QMessageBox::Yes);   // the next message box's answer
//   answers.next_dialog([](QDialog& d) { ...; return QDialog::Accepted; });
//   ... act ...
//   EXPECT_TRUE(answers.errors.empty());

#include "ui/base/interaction.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ilvor::testing {

struct ShownMessage {
    interaction::Box kind;
    QString title;
    QString text;
};

// A file chooser that was opened: its parent, caption, folder or suggested
// name, and filter.
struct AskedFile {
    QWidget* parent;
    QString caption;
    QString initial;
    QString filter;
};

class Answering {
public:
    using DialogAnswer = std::function<int(QDialog&)>;

    Answering();
    ~Answering();
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

    // Queued answers, used in order. A message box without a queued answer is
    // answered OK when that is its only button, else No, else Cancel (as if
    // closed). A dialog without a queued answer is rejected, file choosers
    // without one are cancelled.
    void next_button(QMessageBox::StandardButton button);
    // The next message box is shown for real, as the program shows it, and
    // answered by pressing `key` on the widget that has its focus (or on the
    // box): Return shows which answer is its default.
    // With `on`, the key is pressed on that button, the keyboard moved to it first.
    void next_key(Qt::Key key, QMessageBox::StandardButton on = QMessageBox::NoButton);
    void next_dialog(DialogAnswer answer);
    void next_file(const QString& path);

    std::vector<ShownMessage> messages;
    // Window titles (or class names when untitled) of the dialogs run, in order.
    std::vector<QString> dialogs;
    // The file choosers opened, in order.
    std::vector<AskedFile> files_asked;
    // Descriptions of the unexpected errors reported.
    std::vector<QString> errors;

    // The texts of every message shown, in order.
    std::vector<QString> texts() const;
    // The last message shown; fails the test when none was.
    const ShownMessage& last() const;

private:
    class Runner;
    friend class Runner;
    // A queued answer to a message box: a button, or a key pressed on the real box.
    struct BoxAnswer {
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        Qt::Key key = Qt::Key_unknown;
        QMessageBox::StandardButton key_on = QMessageBox::NoButton;
    };
    std::deque<BoxAnswer> buttons_;
    std::deque<DialogAnswer> dialog_answers_;
    std::deque<QString> files_;
    std::unique_ptr<interaction::Interaction> previous_;
};

}  // namespace ilvor::testing

#pragma once
// The one way the program talks to the user modally: dialogs, message boxes,
// file choosers, and the report of an error nobody expected. Everything that
// would block on the user goes through the current Interaction, so tests swap
// in one that answers instead of waiting, and the program's start-up decides
// where unexpected errors are reported.

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

class QDialog;
class QWidget;

namespace ilvor::interaction {

enum class Box { Information, Warning, Critical, Question };

class Interaction {
public:
    virtual ~Interaction() = default;

    // Runs the dialog modally and returns its result code.
    virtual int exec(QDialog& dialog) = 0;
    // A message box whose text is shown as plain text; returns the button chosen.
    virtual QMessageBox::StandardButton message(QWidget* parent, Box kind, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton default_button) = 0;
    // The chosen path, or "" when the user cancels.
    virtual QString open_file(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter) = 0;
    virtual QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                              const QString& filter) = 0;
    // An error that escaped an event handler. Never throws.
    virtual void unexpected(std::exception_ptr error) noexcept = 0;
};

// The interaction that runs everything for real. Once one of its file
// choosers closes, the window it was opened over has the keyboard again; for
// dialogs and message boxes the short forms below (exec, information, ...) do that,
// whichever interaction ran them. Unexpected errors go to the handler given
// (the crash log's report, set by the program's start-up); the default
// handler writes the error to the debug log.
class DesktopInteraction : public Interaction {
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    explicit DesktopInteraction(ErrorHandler on_unexpected = {});

    int exec(QDialog& dialog) override;
    QMessageBox::StandardButton message(QWidget* parent, Box kind, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override;
    QString open_file(QWidget* parent, const QString& caption, const QString& folder,
                      const QString& filter) override;
    QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filter) override;
    void unexpected(std::exception_ptr error) noexcept override;

private:
    ErrorHandler on_unexpected_;
};

// The interaction in use; a DesktopInteraction until one is set.
Interaction& current();
// Puts `next` in place and returns the one it replaces (the default one when
// none was set). A null `next` restores a default DesktopInteraction.
std::unique_ptr<Interaction> set_interaction(std::unique_ptr<Interaction> next);

// The message box DesktopInteraction shows: its text as plain text, and
// `default_button` (unless NoButton) the one that has the focus and that
// Return presses. Discard reads "Don't save".
std::unique_ptr<QMessageBox> make_box(QWidget* parent, Box kind, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton default_button);

// The file chooser DesktopInteraction shows, for opening a file or (with
// `saving`) saving one. Where the desktop has no chooser of its own, the
// toolkit's opens as large as the screen's free area allows up to a size at
// which its side bar, columns and file types show whole in the program's
// letters.
std::unique_ptr<QFileDialog> make_chooser(QWidget* parent, const QString& caption, const QString& folder,
                                          const QString& filter, bool saving);

// Makes `box` (its title, text, icon and buttons set) at least as wide as a
// window manager's title bar needs to show its title whole beside the bar's
// icon and buttons: a box sizes itself to its text, so a short text under a
// longer title would cut the title off. Never wider than the screen.
void keep_title_whole(QMessageBox& box);

// The short forms every screen uses.
int exec(QDialog& dialog);
void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
// A warning about what `field` holds, shown over the field's window; once it
// is answered the focus is back on the field (a text field's or number box's
// text selected, to be typed over), not on the button that asked.
void warning_about(QWidget* field, const QString& title, const QString& text);
// The same for a note that asks for something in `field` first ("Click a child
// in the list first."): once it is read the keyboard is on that field.
void information_about(QWidget* field, const QString& title, const QString& text);
// Yes and No; true only for Yes. No is the default, the answer that keeps
// things as they are: a question before a step that ends, deletes, restores or
// locks something is never answered by a stray Return. A question whose Yes
// loses nothing may make Yes the default.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButton default_button = QMessageBox::No);
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button = QMessageBox::NoButton);
// An empty `folder` opens in the folder a file was last saved to, at first the
// family's documents folder, never the folder the program was started from.
QString open_file(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
// The file chosen ends as `suggested` does (".pdf", ".ilvorbackup"): the
// ending is added when the name typed does not already end so, so that what
// is saved is found again by the chooser that opens it.
QString save_file(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);

// The text of an error for the log: its message, or "unknown error".
QString describe_error(std::exception_ptr error);

// Runs body; whatever it throws goes to current().unexpected and never further,
// so nothing crosses the toolkit's event loop. Every slot, lambda and timer
// body of the program runs inside it.
template <class Body>
void guarded(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        current().unexpected(std::current_exception());
    }
}

// Reports an error thrown while `widget` painted: once the paint is over, and
// only its first such error, since a modal box shown from a paint event makes
// the widget paint again, and a drawing that always fails would report without
// end. Never throws.
void report_paint_error(QWidget* widget, std::exception_ptr error) noexcept;

// The guard of a paintEvent body: whatever it throws goes to report_paint_error.
template <class Body>
void guarded_paint(QWidget* widget, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        report_paint_error(widget, std::current_exception());
    }
}

// A callable that runs `body` guarded; for connecting signals:
// connect(button, &QPushButton::clicked, this, guard([this] { ... }));
template <class Body>
auto guard(Body body)
{
    return [body = std::move(body)](auto&&...) mutable noexcept { guarded(body); };
}

}  // namespace ilvor::interaction

#include "ui/base/interaction.h"

#include "ui/base/save_folder.h"
#include "ui/base/screen_fit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QTreeView>
#include <QSpacerItem>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace ilvor::interaction {

namespace {

std::unique_ptr<Interaction>& slot()
{
    static std::unique_ptr<Interaction> instance = std::make_unique<DesktopInteraction>();
    return instance;
}

// ".pdf" for "Amy - certificate.pdf"; "" for a name without an ending.
QString ending_of(const QString& file_name)
{
    const QString suffix = QFileInfo(file_name).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

QMessageBox::Icon icon_of(Box kind)
{
    switch (kind) {
    case Box::Information: return QMessageBox::Information;
    case Box::Warning: return QMessageBox::Warning;
    case Box::Critical: return QMessageBox::Critical;
    case Box::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// After a modal window closes, the window it was opened over takes the
// keyboard back, on the control that had it. A window manager hands the
// keyboard to the window beneath by itself, but not when that window closes
// straight after too (a dialog that closes after its own box): the keyboard
// is then left in no window at all.
void give_keyboard_back(const QWidget* parent)
{
    QWidget* window = parent ? parent->window() : nullptr;
    if (window && window->isVisible()) window->activateWindow();
}

}  // namespace

DesktopInteraction::DesktopInteraction(ErrorHandler on_unexpected) : on_unexpected_(std::move(on_unexpected)) {}

int DesktopInteraction::exec(QDialog& dialog)
{
    return dialog.exec();
}

QMessageBox::StandardButton DesktopInteraction::message(QWidget* parent, Box kind, const QString& title,
                                                        const QString& text, QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton default_button)
{
    const std::unique_ptr<QMessageBox> box = make_box(parent, kind, title, text, buttons, default_button);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}

QString DesktopInteraction::open_file(QWidget* parent, const QString& caption, const QString& folder,
                                      const QString& filter)
{
    const std::unique_ptr<QFileDialog> chooser = make_chooser(parent, caption, folder, filter, false);
    const bool chosen = chooser->exec() == QDialog::Accepted && !chooser->selectedFiles().isEmpty();
    give_keyboard_back(parent);
    return chosen ? chooser->selectedFiles().constFirst() : QString();
}

QString DesktopInteraction::save_file(QWidget* parent, const QString& caption, const QString& suggested,
                                      const QString& filter)
{
    // The chooser adds the suggested ending to a bare name itself, so that its
    // question before replacing a file asks about the file that is written.
    const std::unique_ptr<QFileDialog> chooser = make_chooser(parent, caption, suggested, filter, true);
    chooser->setDefaultSuffix(QFileInfo(suggested).suffix());
    chooser->selectFile(suggested);
    const bool chosen = chooser->exec() == QDialog::Accepted && !chooser->selectedFiles().isEmpty();
    give_keyboard_back(parent);
    return chosen ? chooser->selectedFiles().constFirst() : QString();
}

void DesktopInteraction::unexpected(std::exception_ptr error) noexcept
{
    try {
        if (on_unexpected_)
            on_unexpected_(error);
        else
            qCritical().noquote() << "Unexpected error:" << describe_error(error);
    } catch (...) {
    }
}

Interaction& current()
{
    return *slot();
}

std::unique_ptr<Interaction> set_interaction(std::unique_ptr<Interaction> next)
{
    if (!next) next = std::make_unique<DesktopInteraction>();
    std::swap(slot(), next);
    return next;
}

std::unique_ptr<QMessageBox> make_box(QWidget* parent, Box kind, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton default_button)
{
    auto box = std::make_unique<QMessageBox>(icon_of(kind), title, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    if (default_button != QMessageBox::NoButton) box->setDefaultButton(default_button);
    // The toolkit calls it "Discard" or "Close without Saving" by desktop.
    if (QAbstractButton* discard = box->button(QMessageBox::Discard)) discard->setText(QStringLiteral("Don't save"));
    keep_title_whole(*box);
    return box;
}

std::unique_ptr<QFileDialog> make_chooser(QWidget* parent, const QString& caption, const QString& folder,
                                          const QString& filter, bool saving)
{
    // The toolkit's own chooser is made for smaller letters than the program's.
    static const QSize WHOLE(960, 600);
    auto chooser = std::make_unique<QFileDialog>(parent, caption, folder, filter);
    chooser->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    chooser->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    screen_fit::resize_within(chooser.get(), WHOLE);
    // Its columns as wide as what they show, the name taking the rest, and its
    // side bar as wide as its places' names.
    if (auto* files = chooser->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (auto* places = chooser->findChild<QListView*>(QStringLiteral("sidebar")))
        places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                                places->verticalScrollBar()->sizeHint().width());
    return chooser;
}

void keep_title_whole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int width = screen_fit::title_bar_width(box);
    const QMargins margins = grid->contentsMargins();
    // A row of its own across the box: the box's least width is then the title's.
    grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, std::max(grid->columnCount(), 1));
}

// The dialogs and boxes are run by whichever interaction is in place; the
// keyboard goes back to the window beneath here, after any of them.
int exec(QDialog& dialog)
{
    const int result = current().exec(dialog);
    give_keyboard_back(dialog.parentWidget());
    return result;
}

namespace {

QMessageBox::StandardButton ask(QWidget* parent, Box kind, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    const QMessageBox::StandardButton chosen = current().message(parent, kind, title, text, buttons, default_button);
    give_keyboard_back(parent);
    return chosen;
}

// The keyboard on `field`, a text field's or number box's text selected to be
// typed over.
void keyboard_on(QWidget* field)
{
    field->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
    if (auto* number = qobject_cast<QAbstractSpinBox*>(field)) number->selectAll();
}

}  // namespace

void information(QWidget* parent, const QString& title, const QString& text)
{
    ask(parent, Box::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    ask(parent, Box::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void warning_about(QWidget* field, const QString& title, const QString& text)
{
    warning(field->window(), title, text);
    keyboard_on(field);
}

void information_about(QWidget* field, const QString& title, const QString& text)
{
    information(field->window(), title, text);
    keyboard_on(field);
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    ask(parent, Box::Critical, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButton default_button)
{
    return question(parent, title, text, QMessageBox::Yes | QMessageBox::No, default_button) == QMessageBox::Yes;
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button)
{
    return ask(parent, Box::Question, title, text, buttons, default_button);
}

QString open_file(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return current().open_file(parent, caption, folder.isEmpty() ? save_folder::folder() : folder, filter);
}

QString save_file(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    // A bare name opens in the family's documents folder or the last folder used.
    QString chosen = current().save_file(parent, caption, save_folder::offered(suggested), filter);
    const QString ending = ending_of(suggested);
    if (!chosen.isEmpty() && !ending.isEmpty() && !chosen.endsWith(ending, Qt::CaseInsensitive)) chosen += ending;
    save_folder::remember(chosen);
    return chosen;
}

void report_paint_error(QWidget* widget, std::exception_ptr error) noexcept
{
    static const char* const REPORTED = "_ilvor_paint_error_reported";
    try {
        if (widget) {
            if (widget->property(REPORTED).toBool()) return;
            widget->setProperty(REPORTED, true);
        }
        QTimer::singleShot(0, [error] { current().unexpected(error); });
    } catch (...) {
    }
}

QString describe_error(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

}  // namespace ilvor::interaction

#include "ui/print_preview.h"

#include "printing/printer.h"
#include "ui/interaction.h"
#include "ui/screen_fit.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::print_preview {

namespace {

// Puts what a dialog holds, but its row of buttons, in a scroll area, so that
// the dialog can be made smaller than its contents and its buttons stay in view.
void scroll_contents(QDialog* dialog)
{
    QLayout* layout = dialog->layout();
    if (!layout) return;
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    if (buttons) {
        layout->removeWidget(buttons);
        buttons->setParent(nullptr);  // given back below, after the contents in the Tab order
    }
    auto* contents = new QWidget;
    contents->setLayout(layout);  // a widget may take over another's layout, and the controls in it
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // the focus goes to the choices, which scroll into view
    scroll->setWidget(contents);
    auto* outer = new QVBoxLayout(dialog);
    outer->addWidget(scroll);
    if (buttons) {
        buttons->setParent(dialog);
        outer->addWidget(buttons);
        buttons->show();
    }
    outer->activate();
}

// Moves (and if need be shrinks) a top-level window so that it and its frame
// lie in its screen's free area. A dialog whose contents cannot be made that
// small (the page set-up on a netbook) scrolls them.
void fit_in_free_area(QWidget* window)
{
    const QRect area = screen_fit::available_area(window);
    if (area.isEmpty()) return;
    QSize frame = window->frameGeometry().size() - window->size();
    if (frame.isEmpty()) frame = screen_fit::FRAME_ROOM;  // not framed yet
    const QSize room = area.size() - frame;
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && !dialog->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly) &&
        (window->minimumSizeHint().height() > room.height() || window->minimumSizeHint().width() > room.width()))
        scroll_contents(dialog);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    const QSize outer = window->size() + frame;
    const QPoint at = window->frameGeometry().topLeft();
    const QPoint fitted(std::clamp(at.x(), area.left(), std::max(area.left(), area.left() + area.width() - outer.width())),
                        std::clamp(at.y(), area.top(), std::max(area.top(), area.top() + area.height() - outer.height())));
    if (fitted != at) window->move(fitted);
}

class DialogsWithin : public QObject {
public:
    explicit DialogsWithin(QWidget* preview) : QObject(preview), preview_(preview) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Resize) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (fitting_ || !dialog || !dialog->isWindow() || dialog == preview_ || !dialog->parentWidget() ||
            dialog->parentWidget()->window() != preview_)
            return false;
        fitting_ = true;
        interaction::guarded([dialog] { fit_in_free_area(dialog); });
        fitting_ = false;
        return false;
    }

private:
    QWidget* preview_;
    bool fitting_ = false;
};

}  // namespace

void keep_dialogs_within(QWidget* preview)
{
    qApp->installEventFilter(new DialogsWithin(preview));
}

void print_preview(QWidget* parent, const QString& html, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer::setup(printer);
    printer.setDocName(title);
    // Made before the dialog so that it outlives the dialog's last request for pages.
    const std::unique_ptr<QTextDocument> document = printer::document(html);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print - ") + title);
    dialog.setStyleSheet(theme::PREVIEW_STYLESHEET);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter* target) { interaction::guarded([&] { printer::print_document(*document, *target); }); });
    screen_fit::resize_within(&dialog, QSize(900, 1000));
    keep_dialogs_within(&dialog);
    interaction::exec(dialog);
}

std::optional<QString> ask_and_save_pdf(QWidget* parent, const QString& html, const QString& suggested_name)
{
    const QString path = interaction::save_file(parent, QStringLiteral("Save as PDF"), suggested_name,
                                                QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty()) return std::nullopt;
    printer::save_pdf(html, path);
    return path;
}

}  // namespace ilvor::print_preview

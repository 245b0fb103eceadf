#include "ui/dialogs/print_preview.h"

#include "core/base/errors.h"
#include "core/base/places.h"
#include "core/base/workers.h"
#include "printing/printer.h"
#include "ui/base/busy.h"
#include "ui/base/interaction.h"
#include "ui/base/screen_fit.h"
#include "ui/base/theme.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QResizeEvent>
#include <QToolBar>
#include <QToolButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

namespace ilvor::print_preview {

namespace {

const QString PREPARING = QStringLiteral("Preparing the pages\u2026");

// The thread printed documents are made, laid out and painted on, kept while
// the program's workers are: a thread loads the fonts it lays text out with
// for itself, which takes long, and this one keeps them for the next document.
std::mutex print_thread_lock;
QObject* on_print_thread = nullptr;  // lives on that thread

}  // namespace

void on_printing_thread(const std::function<void()>& work)
{
    QObject* on_thread = nullptr;
    {
        const std::lock_guard held(print_thread_lock);
        if (!on_print_thread)
            on_print_thread = workers::start_lasting(QStringLiteral("Printing"), {}, [] {
                const std::lock_guard gone(print_thread_lock);
                on_print_thread = nullptr;
            });
        on_thread = on_print_thread;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        on_thread,
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}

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

// Makes a dialog whose contents now scroll as wide as those contents and the
// scroll bar beside them, within `room`: the scroll bar would otherwise take
// its width from the contents, which would then be cut at their side and
// scroll sideways too.
void widen_for_scroll_bar(QDialog* dialog, int room)
{
    auto* scroll = dialog->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    if (!scroll || !scroll->widget() || !dialog->layout()) return;
    const QMargins margins = dialog->layout()->contentsMargins();
    const int wanted = scroll->widget()->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() +
                       2 * scroll->frameWidth() + margins.left() + margins.right();
    if (dialog->width() < wanted) dialog->resize(std::min(wanted, room), dialog->height());
}

// Moves (and if need be shrinks) a top-level window so that it and its frame
// lie in its screen's free area. A dialog whose contents cannot be made that
// small (the page set-up on a netbook) scrolls them.
void fit_in_free_area(QWidget* window)
{
    const QRect area = screen_fit::available_area(window);
    if (area.isEmpty()) return;
    // Room for a frame at least as large as most window managers draw: one not
    // drawn yet, or a thin one, may grow once the window is framed.
    const QSize frame = screen_fit::frame_room(*window);
    const QSize room = area.size() - frame;
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && !dialog->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly) &&
        (window->minimumSizeHint().height() > room.height() || window->minimumSizeHint().width() > room.width())) {
        scroll_contents(dialog);
        widen_for_scroll_bar(dialog, room.width());
    }
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    const QSize outer = window->size() + frame;
    const QPoint at = window->frameGeometry().topLeft();
    const QPoint fitted(std::clamp(at.x(), area.left(), std::max(area.left(), area.left() + area.width() - outer.width())),
                        std::clamp(at.y(), area.top(), std::max(area.top(), area.top() + area.height() - outer.height())));
    if (fitted != at) window->move(fitted);
}

// Leaves in the page set-ups' lists of paper sizes only those the program
// prints on.
void offer_kept_sizes(const QWidget& dialog)
{
    const std::vector<QPageSize::PageSizeId>& kept = printer::page_sizes();
    for (auto* sizes : dialog.findChildren<QComboBox*>(QStringLiteral("pageSizeCombo")))
        for (int i = sizes->count() - 1; i >= 0; --i) {
            const QPageSize size = sizes->itemData(i).value<QPageSize>();
            if (!size.isValid() || std::find(kept.begin(), kept.end(), size.id()) == kept.end()) sizes->removeItem(i);
        }
}

// The toolkit's page set-up (alone, or in the print dialog's Properties) goes
// from the paper's size up to the units above it: Tab goes down the dialog as
// it is read. Its pages of tabs are named for a screen reader by the dialog.
void read_in_order(QWidget& dialog)
{
    auto* units = dialog.findChild<QComboBox*>(QStringLiteral("unitCombo"));
    auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    if (units && sizes) QWidget::setTabOrder(units, sizes);
    for (auto* tabs : dialog.findChildren<QTabWidget*>())
        if (tabs->accessibleName().isEmpty()) tabs->setAccessibleName(dialog.windowTitle());
}

// The preview's own action of that text.
QAction* preview_action(const QPrintPreviewDialog& dialog, const QString& text)
{
    for (QAction* action : dialog.findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

// Makes every control of the preview's tool bar a stop of Tab, left to right
// and then the pages, each named as a screen reader says it. The toolkit's
// tool bar takes its buttons out of Tab and leaves its boxes unnamed.
void make_reachable(QPrintPreviewDialog& dialog)
{
    std::vector<QWidget*> stops;
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            QWidget* control = bar->widgetForAction(action);
            if (!control) continue;
            if (auto* button = qobject_cast<QToolButton*>(control)) {
                button->setAccessibleName(action->text());
            } else if (auto* zoom = qobject_cast<QComboBox*>(control)) {
                // A screen reader names a box by the label it belongs to.
                auto* label = new QLabel(QStringLiteral("Zoom"), bar);
                label->setBuddy(zoom);
                bar->insertWidget(action, label);
                zoom->setAccessibleName(QStringLiteral("Zoom"));
                // The field typed in is what has the focus: named too, or it is read as its value.
                if (QLineEdit* typed = zoom->lineEdit()) typed->setAccessibleName(zoom->accessibleName());
            } else if (auto* page = control->findChild<QLineEdit*>()) {
                // The page number, in a holder with the page count beside it.
                page->setAccessibleName(QStringLiteral("Page number"));
                control = page;
            } else {
                continue;  // a separator
            }
            control->setFocusPolicy(Qt::FocusPolicy(control->focusPolicy() | Qt::TabFocus));
            stops.push_back(control);
        }
    }
    if (auto* pages = dialog.findChild<QPrintPreviewWidget*>()) {
        QWidget* view = pages->findChild<QGraphicsView*>();
        if (!view) view = pages;
        view->setAccessibleName(QStringLiteral("Pages"));
        // The widget round the view reports the focus too: the same name for both.
        pages->setAccessibleName(view->accessibleName());
        if (auto* scrolled = qobject_cast<QGraphicsView*>(view)) scrolled->viewport()->setAccessibleName(view->accessibleName());
        view->setFocusPolicy(Qt::FocusPolicy(view->focusPolicy() | Qt::TabFocus));
        // The preview opens with the focus on that widget, a stop of its own
        // that Tab never came back to: it hands the focus to the view.
        if (view != pages) pages->setFocusProxy(view);
        stops.push_back(view);
    }
    for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

// Runs the preview's Print, Page setup and turns of the page through the
// interaction and takes only pages the program prints on.
class PreviewActions : public QObject {
public:
    // painted_refusal: why the document was last refused as it was laid out
    // on the page it was painted on, empty when it was painted.
    PreviewActions(QPrintPreviewDialog& dialog, QPrinter& printer, Refusal refusal, const QString& painted_refusal)
        : QObject(&dialog), dialog_(dialog), printer_(printer), refusal_(std::move(refusal)),
          painted_refusal_(painted_refusal), pages_(dialog.findChild<QPrintPreviewWidget*>())
    {
        if (QAction* print = preview_action(dialog, QStringLiteral("Print"))) {
            QObject::disconnect(print, SIGNAL(triggered(bool)), &dialog, SLOT(_q_print()));
            print->setShortcut(QKeySequence::Print);
            print->setToolTip(QStringLiteral("Print (%1)").arg(print->shortcut().toString(QKeySequence::NativeText)));
            connect(print, &QAction::triggered, this, interaction::guard([this] { _print_pages(); }));
        }
        if (QAction* setup = preview_action(dialog, QStringLiteral("Page setup"))) {
            QObject::disconnect(setup, SIGNAL(triggered(bool)), &dialog, SLOT(_q_pageSetup()));
            connect(setup, &QAction::triggered, this, interaction::guard([this] { _set_up_page(); }));
        }
        // The toolkit turns the page first; a page turned to one the program
        // does not print on is turned back.
        for (const QString& way : {QStringLiteral("Portrait"), QStringLiteral("Landscape")})
            if (QAction* turn = preview_action(dialog, way))
                connect(turn, &QAction::triggered, this, interaction::guard([this] {
                            QPageLayout before = printer_.pageLayout();
                            before.setOrientation(before.orientation() == QPageLayout::Portrait ? QPageLayout::Landscape
                                                                                                : QPageLayout::Portrait);
                            if (_take_page(before)) _refused_when_painted(before);
                        }));
    }

private:
    void _print_pages()
    {
        const QPageLayout before = printer_.pageLayout();
        QPrintDialog choose(&printer_, &dialog_);
        if (interaction::exec(choose) != QDialog::Accepted || !_take_page(before) || !pages_) return;
        pages_->print();
        if (!_refused_when_painted(before)) dialog_.accept();
    }

    void _set_up_page()
    {
        const QPageLayout before = printer_.pageLayout();
        QPageSetupDialog setup(&printer_, &dialog_);
        offer_kept_sizes(setup);
        read_in_order(setup);
        if (interaction::exec(setup) != QDialog::Accepted) return;
        if (!_take_page(before)) return;
        _show_page();
        _refused_when_painted(before);
    }

    // Keeps the printer's page when the program prints on it; otherwise says
    // why and puts `before` back. Whether the page was kept.
    bool _take_page(const QPageLayout& before)
    {
        const QString refusal = refusal_(printer_.pageLayout());
        if (refusal.isEmpty()) return true;
        interaction::warning(&dialog_, places::APP_NAME, refusal);
        printer_.setPageLayout(before);
        _show_page();
        return false;
    }

    // When the document was refused as it was last laid out on the printer's
    // page (a line higher than the page holds), says why and puts `before`
    // back. Whether it was.
    bool _refused_when_painted(const QPageLayout& before)
    {
        if (painted_refusal_.isEmpty()) return false;
        const QString refusal = painted_refusal_;
        interaction::warning(&dialog_, places::APP_NAME, refusal);
        printer_.setPageLayout(before);
        _show_page();
        return true;
    }

    // Shows the printer's page again, and its orientation on the tool bar.
    void _show_page()
    {
        const bool portrait = printer_.pageLayout().orientation() == QPageLayout::Portrait;
        if (QAction* way = preview_action(dialog_, portrait ? QStringLiteral("Portrait") : QStringLiteral("Landscape")))
            way->setChecked(true);
        if (pages_) pages_->updatePreview();
    }

    QPrintPreviewDialog& dialog_;
    QPrinter& printer_;
    const Refusal refusal_;
    const QString& painted_refusal_;
    QPrintPreviewWidget* pages_;
};

// Whether `window` was opened over `preview`: by it, or by a dialog over it
// (the print dialog's Properties, its file chooser).
bool over_preview(const QWidget* window, const QWidget* preview)
{
    for (const QWidget* under = window->parentWidget(); under; under = under->parentWidget())
        if (under == preview) return true;
    return false;
}

// Every dialog opened over the preview, at any depth, offers only the page
// sizes the program prints on and lies within the screen's free area.
class DialogsOverPreview : public QObject {
public:
    explicit DialogsOverPreview(QWidget* preview) : QObject(preview), preview_(preview) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Resize) return false;
        // A window made smaller (by the fitting below, the window manager or
        // the user) needs no fitting again.
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->oldSize().isValid() && resize->size().width() <= resize->oldSize().width() &&
                resize->size().height() <= resize->oldSize().height())
                return false;
        }
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (fitting_ || !dialog || !dialog->isWindow() || !over_preview(dialog, preview_)) return false;
        fitting_ = true;
        interaction::guarded([&] {
            if (event->type() == QEvent::Show) {
                offer_kept_sizes(*dialog);
                read_in_order(*dialog);
            }
            // A message box sizes itself to its text within the screen; shown
            // before it has, it would be fitted at a sliver of that.
            if (!qobject_cast<QMessageBox*>(dialog)) fit_in_free_area(dialog);
        });
        fitting_ = false;
        return false;
    }

private:
    QWidget* preview_;
    bool fitting_ = false;
};

// The preview as run_preview shows it, `paint` given the window a busy bar
// stands over while it paints: the parent while the first pages are painted,
// before the preview shows, and the preview after.
void run_preview_painting(QWidget* parent, QPrinter& printer, const QString& title, QSize size, const Refusal& refusal,
                          const std::function<void(QPrinter&, QWidget* over)>& paint)
{
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print - ") + title);
    dialog.setStyleSheet(theme::PREVIEW_STYLESHEET);
    // A page the program does not print on is refused where it is chosen; one
    // that reaches the preview before that (a turn of the page) shows nothing.
    // A page refused only once the document is laid out on it is kept here
    // for the action that chose it to say so and turn it back.
    QString painted_refusal;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        interaction::guarded([&] {
            painted_refusal.clear();
            if (!refusal(target->pageLayout()).isEmpty()) return;
            try {
                paint(*target, dialog.isVisible() ? &dialog : parent);
            } catch (const ValueError& e) {
                painted_refusal = e.message();
            }
        });
    });
    make_reachable(dialog);
    new PreviewActions(dialog, printer, refusal, painted_refusal);
    screen_fit::resize_within(&dialog, size);
    keep_dialogs_within(&dialog);
    // The first pages are painted before the preview shows, which then shows them.
    if (auto* pages = dialog.findChild<QPrintPreviewWidget*>()) pages->updatePreview();
    interaction::exec(dialog);
}

}  // namespace

void run_preview(QWidget* parent, QPrinter& printer, const QString& title, QSize size, const Refusal& refusal,
                 const std::function<void(QPrinter&)>& paint)
{
    run_preview_painting(parent, printer, title, size, refusal,
                         [&paint](QPrinter& target, QWidget*) { paint(target); });
}

void keep_dialogs_within(QWidget* preview)
{
    qApp->installEventFilter(new DialogsOverPreview(preview));
}

QString made_html(QWidget* parent, const std::function<QString()>& make)
{
    QString html;
    busy::run_void_unless_quick(parent, PREPARING, [&] { html = make(); });
    return html;
}

void print_preview(QWidget* parent, const QString& html, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer::setup(printer);
    printer.setDocName(title);
    // The document is made, laid out in pages (its pictures read) and painted
    // on the printing thread, while the window keeps answering: a long
    // document, or one of many pictures, takes long. It lives on that thread,
    // which alone lays out and draws its text: a thread lays text out with
    // fonts of its own.
    std::unique_ptr<QTextDocument> document;
    const auto dropped = qScopeGuard([&document] {
        if (document) on_printing_thread([&document] { document.reset(); });
    });
    const printer::Use use = printer::use_of(html);
    const auto refusal = [use](const QPageLayout& page) { return printer::page_refusal(page, use); };
    run_preview_painting(parent, printer, title, QSize(900, 1000), refusal, [&](QPrinter& target, QWidget* over) {
        // The preview's pages are painted again from nothing: the pages it
        // shows go as painting starts, and are not drawn on the screen until
        // the new ones stand in their place.
        QPrintPreviewWidget* const pages = over ? over->findChild<QPrintPreviewWidget*>() : nullptr;
        if (pages) pages->setUpdatesEnabled(false);
        const auto shown = qScopeGuard([pages] {
            if (pages) pages->setUpdatesEnabled(true);
        });
        busy::run_void_unless_quick(over, PREPARING, [&] {
            on_printing_thread([&] {
                if (!document) document = printer::document(html);
                printer::print_document(*document, target);
            });
        });
    });
}

std::optional<QString> ask_and_save_pdf(QWidget* parent, const QString& html, const QString& suggested_name)
{
    const QString path = interaction::save_file(parent, QStringLiteral("Save as PDF"), suggested_name,
                                                QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty()) return std::nullopt;
    // Every page and picture written on a worker.
    busy::run_void_unless_quick(parent, QStringLiteral("Saving the PDF\u2026"), [&] {
        on_printing_thread([&] { printer::save_pdf(html, path); });
    });
    return path;
}

}  // namespace ilvor::print_preview

// The print previews of documents and of the certificate by keyboard: Tab
// visits every action, each named for a screen reader, Ctrl+P prints, and a
// page the program does not print on is refused in plain words, nothing printed.
#include "core/base/places.h"
#include "printing/printer.h"
#include "support/ui/answering.h"
#include "support/ui/keyboard_back.h"
#include "support/ui/on_screen.h"
#include "support/ui/themed_app.h"
#include "ui/dialogs/certificate_dialog.h"
#include "ui/dialogs/print_preview.h"

#include "../printing/printed_pdf.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QToolButton>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

#include <algorithm>
#include <functional>

using namespace ilvor;

namespace {

const certificate::CertificateInfo AMY{QStringLiteral("Amy"), QStringLiteral("Shapes around us"), 1,
                                       QStringLiteral("Maths"), 9, 10, QStringLiteral("2025-03-05T10:00:00+00:00"),
                                       QStringLiteral("ILV-2025-00042")};

// The two previews: a document's of four pages and the certificate's.
struct PreviewCase {
    const char* name;
    std::function<void(QWidget* parent)> open;
    bool several_pages;
    // Words printed once, read back from the PDF; none for a picture.
    const char* printed_word;
};

std::vector<PreviewCase> previews()
{
    return {
        {"paper",
         [](QWidget* parent) {
             QString html = QStringLiteral("<html><body><p>Count the apples.</p>");
             for (int i = 0; i < 120; ++i) html += QStringLiteral("<p>Line %1</p>").arg(i);
             print_preview::print_preview(parent, html + QStringLiteral("</body></html>"), QStringLiteral("Numbers"));
         },
         true, "Count the apples."},
        {"certificate", [](QWidget* parent) { certificate_dialog::print_certificate(parent, AMY); }, false, nullptr},
    };
}

QAction* preview_action(QWidget& preview, const char* text)
{
    for (QAction* action : preview.findChildren<QAction*>())
        if (action->text() == QString::fromLatin1(text)) return action;
    return nullptr;
}

// The name a screen reader says a control by: the label it belongs to, else
// its own name.
QString spoken(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face) return {};
    for (const auto& [label, relation] : face->relations(QAccessible::Label)) {
        (void)relation;
        if (!label->text(QAccessible::Name).isEmpty()) return label->text(QAccessible::Name);
    }
    return face->text(QAccessible::Name);
}

void activate(QWidget& window)
{
    EXPECT_TRUE(ilvor::testing::give_keyboard(window));
}

// The names of the round of stops `key` (Tab or Shift+Tab) goes through from
// the focused control, which the round must close back on.
QStringList tab_round(QWidget& window, Qt::Key key = Qt::Key_Tab)
{
    std::vector<QWidget*> visited;
    QWidget* at = QApplication::focusWidget();
    if (!at || !window.isAncestorOf(at)) {
        QTest::keyClick(&window, key);
        at = QApplication::focusWidget();
    }
    while (at && window.isAncestorOf(at) && visited.size() < 60) {
        if (const auto seen = std::find(visited.begin(), visited.end(), at); seen != visited.end()) {
            QStringList names;
            for (auto stop = visited.begin(); stop != visited.end(); ++stop) names << spoken(*stop);
            if (seen != visited.begin())
                ADD_FAILURE() << "the round never comes back to " << names.front().toStdString() << ": "
                              << names.join(QStringLiteral(", ")).toStdString();
            return names;
        }
        visited.push_back(at);
        QTest::keyClick(at, key);
        at = QApplication::focusWidget();
    }
    ADD_FAILURE() << "Tab leaves the preview or never comes round";
    return {};
}

// The round backwards, read forwards.
QStringList backtab_round(QWidget& window)
{
    QStringList names = tab_round(window, Qt::Key_Backtab);
    std::reverse(names.begin(), names.end());
    return names;
}

// The names of the preview's tool bar controls from left to right, then its
// pages; only those that act now (on the first page there is no going back).
QStringList controls_in_reading_order(QPrintPreviewDialog& preview, bool acting_only)
{
    std::vector<std::pair<int, QString>> placed;
    auto* bar = preview.findChild<QToolBar*>();
    for (QAction* action : bar ? bar->actions() : QList<QAction*>()) {
        QWidget* control = bar->widgetForAction(action);
        if (!control || action->isSeparator() || qobject_cast<QLabel*>(control)) continue;
        if (!qobject_cast<QToolButton*>(control) && !qobject_cast<QComboBox*>(control))
            control = control->findChild<QLineEdit*>();  // the page number beside the page count
        if (!control || !control->isVisible() || (acting_only && !control->isEnabled())) continue;
        placed.emplace_back(control->mapTo(&preview, QPoint()).x(), spoken(control));
    }
    std::sort(placed.begin(), placed.end());
    QStringList names;
    for (const auto& [x, name] : placed) names << name;
    return names << QStringLiteral("Pages");
}

// The round rotated to start from its first control on the left.
QStringList from_the_left(const QStringList& round, const QStringList& order)
{
    const qsizetype first = round.indexOf(order.value(0));
    if (first < 0) return round;
    return round.mid(first) + round.mid(0, first);
}

// Prints to a PDF file at path when the print dialog is answered.
ilvor::testing::Answering::DialogAnswer print_to(const QString& path, QStringList* asked = nullptr)
{
    return [path, asked](QDialog& dialog) {
        auto* choose = qobject_cast<QPrintDialog*>(&dialog);
        EXPECT_NE(choose, nullptr) << dialog.metaObject()->className();
        if (!choose) return int(QDialog::Rejected);
        if (asked) *asked << dialog.windowTitle();
        choose->printer()->setOutputFormat(QPrinter::PdfFormat);
        choose->printer()->setOutputFileName(path);
        return int(QDialog::Accepted);
    };
}

void press(QWidget& window, const QString& name);

// The window a preview is opened over, with the keyboard on the button that opens it.
struct Beneath : ilvor::testing::BeneathWindow {
    Beneath() : BeneathWindow(QStringLiteral("Print"))
    {
        EXPECT_TRUE(ilvor::testing::give_keyboard(window));
        opener->setFocus(Qt::TabFocusReason);
    }
};

}  // namespace

TEST(PreviewKeys, TabVisitsEveryNamedActionAndCtrlPPrints)
{
    const ilvor::testing::OnScreen netbook(QRect(0, 0, 1024, 560));
    QTemporaryDir dir;
    for (const PreviewCase& c : previews()) {
        SCOPED_TRACE(c.name);
        ilvor::testing::Answering answers;
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        QStringList named;
        int shown_pages = 0;
        bool closed = false;
        answers.next_dialog([&](QDialog& shown) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(&shown);
            EXPECT_NE(preview, nullptr);
            if (!preview) return int(QDialog::Rejected);
            activate(shown);
            shown_pages = shown.findChild<QPrintPreviewWidget*>()->pageCount();
            // The keyboard opens on the pages, which show that they have it,
            // as a button Tab is on does.
            QWidget* pages = QApplication::focusWidget();
            EXPECT_EQ(spoken(pages), QStringLiteral("Pages"));
            auto* print = shown.findChild<QToolBar*>()->widgetForAction(preview_action(shown, "Print"));
            const auto shows_focus = [](QWidget* stop, QWidget* elsewhere) {
                stop->setFocus(Qt::TabFocusReason);
                const QImage focused = stop->grab().toImage();
                elsewhere->setFocus(Qt::TabFocusReason);
                return stop->grab().toImage() != focused;
            };
            EXPECT_TRUE(shows_focus(print, pages)) << "Print";
            EXPECT_TRUE(shows_focus(pages, print)) << "Pages";
            pages->setFocus(Qt::TabFocusReason);
            // Tab, and Shift+Tab the other way, go round every control that
            // acts, each named, in the order they stand, and back to the pages.
            const QStringList order = controls_in_reading_order(*preview, true);
            EXPECT_EQ(from_the_left(tab_round(shown), order), order);
            EXPECT_EQ(spoken(QApplication::focusWidget()), QStringLiteral("Pages"));
            EXPECT_EQ(from_the_left(backtab_round(shown), order), order);
            // The zoom's field, which has the keyboard in the zoom, reads as the zoom.
            auto* zoom = shown.findChild<QToolBar*>()->findChild<QComboBox*>();
            EXPECT_TRUE(zoom && zoom->lineEdit());
            if (zoom && zoom->lineEdit()) {
                EXPECT_EQ(spoken(zoom->lineEdit()), QStringLiteral("Zoom"));
            }
            if (shown_pages > 1) {
                // From the second page every way of going through the pages acts too.
                press(shown, QStringLiteral("Next page"));
                const QStringList all = controls_in_reading_order(*preview, false);
                EXPECT_EQ(controls_in_reading_order(*preview, true), all);
                EXPECT_EQ(from_the_left(tab_round(shown), all), all);
            }
            named = controls_in_reading_order(*preview, false);
            // Ctrl+P from wherever the focus is: the print dialog, then the pages printed.
            answers.next_dialog(print_to(pdf));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
            closed = !shown.isVisible() && shown.result() == QDialog::Accepted;
            return shown.result();
        });
        const Beneath beneath;
        c.open(beneath.opener);
        ilvor::testing::expect_keyboard_back(*beneath.opener, beneath.opener, std::string(c.name) + " printed");
        EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
        EXPECT_EQ(named, (QStringList{"Fit width", "Fit page", "Zoom", "Zoom out", "Zoom in", "Portrait", "Landscape",
                                      "First page", "Previous page", "Page number", "Next page", "Last page",
                                      "Show single page", "Show facing pages", "Show overview of all pages",
                                      "Page setup", "Print", "Pages"}));

        // Ctrl+P printed the document and closed the preview.
        EXPECT_EQ(answers.dialogs.size(), 2u);
        EXPECT_TRUE(closed);
        ASSERT_TRUE(QFileInfo::exists(pdf));
        const auto pages = ilvor::testing::pdf_pages(pdf, 20);
        ASSERT_TRUE(pages.has_value());
        EXPECT_EQ(shown_pages, c.several_pages ? 4 : 1);
        ASSERT_EQ(pages->size(), std::size_t(shown_pages));  // the pages shown
        if (c.printed_word) {
            const auto text = ilvor::testing::pdf_text(pdf);
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(text->count(QString::fromLatin1(c.printed_word)), 1) << text->toStdString();
        } else {
            EXPECT_GT(pages->front().width(), pages->front().height());  // the certificate lies on its side
        }
    }
}

namespace {

// Tabs to the control named `name` and presses Space on it.
void press(QWidget& window, const QString& name)
{
    for (int i = 0; i < 60; ++i) {
        QWidget* at = QApplication::focusWidget();
        if (at && window.isAncestorOf(at) && spoken(at) == name) {
            QTest::keyClick(at, Qt::Key_Space);
            return;
        }
        QTest::keyClick(at ? at : &window, Qt::Key_Tab);
    }
    ADD_FAILURE() << "Tab never reaches " << name.toStdString();
}

QPageLayout page(QPageSize::PageSizeId size, QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(size), orientation, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

// Answers the page set-up with `chosen`, keeping the sizes it offered.
ilvor::testing::Answering::DialogAnswer set_up(const QPageLayout& chosen, QStringList* offered)
{
    return [chosen, offered](QDialog& dialog) {
        auto* setup = qobject_cast<QPageSetupDialog*>(&dialog);
        EXPECT_NE(setup, nullptr) << dialog.metaObject()->className();
        if (!setup) return int(QDialog::Rejected);
        if (auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("pageSizeCombo")); sizes && offered)
            for (int i = 0; i < sizes->count(); ++i) *offered << sizes->itemText(i);
        setup->printer()->setPageLayout(chosen);  // as the set-up does when accepted
        return int(QDialog::Accepted);
    };
}

}  // namespace

TEST(PreviewKeys, APageThePaperWouldNotPrintLegiblyOnIsRefusedInPlainWordsAndNothingPrinted)
{
    const ilvor::testing::ThemedApp themed;
    const ilvor::testing::OnScreen netbook(QRect(0, 0, 1024, 560));
    QTemporaryDir dir;
    ilvor::testing::Answering answers;
    const QString pdf = dir.filePath(QStringLiteral("refused.pdf"));
    QStringList offered;
    answers.next_dialog([&](QDialog& shown) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&shown);
        if (!preview) return int(QDialog::Rejected);
        QPrinter& printer = *preview->printer();
        activate(shown);
        const QPageLayout a4 = printer.pageLayout();

        // A size set up that would print too small: said, and the page kept.
        answers.next_dialog(set_up(page(QPageSize::A6, QPageLayout::Portrait), &offered));
        press(shown, QStringLiteral("Page setup"));
        EXPECT_EQ(answers.texts(), std::vector<QString>{printer::page_refusal(page(QPageSize::A6, QPageLayout::Portrait), printer::Use::Read)});
        EXPECT_TRUE(printer.pageLayout().isEquivalentTo(a4));

        // A5 lying down is taken; turned upright by the tool bar it is refused and turned back.
        answers.next_dialog(set_up(page(QPageSize::A5, QPageLayout::Landscape), nullptr));
        press(shown, QStringLiteral("Page setup"));
        EXPECT_EQ(answers.messages.size(), 1u);
        const QPageLayout a5 = printer.pageLayout();
        EXPECT_EQ(a5.pageSize().id(), QPageSize::A5);
        press(shown, QStringLiteral("Portrait"));
        EXPECT_EQ(answers.last().text, printer::page_refusal(page(QPageSize::A5, QPageLayout::Portrait), printer::Use::Read));
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        QAction* landscape = nullptr;
        for (QAction* action : shown.findChildren<QAction*>())
            if (action->text() == QStringLiteral("Landscape")) landscape = action;
        EXPECT_TRUE(landscape && landscape->isChecked());

        // A size picked in the print dialog: refused, nothing printed, the preview open.
        answers.next_dialog([&](QDialog& dialog) {
            print_to(pdf)(dialog);
            static_cast<QPrintDialog&>(dialog).printer()->setPageLayout(page(QPageSize::B10, QPageLayout::Portrait));
            return int(QDialog::Accepted);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(answers.last().text, printer::page_refusal(page(QPageSize::B10, QPageLayout::Portrait), printer::Use::Read));
        EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
        EXPECT_EQ(answers.last().title, places::APP_NAME);
        EXPECT_TRUE(printer.pageLayout().isEquivalentTo(a5));
        EXPECT_TRUE(shown.isVisible());

        // The refusal, shown over the preview, is read whole.
        const auto box = interaction::make_box(&shown, interaction::Box::Warning, places::APP_NAME,
                                               answers.last().text, QMessageBox::Ok, QMessageBox::Ok);
        box->show();
        QApplication::processEvents();
        auto* words = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        EXPECT_TRUE(words && words->isVisible() && words->width() >= words->minimumSizeHint().width() &&
                    words->height() >= words->heightForWidth(words->width()));
        EXPECT_EQ(box->findChild<QScrollArea*>(), nullptr);
        return int(QDialog::Rejected);
    });
    const Beneath beneath;
    print_preview::print_preview(beneath.opener, QStringLiteral("<p>Count the apples.</p>"), QStringLiteral("Numbers"));
    ilvor::testing::expect_keyboard_back(*beneath.opener, beneath.opener, "preview closed");
    EXPECT_EQ(answers.messages.size(), 3u);
    EXPECT_TRUE(answers.errors.empty());
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // The set-up offered only the sizes the program prints on, larger ones among them.
    QStringList kept;
    for (const QPageSize::PageSizeId size : printer::page_sizes()) kept << QPageSize::name(size);
    EXPECT_EQ(offered, kept);
    EXPECT_TRUE(offered.contains(QStringLiteral("A3")));
    EXPECT_FALSE(offered.contains(QStringLiteral("B10")));
}

TEST(PreviewKeys, TheCertificatePreviewRefusesAPageInTheCertificatesOwnWords)
{
    const ilvor::testing::ThemedApp themed;
    ilvor::testing::Answering answers;
    answers.next_dialog([&](QDialog& shown) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&shown);
        if (!preview) return int(QDialog::Rejected);
        activate(shown);
        // A4 upright, though narrower than its picture, prints it; A5 upright is refused.
        answers.next_dialog(set_up(page(QPageSize::A4, QPageLayout::Portrait), nullptr));
        press(shown, QStringLiteral("Page setup"));
        EXPECT_TRUE(answers.messages.empty());
        EXPECT_EQ(preview->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        answers.next_dialog(set_up(page(QPageSize::A5, QPageLayout::Portrait), nullptr));
        press(shown, QStringLiteral("Page setup"));
        EXPECT_EQ(answers.texts(), std::vector<QString>{certificate::page_refusal(page(QPageSize::A5, QPageLayout::Portrait))});
        EXPECT_TRUE(answers.last().text.contains(QStringLiteral("the certificate would print too small to read")));
        EXPECT_FALSE(answers.last().text.contains(QStringLiteral("writing")));
        EXPECT_EQ(preview->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        return int(QDialog::Rejected);
    });
    const Beneath beneath;
    certificate_dialog::print_certificate(beneath.opener, AMY);
    EXPECT_TRUE(answers.errors.empty());
}

TEST(PreviewKeys, APageTooLowForALineOfTheDocumentIsRefusedAndTurnedBackAndNothingPrinted)
{
    const ilvor::testing::ThemedApp themed;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("refused.pdf"));
    const QPageLayout low(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 280, 15, 5),
                          QPageLayout::Millimeter);
    ilvor::testing::Answering answers;
    answers.next_dialog([&](QDialog& shown) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&shown);
        if (!preview) return int(QDialog::Rejected);
        QPrinter& printer = *preview->printer();
        activate(shown);
        const QPageLayout a4 = printer.pageLayout();
        answers.next_dialog(set_up(low, nullptr));
        press(shown, QStringLiteral("Page setup"));
        EXPECT_EQ(answers.messages.size(), 1u);
        if (answers.messages.empty()) return int(QDialog::Rejected);
        EXPECT_TRUE(answers.last().text.startsWith(
            QStringLiteral("On A4 upright with these margins a line of the document is taller than the room between "
                           "the top and bottom margins and would be cut in half.")))
            << answers.last().text.toStdString();
        EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
        EXPECT_TRUE(printer.pageLayout().isEquivalentTo(a4));

        // Chosen in the print dialog: refused, nothing printed, the preview open.
        answers.next_dialog([&](QDialog& dialog) {
            print_to(pdf)(dialog);
            static_cast<QPrintDialog&>(dialog).printer()->setPageLayout(low);
            return int(QDialog::Accepted);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(answers.messages.size(), 2u);
        EXPECT_EQ(answers.last().text, answers.messages.front().text);
        EXPECT_TRUE(printer.pageLayout().isEquivalentTo(a4));
        EXPECT_TRUE(shown.isVisible());
        return int(QDialog::Rejected);
    });
    const Beneath beneath;
    print_preview::print_preview(beneath.opener, QStringLiteral("<p>Count the apples.</p>"), QStringLiteral("Numbers"));
    EXPECT_TRUE(answers.errors.empty());
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

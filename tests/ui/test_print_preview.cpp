// The print preview window and the "Save as PDF" question, answered by the test
// through the interaction.
#include "ui/dialogs/print_preview.h"

#include "support/ui/on_screen.h"
#include "support/ui/answering.h"
#include "support/ui/themed_app.h"
#include "support/ui/when_shown.h"
#include "ui/base/screen_fit.h"
#include "ui/base/theme.h"

#include <QFileInfo>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QAbstractButton>
#include <QComboBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include "support/qt_printers.h"
#include "support/flat_jpeg.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace ilvor;

namespace {

const QString HTML = QStringLiteral("<html><body><p>A result sheet</p></body></html>");

const QRect NETBOOK(0, 0, 1024, 560);  // 1024x600 less a 40-pixel task bar

// Opens the preview on a netbook's free area and hands it to `check`, which
// opens the dialog under test from it; the preview is then closed.
void from_a_preview_on_a_netbook(const std::function<void(QPrintPreviewDialog&)>& check)
{
    ilvor::testing::Answering answers;
    const ilvor::testing::OnScreen screen(NETBOOK);
    bool ran = false;
    answers.next_dialog([&](QDialog& shown) {
        ran = true;
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&shown);
        EXPECT_NE(preview, nullptr);
        if (preview) check(*preview);
        return int(QDialog::Rejected);
    });
    print_preview::print_preview(nullptr, HTML, QStringLiteral("Sheet"));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(answers.errors.empty());
}

void expect_in_free_area(const QRect& outer)
{
    EXPECT_TRUE(NETBOOK.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                         << outer.height();
}

}  // namespace

TEST(PrintPreview, ShowsTheDocumentOnA4PagesInATitledWindow)
{
    ilvor::testing::Answering answers;
    const ilvor::testing::OnScreen desktop(ilvor::testing::DESKTOP);
    bool ran = false;
    answers.next_dialog([&ran](QDialog& dialog) {
        ran = true;
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
        EXPECT_NE(preview, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print - Maths & more"));
        EXPECT_EQ(dialog.size(), QSize(900, 1000));
        EXPECT_EQ(dialog.styleSheet(), theme::PREVIEW_STYLESHEET);
        QPrinter* printer = preview->printer();
        EXPECT_EQ(printer->docName(), QStringLiteral("Maths & more"));
        EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
        EXPECT_EQ(printer->pageLayout().margins(QPageLayout::Millimeter), QMarginsF(15, 15, 15, 15));
        auto* pages = dialog.findChild<QPrintPreviewWidget*>();
        EXPECT_NE(pages, nullptr);
        pages->updatePreview();
        EXPECT_EQ(pages->pageCount(), 1);  // the document painted itself on request
        return int(QDialog::Rejected);
    });
    print_preview::print_preview(nullptr, HTML, QStringLiteral("Maths & more"));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(answers.errors.empty());
}

namespace {

// A document whose picture takes long to read and draw (a photo of 24
// megapixels, in `dir`), with pages of answers after it, each a block kept
// whole on its page.
QString slow_document(const QTemporaryDir& dir)
{
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(photo);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ilvor::testing::flat_jpeg(6000, 4000));
    file.close();
    QString answers_html;
    for (int i = 1; i <= 150; ++i)
        answers_html += QStringLiteral("<table><tr><td>Question %1: the answer given, and the right one.</td></tr></table>").arg(i);
    return QStringLiteral("<html><body><p>A result sheet</p><img src=\"%1\" width=\"600\"/>%2</body></html>")
        .arg(photo.toHtmlEscaped(), answers_html);
}

// Keeps the printing thread busy until released, so that the work a test
// hands it waits however fast the machine is: a thread of the test's own
// queues a wait there and stands in it.
class HeldPrinting {
public:
    HeldPrinting()
        : holder_([this] {
              print_preview::on_printing_thread([this] {
                  std::unique_lock lock(mutex_);
                  held_ = true;
                  changed_.notify_all();
                  changed_.wait(lock, [this] { return released_; });
              });
          })
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(ilvor::testing::WhenShown::BOUND_MS), [this] { return held_; }))
            ADD_FAILURE() << "the printing thread never took the hold";
    }
    ~HeldPrinting()
    {
        release();
        holder_.join();
    }
    void release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::thread holder_;
};

// Counts the turns of the window's thread's event loop (every 5 ms while it
// runs), and whether the busy bar was up at one of them. With printing held,
// releases it at the first turn the busy bar is seen at after `turns` more
// turns, or once the bound has passed (the test then fails on what it saw).
struct Ticking {
    Ticking()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            ++ticks;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == QStringLiteral("BusyIndicator") && window->isVisible()) busy_bar_seen = true;
            if (held && ((busy_bar_seen && ticks >= release_at) || bound.hasExpired())) {
                held->release();
                held = nullptr;
            }
        });
        timer.start(5);
    }
    // Releases the held printing once the busy bar has been seen and the
    // window's thread has turned `turns` times more; forgets it, released or
    // not, when what it returns goes (before the printing does).
    [[nodiscard]] auto release_when_busy(HeldPrinting& printing, int turns = 3)
    {
        held = &printing;
        release_at = ticks + turns;
        bound = QDeadlineTimer(ilvor::testing::WhenShown::BOUND_MS);
        return qScopeGuard([this] { held = nullptr; });
    }
    QTimer timer;
    int ticks = 0;
    bool busy_bar_seen = false;
    HeldPrinting* held = nullptr;
    int release_at = 0;
    QDeadlineTimer bound;
};

}  // namespace

// The slow document is laid out and painted off the window's thread, behind
// the busy bar: the window's thread keeps running its events all the while,
// when the preview opens and when it paints its pages again. (The printing
// thread is held until the window has been seen answering behind the bar.)
TEST(PrintPreview, TheWindowKeepsAnsweringWhileALargePictureIsPainted)
{
    QTemporaryDir dir;
    const QString html = slow_document(dir);
    ilvor::testing::Answering answers;
    Ticking ticking;
    int ticks_when_shown = -1, pages_when_shown = -1, ticks_painting_again = -1;
    bool busy_again = false;
    answers.next_dialog([&](QDialog& dialog) {
        auto* pages = dialog.findChild<QPrintPreviewWidget*>();
        EXPECT_NE(pages, nullptr);
        if (!pages) return int(QDialog::Rejected);
        ticks_when_shown = ticking.ticks;
        pages_when_shown = pages->pageCount();
        EXPECT_TRUE(ticking.busy_bar_seen) << "no busy bar while the first pages were painted";
        ticking.busy_bar_seen = false;
        {
            HeldPrinting again;
            const auto forget = ticking.release_when_busy(again);
            pages->updatePreview();
        }
        ticks_painting_again = ticking.ticks - ticks_when_shown;
        busy_again = ticking.busy_bar_seen;
        EXPECT_EQ(pages->pageCount(), pages_when_shown);
        return int(QDialog::Rejected);
    });
    {
        HeldPrinting first;
        const auto forget = ticking.release_when_busy(first);
        print_preview::print_preview(nullptr, html, QStringLiteral("Sheet"));
    }
    EXPECT_TRUE(answers.errors.empty());
    EXPECT_GT(pages_when_shown, 1);  // painted before the preview is shown
    EXPECT_GE(ticks_when_shown, 3);
    EXPECT_GE(ticks_painting_again, 3);
    EXPECT_TRUE(busy_again);
}

// Saving the slow document as a PDF leaves the window's thread running too.
TEST(PrintPreview, TheWindowKeepsAnsweringWhileALargePictureIsSavedAsPdf)
{
    QTemporaryDir dir;
    const QString html = slow_document(dir);
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    ilvor::testing::Answering answers;
    answers.next_file(path);
    Ticking ticking;
    {
        HeldPrinting held;
        const auto forget = ticking.release_when_busy(held);
        EXPECT_EQ(print_preview::ask_and_save_pdf(nullptr, html, QStringLiteral("sheet.pdf")), path);
    }
    EXPECT_GE(ticking.ticks, 3);
    EXPECT_TRUE(ticking.busy_bar_seen);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(5) == "%PDF-");
    EXPECT_TRUE(answers.errors.empty());
}

TEST(PrintPreview, RunsModallyUntilClosed)
{
    // The program's own interaction, which runs the dialog for real; the busy
    // bar may stand before it while the first pages are painted.
    QString title;
    const ilvor::testing::WhenShown closer(QStringLiteral("the print preview"),
                                           ilvor::testing::of_kind<QPrintPreviewDialog>(), [&title](QWidget& preview) {
                                               title = preview.windowTitle();
                                               preview.close();
                                           });
    print_preview::print_preview(nullptr, HTML, QString());
    EXPECT_EQ(title, QStringLiteral("Print - "));
}

TEST(PrintPreview, SaveAsPdfAsksForAFileAndAddsTheExtension)
{
    QTemporaryDir dir;
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"report", "report.pdf"},
        {"report.PDF", "report.PDF"},
        {"report.Pdf", "report.Pdf"},
        {"report.pdf.txt", "report.pdf.txt.pdf"},
    };
    for (const auto& c : cases) {
        ilvor::testing::Answering answers;
        answers.next_file(dir.filePath(QString::fromLatin1(c.chosen)));
        const std::optional<QString> saved = print_preview::ask_and_save_pdf(nullptr, HTML, QStringLiteral("Asha - Maths.pdf"));
        ASSERT_EQ(answers.files_asked.size(), 1u);
        const ilvor::testing::AskedFile& asked = answers.files_asked[0];
        EXPECT_EQ(asked.parent, nullptr);
        EXPECT_EQ((QStringList{asked.caption, QFileInfo(asked.initial).fileName(), asked.filter}),
                  (QStringList{QStringLiteral("Save as PDF"), QStringLiteral("Asha - Maths.pdf"),
                               QStringLiteral("PDF files (*.pdf)")}));
        const QString expected = dir.filePath(QString::fromLatin1(c.saved));
        ASSERT_EQ(saved, expected) << c.chosen;
        QFile file(expected);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.saved;
        EXPECT_TRUE(file.read(5) == "%PDF-");
    }
}

TEST(PrintPreview, CancellingTheSaveWritesNothing)
{
    QTemporaryDir dir;
    ilvor::testing::Answering answers;  // no file queued: the chooser is cancelled
    EXPECT_EQ(print_preview::ask_and_save_pdf(nullptr, HTML, dir.filePath(QStringLiteral("x"))), std::nullopt);
    EXPECT_EQ(answers.files_asked.size(), 1u);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(PrintPreview, ThePrintDialogGrownByItsOptionsStaysInTheFreeArea)
{
    from_a_preview_on_a_netbook([](QPrintPreviewDialog& preview) {
        // The print dialog the preview's print button opens, where a window manager put it.
        QPrintDialog print(preview.printer(), &preview);
        print.show();
        print.move(180, 114);
        QAbstractButton* options = nullptr;
        for (auto* button : print.findChildren<QAbstractButton*>())
            if (button->text().contains(QStringLiteral("Options"))) options = button;
        EXPECT_NE(options, nullptr);
        if (options) QTest::mouseClick(options, Qt::LeftButton);
        QApplication::processEvents();
        expect_in_free_area(QRect(print.pos(), print.size() + screen_fit::FRAME_ROOM));
        for (auto* button : print.findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                EXPECT_TRUE(ilvor::testing::in_view(button)) << button->text().toStdString();
            }
        }
    });
}

// Mended: on a netbook the page set-up the preview opens was taller than the
// screen's free area, its OK and Cancel below the task bar.
TEST(PrintPreview, ThePageSetUpStaysInTheFreeAreaWithItsButtonsInView)
{
    const ilvor::testing::ThemedApp themed;
    from_a_preview_on_a_netbook([](QPrintPreviewDialog& preview) {
        // The page set-up the preview's button opens, where a window manager put it.
        QPageSetupDialog setup(preview.printer(), &preview);
        setup.move(175, 22);
        setup.show();
        QApplication::processEvents();
        expect_in_free_area(setup.frameGeometry());
        int buttons = 0;
        for (auto* button : setup.findChildren<QPushButton*>())
            if (button->isVisible()) {
                ++buttons;
                EXPECT_TRUE(ilvor::testing::in_view(button)) << button->text().toStdString();
            }
        EXPECT_GE(buttons, 2);  // OK and Cancel
        // Tab goes through the choices before the buttons, as it did.
        QWidget* first = setup.nextInFocusChain();
        while (first && !(first->focusPolicy() & Qt::TabFocus && first->isVisible() && first->isEnabled()))
            first = first->nextInFocusChain();
        EXPECT_NE(qobject_cast<QComboBox*>(first), nullptr) << (first ? first->metaObject()->className() : "none");
    });
}

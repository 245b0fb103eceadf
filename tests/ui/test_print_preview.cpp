// The print preview window and the "Save as PDF" question, answered by the test
// through the module's dialog runner.
#include "ui/print_preview.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ilvor;

namespace {

class PrintPreview : public ::testing::Test {
protected:
    void TearDown() override { printer::dialog_runner().reset(); }
};

const QString HTML = QStringLiteral("<html><body><p>A result sheet</p></body></html>");

}  // namespace

TEST_F(PrintPreview, ShowsTheDocumentOnA4PagesInATitledWindow)
{
    bool ran = false;
    printer::dialog_runner().exec = [&ran](QDialog& dialog) {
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
    };
    printer::print_preview(nullptr, HTML, QStringLiteral("Maths & more"));
    EXPECT_TRUE(ran);
}

TEST_F(PrintPreview, RunsModallyUntilClosed)
{
    QString title;
    QTimer::singleShot(0, [&title] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            title = modal->windowTitle();
            modal->close();
        }
    });
    printer::print_preview(nullptr, HTML, QString());
    EXPECT_EQ(title, QStringLiteral("Print - "));
}

TEST_F(PrintPreview, SaveAsPdfAsksForAFileAndAddsTheExtension)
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
        QStringList asked;
        const QString chosen = dir.filePath(QString::fromLatin1(c.chosen));
        printer::dialog_runner().save_file_name = [&](QWidget* parent, const QString& caption, const QString& initial,
                                                      const QString& filter) {
            EXPECT_EQ(parent, nullptr);
            asked << caption << initial << filter;
            return chosen;
        };
        const std::optional<QString> saved = printer::ask_and_save_pdf(nullptr, HTML, QStringLiteral("Asha - Maths"));
        EXPECT_EQ(asked, (QStringList{QStringLiteral("Save as PDF"), QStringLiteral("Asha - Maths"),
                                      QStringLiteral("PDF files (*.pdf)")}));
        const QString expected = dir.filePath(QString::fromLatin1(c.saved));
        ASSERT_EQ(saved, expected) << c.chosen;
        QFile file(expected);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.saved;
        EXPECT_TRUE(file.read(5) == "%PDF-");
    }
}

TEST_F(PrintPreview, CancellingTheSaveWritesNothing)
{
    QTemporaryDir dir;
    printer::dialog_runner().save_file_name = [](QWidget*, const QString&, const QString&, const QString&) {
        return QString();
    };
    EXPECT_EQ(printer::ask_and_save_pdf(nullptr, HTML, dir.filePath(QStringLiteral("x"))), std::nullopt);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

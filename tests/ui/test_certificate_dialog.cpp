// The certificate dialog: its picture and buttons, the print preview, and
// saving as PDF or PNG with the file question and message boxes answered by
// the test through the shared dialog runner.
#include "core/library.h"
#include "ui/certificate_dialog.h"
#include "ui/print_preview.h"
#include "ui/theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace ilvor;
using certificate::CertificateInfo;
using certificate_dialog::CertificateDialog;

namespace {

const CertificateInfo TEST_CHILD{QStringLiteral("Test"), QStringLiteral("Paper"), 1, QStringLiteral("Maths"), 9, 10,
                                 QStringLiteral("2025-03-05T10:00:00+00:00"), QStringLiteral("ILV-2025-00042")};

struct Asked {
    QString caption, suggested, filter;
};

class CertificateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        printer::dialog_runner().save_file_name = [this](QWidget*, const QString& caption, const QString& path,
                                                         const QString& filter) {
            asked.push_back({caption, path, filter});
            return answer;
        };
        printer::dialog_runner().exec = [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                messages.push_back({box->icon(), box->windowTitle(), box->text()});
            else
                other_dialogs.push_back(dialog.windowTitle());
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override { printer::dialog_runner().reset(); }

    QPushButton* button(CertificateDialog& dialog, const QString& text)
    {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    struct Message {
        QMessageBox::Icon icon;
        QString title, text;
    };
    QString answer;
    std::vector<Asked> asked;
    std::vector<Message> messages;
    QStringList other_dialogs;
    QTemporaryDir dir;
};

const QString DOTS = QString(QChar(0x2026));

}  // namespace

TEST_F(CertificateDialogTest, ShowsThePictureAndFourButtonsInOrder)
{
    CertificateDialog dialog(nullptr, TEST_CHILD);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Certificate - Test"));
    EXPECT_EQ(dialog._name(QStringLiteral("pdf")), QStringLiteral("Test - certificate.pdf"));
    EXPECT_EQ(dialog._name(QStringLiteral("png")), QStringLiteral("Test - certificate.png"));

    const auto* picture = dialog.findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(1000, 707));
    EXPECT_EQ(picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              certificate::certificate_image(TEST_CHILD, 1000));

    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    dialog.show();  // lays the row out
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList texts;
    for (auto* b : buttons) texts << b->text();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Print") + DOTS, QStringLiteral("Save as PDF") + DOTS,
                                  QStringLiteral("Save as picture") + DOTS, QStringLiteral("Close")}));
    EXPECT_EQ(buttons[0]->objectName(), QStringLiteral("Primary"));
    EXPECT_GT(buttons[0]->x(), dialog.width() / 3);  // pushed to the right by the stretch
}

TEST_F(CertificateDialogTest, CloseAcceptsAndTheWindowsCloseRejects)
{
    CertificateDialog dialog(nullptr, TEST_CHILD);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(button(dialog, QStringLiteral("Close")), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    CertificateDialog other(nullptr, TEST_CHILD);
    other.show();
    QSignalSpy rejected(&other, &QDialog::rejected);
    other.close();
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(CertificateDialogTest, PrintShowsTheLandscapePreviewOfOnePage)
{
    CertificateInfo amy = TEST_CHILD;
    amy.student_name = QStringLiteral("Amy");
    CertificateDialog dialog(nullptr, amy);
    int pages = -1;
    printer::dialog_runner().exec = [&](QDialog& shown) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&shown);
        EXPECT_NE(preview, nullptr);
        if (!preview) return int(QDialog::Rejected);
        EXPECT_EQ(shown.parentWidget(), &dialog);
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Print - Amy - certificate"));
        EXPECT_EQ(shown.size(), QSize(1100, 820));
        EXPECT_EQ(shown.styleSheet(), theme::PREVIEW_STYLESHEET);
        EXPECT_EQ(preview->printer()->docName(), QStringLiteral("Amy - certificate"));
        EXPECT_EQ(preview->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        auto* widget = shown.findChild<QPrintPreviewWidget*>();
        widget->updatePreview();
        pages = widget->pageCount();
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(button(dialog, QStringLiteral("Print") + DOTS), Qt::LeftButton);
    EXPECT_EQ(pages, 1);
}

TEST_F(CertificateDialogTest, SavingAddsTheEndingWritesTheFileAndConfirms)
{
    CertificateDialog dialog(nullptr, TEST_CHILD);
    struct Case {
        const char* button;
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"Save as PDF", "a", "a.pdf"},
        {"Save as PDF", "b.PDF", "b.PDF"},
        {"Save as PDF", "c.png", "c.png.pdf"},
        {"Save as picture", "d", "d.png"},
        {"Save as picture", "e.Png", "e.Png"},
    };
    for (const Case& c : cases) {
        answer = dir.filePath(QString::fromUtf8(c.typed));
        messages.clear();
        QTest::mouseClick(button(dialog, QString::fromUtf8(c.button) + DOTS), Qt::LeftButton);
        const QString written = dir.filePath(QString::fromUtf8(c.written));
        ASSERT_TRUE(QFileInfo::exists(written)) << c.written;
        ASSERT_EQ(messages.size(), 1u) << c.typed;
        EXPECT_EQ(messages[0].icon, QMessageBox::Information);
        EXPECT_EQ(messages[0].title, library::APP_NAME);
        EXPECT_EQ(messages[0].text, QStringLiteral("Saved."));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);

    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Save as PDF"));
    EXPECT_EQ(asked[0].suggested, QStringLiteral("Test - certificate.pdf"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("PDF files (*.pdf)"));
    EXPECT_EQ(asked[3].caption, QStringLiteral("Save as picture"));
    EXPECT_EQ(asked[3].suggested, QStringLiteral("Test - certificate.png"));
    EXPECT_EQ(asked[3].filter, QStringLiteral("Pictures (*.png)"));

    const QImage saved(dir.filePath(QStringLiteral("d.png")));
    EXPECT_EQ(saved.size(), QSize(3000, 2121));
    QFile pdf(dir.filePath(QStringLiteral("a.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
}

TEST_F(CertificateDialogTest, CancelWritesNothingAndAFailedWriteIsNeverSaved)
{
    CertificateDialog dialog(nullptr, TEST_CHILD);
    answer.clear();
    QTest::mouseClick(button(dialog, QStringLiteral("Save as PDF") + DOTS), Qt::LeftButton);
    QTest::mouseClick(button(dialog, QStringLiteral("Save as picture") + DOTS), Qt::LeftButton);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(messages.empty());

    for (const char* name : {"Save as PDF", "Save as picture"}) {
        messages.clear();
        answer = dir.filePath(QStringLiteral("no/such/folder/x"));
        QTest::mouseClick(button(dialog, QString::fromUtf8(name) + DOTS), Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        EXPECT_EQ(messages[0].title, library::APP_NAME);
        EXPECT_NE(messages[0].text, QStringLiteral("Saved."));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(other_dialogs.isEmpty());
}

TEST_F(CertificateDialogTest, SuggestedNameStaysInTheChosenFolder)
{
    CertificateInfo info = TEST_CHILD;
    info.student_name = QStringLiteral("../Amy/Lee\\Ng");
    CertificateDialog dialog(nullptr, info);
    EXPECT_EQ(dialog._name(QStringLiteral("pdf")), QStringLiteral("..-Amy-Lee-Ng - certificate.pdf"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Certificate - ../Amy/Lee\\Ng"));
}

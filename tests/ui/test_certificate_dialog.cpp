// The certificate dialog: its picture and buttons, the print preview, and
// saving as PDF or PNG with the file question and message boxes answered by
// the test through the interaction.
#include "core/base/places.h"
#include "support/ui/on_screen.h"
#include "support/ui/answering.h"
#include "support/ui/buttons.h"
#include "ui/dialogs/certificate_dialog.h"
#include "ui/base/theme.h"

#include <QAccessible>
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
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using certificate::CertificateInfo;
using certificate_dialog::CertificateDialog;

namespace {

// The record the tests start from: 9 marks out of 10 in a Grade 1 Maths paper. Tests that need
// another name or score change a copy.
const CertificateInfo TEST_CHILD{QStringLiteral("Test"), QStringLiteral("Paper"), 1, QStringLiteral("Maths"), 9, 10,
                                 QStringLiteral("2025-03-05T10:00:00+00:00"), QStringLiteral("ILV-2025-00042")};

using interaction::Box;

// The single ellipsis character, not three full stops. The labels of the buttons that open a
// further dialog end with it, and a lookup by text has to match it exactly.
const QString DOTS = QString(QChar(0x2026));

// Googletest builds a new fixture for each test, so the recorded questions and the folder start
// empty. The dialogs are locals of the test bodies and are gone before these members are.
class CertificateDialogTest : public ::testing::Test {
protected:

    QPushButton* button(CertificateDialog& dialog, const QString& text)
    {
        QPushButton* found = ilvor::testing::find_button(dialog, text);
        // ADD_FAILURE and not an ASSERT, since the fatal macros can't be used in a function that
        // returns a value.
        if (!found) ADD_FAILURE() << "no button " << text.toStdString();
        return found;
    }

    // The file name the dialog offers (in its folder) when the save button
    // `text` is pressed; the file question is cancelled, so nothing is written.
    QString offered_name(CertificateDialog& dialog, const QString& text)
    {
        // Counted before the click, so the helper also works after earlier questions and notices a
        // button that asks nothing.
        const std::size_t asked = answers.files_asked.size();
        QTest::mouseClick(button(dialog, text + DOTS), Qt::LeftButton);
        if (answers.files_asked.size() != asked + 1) {
            ADD_FAILURE() << "no file question from " << text.toStdString();
            return {};
        }
        // Drops the folder. A separator left in the suggested name would also cut the name short
        // here, which the test of suggested names relies on.
        return QFileInfo(answers.files_asked.back().initial).fileName();
    }

    // Stands in for the user: it records the questions and messages and gives the queued answers.
    // A file question with nothing queued counts as cancelled.
    ilvor::testing::Answering answers;
    QTemporaryDir dir;
    // The sizes below are the dialog's own, on a screen with room for them.
    ilvor::testing::OnScreen desktop{ilvor::testing::DESKTOP};
};

}  // namespace

TEST_F(CertificateDialogTest, ShowsThePictureAndFourButtonsInOrder)
{
    CertificateDialog dialog(nullptr, TEST_CHILD);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Certificate - Test"));
    EXPECT_EQ(offered_name(dialog, QStringLiteral("Save as PDF")), QStringLiteral("Test - certificate.pdf"));
    EXPECT_EQ(offered_name(dialog, QStringLiteral("Save as picture")), QStringLiteral("Test - certificate.png"));

    const auto* picture = dialog.findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(1000, 707));
    // Both pictures are brought to one pixel format first, so the comparison is about the pixels
    // and not about how the pixmap stores them.
    EXPECT_EQ(picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              certificate::certificate_image(TEST_CHILD, 1000));

    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    dialog.show();  // lays the row out
    // findChildren follows the object tree, not the screen. Sorting by x gives the order the user
    // sees, and it needs the positions set by the show above.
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
    // A spy records just the signals sent after it is made, so it has to exist before the click.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(button(dialog, QStringLiteral("Close")), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    CertificateDialog other(nullptr, TEST_CHILD);
    // QDialog turns a close into a rejection while it is visible; closing a hidden dialog would
    // send no signal.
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
    // Stays -1 if the preview never opens, which tells that failure from a preview with no pages.
    int pages = -1;
    // Queued before the click, because the preview is opened and answered while the click is being
    // handled. The returned value is the preview's result; rejecting it ends the test without
    // printing.
    answers.next_dialog([&](QDialog& shown) {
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
        // Lays the pages out now, so that the count below doesn't depend on when the widget would
        // do it by itself.
        widget->updatePreview();
        pages = widget->pageCount();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(button(dialog, QStringLiteral("Print") + DOTS), Qt::LeftButton);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(CertificateDialogTest, SavingAddsTheEndingWritesTheFileAndConfirms)
{
    CertificateDialog dialog(nullptr, TEST_CHILD);
    struct Case {
        const char* button;
        const char* typed;
        const char* written;
    };
    // The ending is added unless the name already has it, in upper or lower case: "b.PDF" stays as
    // typed. Another ending is kept and the right one put after it, so "c.png" saved as PDF
    // becomes "c.png.pdf".
    const Case cases[] = {
        {"Save as PDF", "a", "a.pdf"},
        {"Save as PDF", "b.PDF", "b.PDF"},
        {"Save as PDF", "c.png", "c.png.pdf"},
        {"Save as picture", "d", "d.png"},
        {"Save as picture", "e.Png", "e.Png"},
    };
    for (const Case& c : cases) {
        answers.next_file(dir.filePath(QString::fromUtf8(c.typed)));
        // Cleared for each case so that the count below is about this save alone. The file
        // questions are left to pile up, since the checks after the loop read all five.
        answers.messages.clear();
        QTest::mouseClick(button(dialog, QString::fromUtf8(c.button) + DOTS), Qt::LeftButton);
        const QString written = dir.filePath(QString::fromUtf8(c.written));
        ASSERT_TRUE(QFileInfo::exists(written)) << c.written;
        ASSERT_EQ(answers.messages.size(), 1u) << c.typed;
        EXPECT_EQ(answers.messages[0].kind, Box::Information);
        EXPECT_EQ(answers.messages[0].title, places::APP_NAME);
        EXPECT_EQ(answers.messages[0].text, QStringLiteral("Saved."));
    }
    // One file for each case and no more: nothing is left under a name as typed without its
    // ending, such as "a".
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);

    const auto& asked = answers.files_asked;
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].parent, &dialog);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Save as PDF"));
    // The first offer is in the family's documents folder, never the folder the
    // program started from; the next ones in the folder the last file went to.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Worked out in the same way as the dialog's offer, because a test machine may have no
    // documents folder. The home folder is then expected.
    EXPECT_EQ(asked[0].initial, QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath())
                                    .filePath(QStringLiteral("Test - certificate.pdf")));
    // The first save went to the temporary folder, so the second offer is there. The name goes
    // back to the suggested one and doesn't repeat the "a" typed before.
    EXPECT_EQ(asked[1].initial, dir.filePath(QStringLiteral("Test - certificate.pdf")));
    EXPECT_EQ(asked[0].filter, QStringLiteral("PDF files (*.pdf)"));
    EXPECT_EQ(asked[3].caption, QStringLiteral("Save as picture"));
    // The folder is shared by both buttons: this first picture question follows the PDF saves and
    // already offers their folder.
    EXPECT_EQ(asked[3].initial, dir.filePath(QStringLiteral("Test - certificate.png")));
    EXPECT_EQ(asked[3].filter, QStringLiteral("Pictures (*.png)"));

    const QImage saved(dir.filePath(QStringLiteral("d.png")));
    // Three times the 1000 x 707 picture on the dialog in each direction, so the saved file is
    // drawn larger than the one shown.
    EXPECT_EQ(saved.size(), QSize(3000, 2121));
    QFile pdf(dir.filePath(QStringLiteral("a.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these bytes, so this tells a real PDF from an empty file or a picture
    // under that name.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
}

TEST_F(CertificateDialogTest, CancelWritesNothingAndAFailedWriteIsToldWithItsReason)
{
    CertificateDialog dialog(nullptr, TEST_CHILD);
    // No file queued: both choosers are cancelled.
    QTest::mouseClick(button(dialog, QStringLiteral("Save as PDF") + DOTS), Qt::LeftButton);
    QTest::mouseClick(button(dialog, QStringLiteral("Save as picture") + DOTS), Qt::LeftButton);
    // Both buttons did ask, and cancelling is no error: no box follows, neither "Saved." nor a
    // warning.
    EXPECT_EQ(answers.files_asked.size(), 2u);
    EXPECT_TRUE(answers.messages.empty());

    const struct {
        const char* button;
        const char* file;
    } cases[] = {{"Save as PDF", "x.pdf"}, {"Save as picture", "x.png"}};
    for (const auto& c : cases) {
        answers.messages.clear();
        // The folders in this path don't exist, so opening the file for writing fails for both
        // kinds.
        const QString target = dir.filePath(QStringLiteral("no/such/folder/") + QString::fromUtf8(c.file));
        answers.next_file(target);
        QTest::mouseClick(button(dialog, QString::fromUtf8(c.button) + DOTS), Qt::LeftButton);
        ASSERT_EQ(answers.messages.size(), 1u) << c.button;
        EXPECT_EQ(answers.messages[0].kind, Box::Warning);
        EXPECT_EQ(answers.messages[0].title, places::APP_NAME);
        const QString text = answers.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The certificate could not be saved. Please choose another place.")));
        // The parent is told which file failed, and why.
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(target))) << text.toStdString();
        // The system's own words for a missing folder. They have to reach the message from the PDF
        // writer as well as from the picture writer.
        EXPECT_TRUE(text.contains(QStringLiteral("No such file or directory"))) << text.toStdString();
    }
    // Folders are listed too, so this also shows that the failed saves didn't create the missing
    // "no/such/folder".
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(CertificateDialogTest, SuggestedNameStaysInTheChosenFolder)
{
    CertificateInfo info = TEST_CHILD;
    // Both kinds of slash become a dash, one for one, so the name can't lead out of the folder or
    // into another. The leading dots stay, as without a separator they are just part of the name.
    info.student_name = QStringLiteral("../Amy/Lee\\Ng");
    CertificateDialog dialog(nullptr, info);
    EXPECT_EQ(offered_name(dialog, QStringLiteral("Save as PDF")), QStringLiteral("..-Amy-Lee-Ng - certificate.pdf"));
    // The cleaning is for file names alone; the window's title shows the name as it was entered.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Certificate - ../Amy/Lee\\Ng"));

    // The characters Windows forbids, controls and a right-to-left override go too.
    info.student_name = QStringLiteral("Amy: \"A*\"?<1>|\t\u202Egnp.exe");
    CertificateDialog hostile(nullptr, info);
    // Each forbidden character gives one dash. The four between "A" and "1" stand for the star,
    // the quote, the question mark and the "<"; the four after "1" for ">", the bar, the tab and
    // the override. The space is kept.
    EXPECT_EQ(offered_name(hostile, QStringLiteral("Save as picture")), QStringLiteral("Amy- -A----1----gnp.exe - certificate.png"));
}

TEST_F(CertificateDialogTest, AScreenReaderHearsTheCertificatesWords)
{
    CertificateInfo amy = TEST_CHILD;
    amy.student_name = QStringLiteral("Amy Rose");
    amy.paper_title = QStringLiteral("Shapes around us");
    // Full marks, so the spoken percentage must be 100 and can't come from the 9 of the shared
    // record.
    amy.score = 10;
    CertificateDialog dialog(nullptr, amy);
    auto* picture = dialog.findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    // The interface belongs to Qt's accessibility cache, so the test must not delete it.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picture);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Certificate of Achievement for Amy Rose"));
    const QString words = face->text(QAccessible::Description);
    // Each phrase is looked for by itself, so the words between them may change. The honour comes
    // from the record and not from a fixed text, so the spoken one has to agree with it for this
    // score.
    for (const QString& said :
         {QStringLiteral("This is to certify that\nAmy Rose\nhas successfully completed the test\nShapes around us"),
          QStringLiteral("Grade 1  \u00B7  Maths"), QStringLiteral("scoring 10 out of 10 marks (100%)"), amy.honour(),
          QStringLiteral("Date: 5 March 2025"), QStringLiteral("Certificate No. ILV-2025-00042")})
        EXPECT_TRUE(words.contains(said)) << said.toStdString() << " in " << words.toStdString();
}

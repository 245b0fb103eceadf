// The one PDF writer and the one PNG writer: an older file is replaced whole,
// and every failure is a FileError naming the file and the system's reason.
#include "printing/output.h"

#include "core/base/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/file_bytes.h"
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::testing::read_all;
using ilvor::testing::write_file;

namespace {

// The painter ends when it goes out of scope, so the page is finished before the writer goes on.
void paint_a_page(QPrinter& printer)
{
    QPainter p(&printer);
    p.drawText(100, 100, QStringLiteral("page"));
}

QImage red_square()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// The message of the FileError that fn raises, or "" when it raises none.
template <class Fn>
QString file_error_of(Fn fn)
{
    // Only a FileError is caught; any other exception leaves this function and fails the test.
    try {
        fn();
    } catch (const FileError& e) {
        return e.message();
    }
    return {};
}

}  // namespace

TEST(Output, ReplacesAnOlderFileWithACompleteOne)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
    const QString png = dir.filePath(QStringLiteral("a.png"));
    // The old content is neither a PDF nor a picture, so reading the files back proves that the
    // new content took its place.
    write_file(pdf, "an older file");
    write_file(png, "an older file");

    output::write_pdf(pdf, paint_a_page);
    output::write_png(png, red_square());

    EXPECT_TRUE(read_all(pdf).startsWith("%PDF-"));
    const QImage back(png);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(8, 8));
    EXPECT_EQ(back.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.pdf", "a.png"}));  // nothing left beside
}

TEST(Output, FailuresNameTheFileAndTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    // A missing folder has one fixed system reason. Where the target is itself a folder, the test
    // asks only that some reason is given.
    const struct {
        const char* name;
        const char* target;
        const char* what;
        const char* reason;  // "" when only some reason is expected
    } cases[] = {
        {"pdf in a missing folder", "missing/x.pdf", "The PDF file", "No such file or directory"},
        {"png in a missing folder", "missing/x.png", "The picture", "No such file or directory"},
        {"pdf over a folder", "taken", "The PDF file", ""},
        {"png over a folder", "taken", "The picture", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.target));
        // The wording expected in the message also picks which writer is called.
        const bool pdf = QString::fromUtf8(c.what).contains(QStringLiteral("PDF"));
        const QString why = file_error_of([&] {
            if (pdf)
                output::write_pdf(path, paint_a_page);
            else
                output::write_png(path, red_square());
        });
        // The message shows the path with the system's own separators, so the expected start is
        // built the same way.
        const QString start =
            QString::fromUtf8(c.what) + u' ' + QDir::toNativeSeparators(path) + QStringLiteral(" could not be saved: ");
        EXPECT_TRUE(why.startsWith(start)) << why.toStdString();
        // Some text must follow the colon, also in the cases that list no fixed reason.
        EXPECT_GT(why.size(), start.size()) << "no reason given";
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
    }
    // A failed save must leave the folder that is in the way alone and must not create the missing
    // one.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

TEST(Output, ADocumentThatPaintsNothingIsNotSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.pdf"));
    write_file(path, "kept");
    // The callback never opens a painter, so the printer gets no page, and that has to end in a
    // FileError and not in an empty PDF. The older file shows that nothing was written over it
    // before the failure was known.
    const QString why = file_error_of([&] { output::write_pdf(path, [](QPrinter&) {}); });
    EXPECT_TRUE(why.endsWith(QStringLiteral("the document could not be printed"))) << why.toStdString();
    EXPECT_EQ(read_all(path), "kept");  // the older file is left as it was
}

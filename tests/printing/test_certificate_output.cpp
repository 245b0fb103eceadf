// The certificate as a PDF: one A4 landscape page holding one picture whose
// width follows the page in inches, and writes that fail are reported.
#include "printing/certificate.h"

#include "core/base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/file_bytes.h"
#include "support/qt_printers.h"

using namespace ilvor::certificate;
using ilvor::testing::read_all;

namespace {

// Both the date and the number are given, so that the picture does not depend on the day the test
// runs.
const CertificateInfo AMY{QStringLiteral("Amy"), QStringLiteral("Fractions"), 3, QStringLiteral("Maths"), 9, 10,
                          QStringLiteral("2025-03-05T10:00:00+00:00"), QStringLiteral("ILV-2025-00042")};

// What the pattern's first group captured in each match, in file order, with runs of white space
// made single spaces. Latin-1 turns every byte into one character, so the binary streams in the
// file cannot upset the decoding.
QStringList matches(const QByteArray& pdf, const QString& pattern)
{
    const QRegularExpression re(pattern);
    QStringList out;
    for (auto it = re.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) out << it.next().captured(1).simplified();
    return out;
}

// The pixel widths of the pictures in a PDF written by Qt.
QStringList picture_widths(const QByteArray& pdf)
{
    // Stopping at ">" keeps the search within the picture's own dictionary, so a width from a
    // later object is not taken for it. The pattern relies on Qt writing the subtype before the
    // width.
    return matches(pdf, QStringLiteral(R"(/Subtype\s*/Image[^>]*?/Width\s+(\d+))"));
}

}  // namespace

TEST(CertificateOutput, PrinterIsA4LandscapeWithSixMillimetreMargins)
{
    const auto printer = new_printer();
    const QPageLayout layout = printer->pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(layout.margins(QPageLayout::Millimeter), QMarginsF(6, 6, 6, 6));
}

TEST(CertificateOutput, PdfHasOneLandscapePageWithOnePicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Amy - certificate.pdf"));
    ASSERT_NO_THROW(save_certificate_pdf(AMY, path));
    const QByteArray pdf = read_all(path);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    const QStringList boxes = matches(pdf, QStringLiteral(R"(/MediaBox\s*\[\s*([^\]]*)\])"));
    ASSERT_EQ(boxes.size(), 1);
    const QStringList points = boxes.first().split(QLatin1Char(' '));
    // A media box is left, bottom, right and top, so with its origin at 0 the last two are the
    // page's width and height.
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(qRound(points[2].toDouble()), 842);  // A4 landscape in points
    EXPECT_EQ(qRound(points[3].toDouble()), 595);
    // The page is 297 mm wide, less 6 mm of margin on each side. 285 / 25.4 x 300 is 3366.1, and
    // the height follows the design's shape: 3366 x 2100 / 2970 = 2380.
    EXPECT_EQ(picture_widths(pdf), QStringList{QStringLiteral("3366")});  // 285 mm at 300 dpi
    EXPECT_EQ(matches(pdf, QStringLiteral(R"(/Subtype\s*/Image[^>]*?/Height\s+(\d+))")),
              QStringList{QStringLiteral("2380")});
}

TEST(CertificateOutput, PictureWidthFollowsThePageInInchesWithAFloor)
{
    QTemporaryDir dir;
    // Prints on a fresh printer and reads the picture's width back from the file. The resolution
    // names the file, so each call needs its own.
    const auto width_on = [&dir](int resolution, std::optional<QPageSize> page) {
        auto printer = new_printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(resolution);
        // Without margins the whole width of the page counts, so the expected width can be worked
        // out from the page size alone.
        if (page) printer->setPageLayout(QPageLayout(*page, QPageLayout::Portrait, QMarginsF()));
        const QString path = dir.filePath(QString::number(resolution) + QStringLiteral(".pdf"));
        printer->setOutputFileName(path);
        EXPECT_TRUE(paint_on(*printer, AMY));
        // The PDF is complete only once the printer is gone, so this has to come before the file
        // is read.
        printer.reset();  // finishes the file
        return picture_widths(read_all(path));
    };
    // Neither resolution matters: at 150 dpi the printable width is only about 1683 dots, yet the
    // picture keeps its 300 to the inch.
    EXPECT_EQ(width_on(600, std::nullopt), QStringList{QStringLiteral("3366")});
    EXPECT_EQ(width_on(150, std::nullopt), QStringList{QStringLiteral("3366")});
    // 100 mm is under 1400 / 300 inches: the picture is 1400 wide all the same, scaled down.
    EXPECT_EQ(width_on(300, QPageSize(QSizeF(100, 80), QPageSize::Millimeter)), QStringList{QStringLiteral("1400")});
}

// The message of the FileError that fn raises, or "" when it raises none.
template <class Fn>
QString file_error_of(Fn fn)
{
    // Only a FileError is caught; any other exception goes on to GoogleTest and fails the test.
    try {
        fn();
    } catch (const ilvor::FileError& e) {
        return e.message();
    }
    return {};
}

TEST(CertificateOutput, AFailedWriteIsReportedWithItsReasonAndAnOlderFileIsReplaced)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing/folder/c.pdf"));
    const QString why = file_error_of([&] { save_certificate_pdf(AMY, missing); });
    EXPECT_TRUE(why.startsWith(QStringLiteral("The PDF file ") + QDir::toNativeSeparators(missing) +
                               QStringLiteral(" could not be saved: ")))
        << why.toStdString();
    // The reason is the system's own text for a missing folder, passed on after the fixed
    // beginning of the message.
    EXPECT_TRUE(why.contains(QStringLiteral("No such file or directory"))) << why.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    const QString existing = dir.filePath(QStringLiteral("old.pdf"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // An ordinary file of the same name is no obstacle: the PDF takes its place, and nothing of
    // the old content leads the file.
    ASSERT_NO_THROW(save_certificate_pdf(AMY, existing));
    EXPECT_TRUE(read_all(existing).startsWith("%PDF-"));  // replaced

    // A folder in the way cannot be replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.pdf")));
    EXPECT_THROW(save_certificate_pdf(AMY, dir.filePath(QStringLiteral("taken.pdf"))), ilvor::FileError);
    // The failed save must also leave the folder standing.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.pdf"))).isDir());
}

// The one picture reader: which files it takes, at what size, and the reason
// it gives for each one it refuses, for a question's picture as for a photo.
#include "core/papers/assets.h"
#include "printing/picture_file.h"
#include "support/flat_jpeg.h"
#include "support/turned_jpeg.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ilvor;

namespace {

QString write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QString write_picture(const QString& path, const QImage& picture)
{
    EXPECT_TRUE(QImageWriter(path).write(picture)) << path.toStdString();
    return path;
}

// A picture of `format` filled with one colour (palette entry 1 of 4).
QImage plain(int width, int height, QImage::Format format)
{
    QImage picture(width, height, format);
    if (format == QImage::Format_Indexed8) {
        picture.setColorTable({qRgb(0, 0, 0), qRgb(30, 140, 90), qRgb(255, 255, 255), qRgb(200, 0, 0)});
        picture.fill(1);
    } else {
        picture.fill(QColor(30, 140, 90));
    }
    return picture;
}

QString refusal(const QString& path)
{
    try {
        picture_file::read(path, picture_file::QUESTION_PICTURE, QSize(400, 400));
    } catch (const picture_file::Unread& refused) {
        return refused.message();
    }
    return QStringLiteral("(taken)");
}

}  // namespace

// Grey and palette PNG pictures are decoded whole at 4 bytes a pixel: taken up
// to that bound, refused past it for that reason (never called damaged); a
// progressive JPEG is held whole as its scans: taken while they fit the bound,
// refused past it or past the scans a picture of its size may have. What is
// taken is decoded at the least size that covers the size shown.
TEST(PictureFile, EachKindIsTakenWithinTheMemoryItIsDecodedInAndRefusedPastItForThatReason)
{
    QTemporaryDir dir;
    const auto file = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString whole = QStringLiteral("The picture has too many pixels to be opened as it is saved (at most 33 million "
                                         "in this kind of file; as a JPEG photo up to 120 million): ");
    struct Case {
        QString path;
        QSize decoded;   // when taken
        QString refused; // else
    };
    const QString grey = write_picture(file("grey.png"), plain(6000, 5000, QImage::Format_Grayscale8));
    const QString palette = write_picture(file("palette.png"), plain(5000, 6000, QImage::Format_Indexed8));
    const QString big_grey = write_picture(file("big-grey.png"), plain(6000, 6000, QImage::Format_Grayscale8));
    const QString big_palette = write_picture(file("big-palette.png"), plain(6000, 6000, QImage::Format_Indexed8));
    const QString progressive = write(file("progressive.jpg"), ilvor::testing::flat_progressive_jpeg(6000, 5000, 9));
    const QString huge_progressive = write(file("huge-progressive.jpg"), ilvor::testing::flat_progressive_jpeg(12000, 9000, 9));
    const QString many_scans = write(file("many-scans.jpg"), ilvor::testing::flat_progressive_jpeg(4800, 4800, 63));
    const QString phone = write(file("phone.jpg"), ilvor::testing::flat_jpeg(12000, 9000));
    const Case cases[] = {
        {grey, QSize(480, 400), {}},
        {palette, QSize(400, 480), {}},
        {progressive, QSize(480, 400), {}},
        {phone, QSize(533, 400), {}},
        {big_grey, {}, whole + big_grey},
        {big_palette, {}, whole + big_palette},
        {huge_progressive, {},
         "The picture is a progressive JPEG, which is opened whole, and has too many pixels for that (at most 67 million "
         "in this file's kind of JPEG; as a phone saves a photo up to 120 million): " + huge_progressive},
        {many_scans, {},
         "The picture is a progressive JPEG saved in more parts than a picture of its size can be opened from (64 "
         "scans; at most 46 at this size): " + many_scans},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (!c.refused.isEmpty()) {
            EXPECT_EQ(refusal(c.path), c.refused);
            continue;
        }
        const QImage image = picture_file::read(c.path, picture_file::QUESTION_PICTURE, QSize(400, 400));
        EXPECT_EQ(image.size(), c.decoded);
        EXPECT_NEAR(image.pixelColor(image.width() / 2, image.height() / 2).green(),
                    c.path == grey ? qGray(30, 140, 90) : c.path == palette ? 140 : 128, 2);
    }
}

// A picture is decoded, turned into 32 bits a pixel and scaled on one thread
// of Qt's global pool, whichever thread asks for it: the toolkit hands a large
// picture's conversion to that pool in hundreds of pieces otherwise, and the
// window's thread, which paints through the same pool, waits behind them all.
TEST(PictureFile, APictureTakesOneThreadOfTheSharedPoolWhoeverAsks)
{
    QTemporaryDir dir;
    const QString grey = write_picture(dir.filePath(QStringLiteral("grey.png")), plain(6000, 5000, QImage::Format_Grayscale8));
    QImage read;
    std::unique_ptr<QThread> asking(QThread::create(
        [&] { read = picture_file::read(grey, picture_file::QUESTION_PICTURE, QSize(400, 400)); }));
    int most = 0;
    asking->start();
    while (!asking->wait(1)) most = std::max(most, QThreadPool::globalInstance()->activeThreadCount());
    EXPECT_EQ(read.size(), QSize(480, 400));
    EXPECT_EQ(most, 1);
}

// The kinds the reader opens are the kinds its refusal names and the endings a
// chooser offers; a picture of another kind the toolkit could read is refused.
TEST(PictureFile, TheKindsOpenedAreTheKindsNamedAndOffered)
{
    EXPECT_EQ(picture_file::kind_names(), "PNG, JPEG, BMP, GIF");
    EXPECT_EQ(picture_file::chooser_filter(), "Pictures (*.png *.jpg *.jpeg *.bmp *.gif)");
    QTemporaryDir dir;
    const QString gif = write(dir.filePath("dot.gif"), QByteArray::fromHex("47494638396101000100800000000000ffffff2c"
                                                                          "00000000010001000002024401003b"));
    EXPECT_EQ(picture_file::read(gif, picture_file::QUESTION_PICTURE, QSize(10, 10)).size(), QSize(1, 1));
    for (const char* format : {"png", "jpeg", "bmp"}) {
        const QString path = dir.filePath(QStringLiteral("dot.") + QString::fromLatin1(format));
        ASSERT_TRUE(QImageWriter(path, format).write(plain(3, 2, QImage::Format_RGB32)));
        EXPECT_EQ(picture_file::read(path, picture_file::QUESTION_PICTURE, QSize(10, 10)).size(), QSize(3, 2)) << format;
    }
    const QString portable = write(dir.filePath("dot.ppm"), "P3\n1 1\n255\n0 0 0\n");
    EXPECT_EQ(refusal(portable), "This file is not a picture, or not one of a kind this program opens (PNG, JPEG, BMP, "
                                 "GIF): " + portable);
}

// A camera keeps an upright photo lying on its side and says so in an Exif
// tag: a question's picture shows the way the photo was taken.
TEST(PictureFile, APictureIsTurnedAsItsOrientationTagSays)
{
    QTemporaryDir dir;
    QImage lying(60, 40, QImage::Format_RGB32);  // red on the left, blue on the right
    lying.fill(Qt::blue);
    QPainter(&lying).fillRect(0, 0, 30, 40, Qt::red);
    const struct {
        quint16 orientation;
        QSize shown;
        QPoint red, blue;
    } cases[] = {
        {6, QSize(40, 60), QPoint(20, 5), QPoint(20, 55)},  // a quarter clockwise: the left on top
        {8, QSize(40, 60), QPoint(20, 55), QPoint(20, 5)},  // a quarter anticlockwise: the left below
        {3, QSize(60, 40), QPoint(55, 20), QPoint(5, 20)},  // upside down: the left on the right
        {1, QSize(60, 40), QPoint(5, 20), QPoint(55, 20)},  // as stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = ilvor::testing::write_jpeg_with_orientation(dir.filePath("turned.jpg"), lying, c.orientation);
        const picture_file::Shown shown = picture_file::show(path, QSize(0, 0));
        ASSERT_EQ(shown.image.size(), c.shown) << shown.refused.toStdString();
        EXPECT_GT(shown.image.pixelColor(c.red).red(), 200);
        EXPECT_GT(shown.image.pixelColor(c.blue).blue(), 200);
    }
}

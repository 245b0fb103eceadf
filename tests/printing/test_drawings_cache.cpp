// The drawing cache: file names, contents, write-once files and the safety of
// the shared temporary folder. Each test gets its own TMPDIR and XDG_CACHE_HOME.
#include "core/base/errors.h"
#include "printing/drawings.h"
#include "printing/picture_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include "support/qt_printers.h"

using namespace ilvor;
using paper::LabelPoint;

namespace {

class DrawingsCache : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        saved_tmp_ = qgetenv("TMPDIR");
        saved_cache_ = qgetenv("XDG_CACHE_HOME");
        tmp_ = root_.filePath(QStringLiteral("tmp"));
        own_cache_ = root_.filePath(QStringLiteral("home-cache"));
        QDir().mkpath(tmp_);
        qputenv("TMPDIR", QFile::encodeName(tmp_));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(own_cache_));
    }

    void TearDown() override
    {
        qputenv("TMPDIR", saved_tmp_);
        if (saved_cache_.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", saved_cache_);
    }

    QString shared_folder() const { return tmp_ + QStringLiteral("/ilvor-drawings"); }
    QString own_folder() const { return own_cache_ + QStringLiteral("/ilvor-prax/ilvor-drawings"); }

    // A plain picture of one colour, written beside the cache.
    QString make_picture(int w, int h, QColor colour)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = root_.filePath(QStringLiteral("picture.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir root_;
    QString tmp_;
    QString own_cache_;
    QByteArray saved_tmp_;
    QByteArray saved_cache_;
};

QString md5_prefix(const QString& text, int length)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()).left(length);
}

QImage painted(int w, int h, const std::function<void(QPainter&)>& paint)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p);
    p.end();
    return image;
}

QStringList folder_entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST_F(DrawingsCache, FileNamesAreMadeFromWhatTheyShow)
{
    struct Case {
        QString path;
        QString name;
    };
    const Case cases[] = {
        {drawings::clock_png(3, 5), QStringLiteral("clock-3-5.png")},
        {drawings::clock_png(12, 30), QStringLiteral("clock-12-30.png")},
        {drawings::number_line_png(0, 10, 1, QStringLiteral("all")), QStringLiteral("numberline-0-10-1-all-48px.png")},
        {drawings::number_line_png(0.0, 10.0, 1.0, QStringLiteral("all")), QStringLiteral("numberline-0-10-1-all-48px.png")},
        {drawings::number_line_png(0.5, 2, 0.25, QStringLiteral("ends")), QStringLiteral("numberline-0.5-2-0.25-ends-48px.png")},
        {drawings::number_line_png(-5, 5, 1, QStringLiteral("all")), QStringLiteral("numberline--5-5-1-all-48px.png")},
        {drawings::number_line_png(0, 1e6, 2.5e-5, QStringLiteral("all")), QStringLiteral("numberline-0-1000000-0.000025-all-48px.png")},
        {drawings::objects_png(QStringLiteral("apple"), 7, QStringLiteral("q1")),
         QStringLiteral("count-apple-7-ff33f1b1.png")},
        {drawings::objects_png(QStringLiteral("duck"), 3, QStringLiteral("h\u00E9llo")),
         QStringLiteral("count-duck-3-be50e847.png")},
        // A name goes in exactly as passed, even when it looks like a placeholder.
        {drawings::objects_png(QStringLiteral("a%1b%3"), 2, QStringLiteral("q")),
         QStringLiteral("count-a%1b%3-2-") + md5_prefix(QStringLiteral("q"), 8) + QStringLiteral(".png")},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.path, shared_folder() + QLatin1Char('/') + k.name);
        EXPECT_TRUE(QFileInfo(k.path).isAbsolute());
        EXPECT_TRUE(QFile::exists(k.path)) << k.path.toStdString();
    }
    EXPECT_NE(drawings::objects_png(QStringLiteral("apple"), 7, QStringLiteral("q2")), cases[7].path);
    // Only finished pictures are left in the folder: no temporary files.
    EXPECT_EQ(folder_entries(shared_folder()).size(), 10);
}

// Every digit of a line's numbers is in its picture's name, and numbers of
// hundreds of digits give one that a file may still have, each line its own.
TEST_F(DrawingsCache, LinesOfNumbersWithHundredsOfDigitsHaveTheirOwnPictures)
{
    const QString tiny = drawings::number_line_png(0, 4e-300, 1e-300, QStringLiteral("all"));
    const QString tiny_halves = drawings::number_line_png(0, 4e-300, 5e-301, QStringLiteral("all"));
    const QString huge = drawings::number_line_png(1e300, 2e300, 1e299, QStringLiteral("ends"));
    for (const QString& path : {tiny, tiny_halves, huge}) {
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_LE(QFileInfo(path).fileName().size(), 255) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("numberline-")));
    }
    EXPECT_NE(tiny, tiny_halves);
    EXPECT_EQ(drawings::number_line_png(0, 1e6, 2.5e-5, QStringLiteral("all")),
              shared_folder() + QStringLiteral("/numberline-0-1000000-0.000025-all-48px.png"));
}

TEST_F(DrawingsCache, FilesHoldTheSamePictureAsTheScreen)
{
    const QImage clock(drawings::clock_png(9, 45));
    ASSERT_EQ(clock.size(), QSize(400, 400));
    EXPECT_EQ(clock.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(clock.convertToFormat(QImage::Format_ARGB32), painted(400, 400, [](QPainter& p) {
                  drawings::paint_clock(p, QRectF(0, 0, 400, 400), 9, 45);
              }));

    // The printed line is the screen's with its numbers as large as paper needs.
    const QImage line(drawings::number_line_png(0, 1, 0.1, QStringLiteral("ends")));
    EXPECT_EQ(line.convertToFormat(QImage::Format_ARGB32), painted(1200, 170, [](QPainter& p) {
                  drawings::paint_number_line(p, QRectF(0, 20, 1200, 140), 0, 1, 0.1, QStringLiteral("ends"),
                                              std::nullopt, std::nullopt, 48);
              }));

    const QImage objects(drawings::objects_png(QStringLiteral("car"), 12, QStringLiteral("q9")));
    EXPECT_EQ(objects.convertToFormat(QImage::Format_ARGB32), painted(900, 400, [](QPainter& p) {
                  drawings::paint_objects(p, QRectF(10, 10, 880, 380), QStringLiteral("car"), 12, QStringLiteral("q9"));
              }));
}

TEST_F(DrawingsCache, AFileIsWrittenOnceAndNeverRewritten)
{
    const QString path = drawings::clock_png(4, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("kept");
    file.close();
    EXPECT_EQ(drawings::clock_png(4, 0), path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
}

TEST_F(DrawingsCache, SharedFolderIsPrivateToTheUser)
{
    drawings::clock_png(1, 0);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(shared_folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST_F(DrawingsCache, UnsafeSharedFolderIsPassedOverForAPrivateOne)
{
    // Another user's link planted in the shared folder must never be written through.
    const QString elsewhere = root_.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, shared_folder()));
    const QString path = drawings::clock_png(2, 0);
    EXPECT_EQ(path, own_folder() + QStringLiteral("/clock-2-0.png"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(folder_entries(elsewhere).isEmpty());

    // A folder others may write to is not used either.
    QFile::remove(shared_folder());
    QDir().mkpath(shared_folder());
    QFile::setPermissions(shared_folder(), QFileDevice::Permissions(0x7777));
    EXPECT_EQ(drawings::clock_png(2, 30), own_folder() + QStringLiteral("/clock-2-30.png"));
    EXPECT_TRUE(folder_entries(shared_folder()).isEmpty());
}

TEST_F(DrawingsCache, FailuresAreReportedNotHidden)
{
    // Neither the shared nor the private folder can be made.
    QFile blocker(shared_folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(own_cache_);
    QFile own_blocker(own_cache_ + QStringLiteral("/ilvor-prax"));
    ASSERT_TRUE(own_blocker.open(QIODevice::WriteOnly));
    own_blocker.close();
    EXPECT_THROW(drawings::clock_png(5, 0), FileError);

    ASSERT_TRUE(blocker.remove());
    // A name too long for the file system cannot be written.
    EXPECT_THROW(drawings::objects_png(QString(300, QLatin1Char('x')), 3, QStringLiteral("q")), FileError);
    // A name is never a path.
    EXPECT_THROW(drawings::number_line_png(0, 10, 1, QStringLiteral("/../../escape")), ValueError);
    EXPECT_TRUE(folder_entries(shared_folder()).isEmpty());
}

TEST_F(DrawingsCache, LabelledPictureIsScaledAndBoxedInPointOrder)
{
    const QString source = make_picture(450, 300, QColor("#22AA44"));
    const std::vector<LabelPoint> points = {{QStringLiteral("leaf"), 0.5, 0.5}, {QStringLiteral("root"), 0.0, 0.25}};
    const QString path = drawings::labelled_picture_png(source, points);
    EXPECT_TRUE(path.startsWith(shared_folder() + QStringLiteral("/labels-")));
    EXPECT_EQ(QFileInfo(path).fileName().size(), QStringLiteral("labels-0123456789.png").size());
    // The same picture and points at another size are another drawing.
    EXPECT_NE(drawings::labelled_picture_png(source, points, 600), path);
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(900, 600));  // enlarged from 450; boxes 150 wide, as high as their numbers need
    const QColor green("#22AA44");
    // Box 1 around (450, 300): outline at x 375, white inside, green outside.
    EXPECT_EQ(image.pixelColor(375, 300), drawings::INK);
    EXPECT_EQ(image.pixelColor(500, 300), QColor(Qt::white));
    int top = 300;
    while (top > 250 && image.pixelColor(450, top) != drawings::INK) --top;
    EXPECT_LT(top, 300 - 22);  // at least the 44 pixels high of a box for small numbers
    EXPECT_EQ(image.pixelColor(450, top - 4), green);
    EXPECT_EQ(image.pixelColor(370, 300), green);
    EXPECT_EQ(image.pixelColor(450, 340), green);
    // Box 2 at the left edge: its left half is cut off.
    EXPECT_EQ(image.pixelColor(60, 150), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(75, 150), drawings::INK);
    EXPECT_EQ(image.pixelColor(80, 150), green);

    // No points: the scaled picture alone, under its own name.
    const QString bare = drawings::labelled_picture_png(source, {}, 300);
    EXPECT_NE(bare, path);
    const QImage bare_image(bare);
    EXPECT_EQ(bare_image.size(), QSize(300, 200));
    EXPECT_EQ(bare_image.pixelColor(150, 100), green);
}

TEST_F(DrawingsCache, PointTextQuotesIdsAndWritesShortestFloats)
{
    const QString source = make_picture(40, 20, Qt::white);
    struct Case {
        LabelPoint point;
        QString text;
    };
    const Case cases[] = {
        {{QStringLiteral("a"), 0.25, 0.5}, QStringLiteral("('a', 0.25, 0.5)")},
        {{QStringLiteral("b"), 1.0, 1.0 / 3}, QStringLiteral("('b', 1.0, 0.3333333333333333)")},
        {{QStringLiteral("c"), 0.00001, 0.0001}, QStringLiteral("('c', 1e-05, 0.0001)")},
        {{QStringLiteral("it's"), 0, 0}, QStringLiteral("(\"it's\", 0.0, 0.0)")},
        {{QStringLiteral("say \"hi\" it's"), 0, 0}, QStringLiteral("('say \"hi\" it\\'s', 0.0, 0.0)")},
        {{QStringLiteral("back\\slash"), 0, 0}, QStringLiteral("('back\\\\slash', 0.0, 0.0)")},
        {{QStringLiteral("tab\there\n\x01"), 0, 0}, QStringLiteral("('tab\\there\\n\\x01', 0.0, 0.0)")},
        {{QStringLiteral("caf\u00E9\u00A0\u200B"), 0, 0}, QStringLiteral("('caf\u00E9\\xa0\\u200b', 0.0, 0.0)")},
    };
    for (const Case& k : cases) {
        const QString path = drawings::labelled_picture_png(source, {k.point});
        // The name also tells the picture's width and its numbers' size.
        const QString key = source + QLatin1Char('[') + k.text + QStringLiteral("] 900 px, numbers 37 px");
        EXPECT_TRUE(path.endsWith(md5_prefix(key, 10) + ".png"))
            << k.text.toStdString();
    }
}

// A paper's picture is read and hashed once while its file keeps its size and
// time of change (a phone's photo is tens of megabytes); a file changed since
// is read again.
TEST_F(DrawingsCache, APaperPictureIsReadOnceWhileItsFileStaysAsItWas)
{
    const QString path = root_.filePath(QStringLiteral("photo.bmp"));
    const auto write = [&path](QColor colour) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path, "BMP"));  // the same number of bytes whatever its colour
    };
    write(Qt::red);
    const QString red = drawings::paper_picture_png(path);
    const QDateTime when = QFileInfo(path).lastModified();
    write(Qt::blue);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(drawings::paper_picture_png(path), red);

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when.addSecs(5), QFileDevice::FileModificationTime));
    }
    const QString blue = drawings::paper_picture_png(path);
    EXPECT_NE(blue, red);
    EXPECT_EQ(QImage(blue).pixelColor(0, 0), QColor(Qt::blue));
    // The picture is read again when the cache has lost it.
    ASSERT_TRUE(QFile::remove(blue));
    EXPECT_EQ(drawings::paper_picture_png(path), blue);
    EXPECT_EQ(QImage(blue).pixelColor(0, 0), QColor(Qt::blue));
}

// A picture the reader refuses gives no drawing: the refusal says why, and
// nothing is written.
TEST_F(DrawingsCache, RefusedPictureSaysWhyAndWritesNothing)
{
    const QString missing = root_.filePath(QStringLiteral("no-such.png"));
    const QString damaged = root_.filePath(QStringLiteral("damaged.png"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG not really");
    file.close();
    const std::pair<QString, const char*> cases[] = {{missing, "There is no such file"},
                                                     {damaged, "not a picture"}};
    for (const auto& [path, why] : cases) {
        const std::function<QString()> drawings[] = {
            [&] { return drawings::paper_picture_png(path); },
            [&] { return drawings::labelled_picture_png(path, {{QStringLiteral("a"), 0.5, 0.5}}); },
            [&] { return drawings::marked_picture_png(path, {QRectF(0.1, 0.1, 0.2, 0.2)}); },
        };
        for (const auto& drawing : drawings) {
            try {
                drawing();
                ADD_FAILURE() << "no refusal of " << path.toStdString();
            } catch (const picture_file::Unread& refused) {
                EXPECT_TRUE(refused.message().contains(QLatin1String(why))) << refused.message().toStdString();
                EXPECT_TRUE(refused.message().endsWith(path));
            }
        }
    }
    EXPECT_TRUE(folder_entries(shared_folder()).isEmpty());
}

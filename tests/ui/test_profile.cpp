// Avatars (built-in animals and photos), the avatar picker and the child details dialog.
#include "ui/painted/avatar.h"
#include "ui/painted/avatar_picker.h"
#include "ui/parent/child_dialog.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/outside_file.h"
#include "core/papers/assets.h"
#include "core/base/places.h"
#include "support/claimed_png.h"
#include "support/database_peek.h"
#include "support/flat_jpeg.h"
#include "support/turned_jpeg.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/indicator_watch.h"
#include "support/ui/themed_app.h"
#include "support/ui/parent_tab_fixture.h"
#include "support/ui/parent_tabs.h"
#include "ui/base/screen_fit.h"
#include "support/unusual_files.h"
#include "printing/picture_file.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <zlib.h>
#include <optional>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::avatar;
using ilvor::parent::ChildDialog;
using storage::Student;

namespace {

struct Shown {
    QString animal;
    QString colour;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
    return out << shown.animal.toStdString() << " " << shown.colour.toStdString();
}

// Which animal in which colour a 200-pixel built-in picture shows, read from
// points that only one animal's ears (or the owl's beak) cover.
Shown identify(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    auto at = [&](double x, double y) { return image.pixelColor(int(x * 200), int(y * 200)); };
    const QColor face = at(0.5, 0.8);
    QString animal = QStringLiteral("?");
    if (at(0.5, 0.63) == QColor(QStringLiteral("#F59E0B"))) animal = QStringLiteral("owl");
    else if (at(0.12, 0.36) == face) animal = QStringLiteral("cat");
    else if (at(0.25, 0.16) == face) animal = QStringLiteral("bear");
    else if (at(0.36, 0.08) == face) animal = QStringLiteral("bunny");
    return {animal, face.name(QColor::HexRgb).toUpper()};
}

Student student(qint64 id, const QString& name, int grade)
{
    Student s;
    s.id = id;
    s.name = name;
    s.grade = grade;
    return s;
}

Student child(qint64 id, std::optional<QString> avatar = std::nullopt)
{
    Student s = student(id, QStringLiteral("Ann"), 2);
    s.avatar = std::move(avatar);
    return s;
}

bool corners_clear(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    const int last = image.width() - 1;
    for (const QPoint p : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        if (image.pixelColor(p).alpha() != 0) return false;
    return true;
}

// A picture whose centre square is green, with red and blue bands beside or above it.
QString write_banded(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter p(&image);
    const int side = std::min(width, height);
    if (width > height) {
        p.fillRect(0, 0, (width - side) / 2, height, Qt::red);
        p.fillRect((width + side) / 2, 0, width, height, Qt::blue);
    } else if (height > width) {
        p.fillRect(0, 0, width, (height - side) / 2, Qt::red);
        p.fillRect(0, (height + side) / 2, width, height, Qt::blue);
    }
    p.end();
    EXPECT_TRUE(image.save(path));
    return path;
}

// Answers every box; no test of these dialogs expects an unexpected error.
class PromptsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(answers.errors.empty()); }

    // The warnings shown, as "title | text".
    QStringList warnings() const
    {
        QStringList out;
        for (const auto& m : answers.messages)
            if (m.kind == interaction::Box::Warning) out << m.title + QStringLiteral(" | ") + m.text;
        return out;
    }

    ilvor::testing::Answering answers;
};

}  // namespace

TEST(Avatars, EachValueShowsItsAnimalAndColour)
{
    ilvor::testing::TempDataDir data;
    const Shown cat_orange{"cat", "#F59E0B"};
    struct Case {
        std::optional<Student> student;
        Shown expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, cat_orange},
        {child(13), {"bear", "#3B82F6"}},
        {child(13, QString()), {"bear", "#3B82F6"}},
        {child(12), cat_orange},
        {child(1, "builtin:7"), {"owl", "#10B981"}},
        {child(1, "builtin:12"), {"cat", "#EC4899"}},
        {child(1, "builtin:13"), {"bear", "#8B5CF6"}},
        {child(1, "builtin:-1"), {"owl", "#8B5CF6"}},
        {child(1, "builtin:"), cat_orange},
        {child(1, "builtin:x"), cat_orange},
        {child(1, "builtin:1.5"), cat_orange},
        {child(1, "builtin:2:3"), cat_orange},
        {child(1, "builtin:99999999999999999999"), cat_orange},
        {child(1, "builtin: 5 "), {"bear", "#F59E0B"}},
        {child(2, "Builtin:3"), {"bunny", "#10B981"}},      // a photo name; no such file
        {child(3, "photo-1.png"), {"owl", "#EC4899"}},      // missing photo: the child's default
    };
    for (const Case& c : cases) {
        const QPixmap pixmap = avatar_pixmap(c.student ? &*c.student : nullptr, 200);
        const QString value = c.student ? c.student->avatar.value_or("(none)") : "(no child)";
        EXPECT_EQ(identify(pixmap), c.expected) << value.toStdString();
        EXPECT_EQ(pixmap.size(), QSize(200, 200));
        EXPECT_TRUE(corners_clear(pixmap));
    }
}

TEST(Avatars, TheTwelveBuiltInPictures)
{
    const std::vector<Shown> expected = {
        {"cat", "#F59E0B"}, {"bear", "#3B82F6"},  {"bunny", "#10B981"}, {"owl", "#EC4899"},
        {"cat", "#EF4444"}, {"bear", "#F59E0B"},  {"bunny", "#3B82F6"}, {"owl", "#10B981"},
        {"cat", "#8B5CF6"}, {"bear", "#EF4444"},  {"bunny", "#F59E0B"}, {"owl", "#3B82F6"},
    };
    for (int i = 0; i < BUILTIN_COUNT; ++i) {
        const QPixmap pixmap = builtin_avatar(i, 200);
        EXPECT_EQ(identify(pixmap), expected[i]) << i;
        EXPECT_TRUE(corners_clear(pixmap)) << i;
        // The background disc is the colour made lighter, never so pale that it
        // melts into the window (as the purple's plain lighter tint would).
        const QColor disc = pixmap.toImage().pixelColor(100, 6);
        const QColor window(theme::BACKGROUND);
        EXPECT_GE(std::abs(disc.red() - window.red()) + std::abs(disc.green() - window.green()) +
                      std::abs(disc.blue() - window.blue()),
                  40)
            << i;
        if (i != 8) {
            EXPECT_EQ(disc.rgba(), QColor(expected[i].colour).lighter(165).rgba()) << i;
        }
    }
    const QPixmap tiny = builtin_avatar(0, 1);
    EXPECT_EQ(tiny.size(), QSize(1, 1));
}

TEST(Avatars, PhotosAreStoredAsTheirCentreSquareAt400Pixels)
{
    ilvor::testing::TempDataDir data;
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{600, 400}, Case{900, 1200}, Case{300, 300}}) {
        const QString source = write_banded(data.file("source.png"), c.width, c.height);
        const QString name = save_photo(source);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^photo-\\d+\\.png$")).match(name).hasMatch()) << name.toStdString();
        const QImage stored(QDir(avatars_dir()).filePath(name));
        ASSERT_EQ(stored.size(), QSize(400, 400)) << c.width;
        for (const QPoint p : {QPoint(1, 1), QPoint(398, 398), QPoint(200, 200)})
            EXPECT_EQ(stored.pixelColor(p).rgba(), QColor(Qt::green).rgba()) << c.width << " at " << p.x();
    }
    // Three imports, three files, and nothing left half-written.
    EXPECT_EQ(QDir(avatars_dir()).entryList(QDir::Files).size(), 3);

    // The stored photo is shown cut to a circle.
    const Student ann = child(4, save_photo(data.file("source.png")));
    const QPixmap shown = avatar_pixmap(&ann, 90);
    EXPECT_EQ(shown.size(), QSize(90, 90));
    EXPECT_EQ(shown.toImage().pixelColor(45, 45).rgba(), QColor(Qt::green).rgba());
    EXPECT_TRUE(corners_clear(shown));
}

TEST(Avatars, SomethingThatIsNotAPictureIsRefusedWithoutWritingAnything)
{
    ilvor::testing::TempDataDir data;
    QFile text(data.file("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words");
    text.close();

    EXPECT_THROW(save_photo(data.file("notes.png")), picture_file::Unread);
    EXPECT_THROW(save_photo(data.file("missing.png")), picture_file::Unread);
    EXPECT_FALSE(QFileInfo::exists(data.file("avatars")));
}

TEST(Avatars, AValueCannotReachAFileOutsideTheAvatarsFolder)
{
    ilvor::testing::TempDataDir data;
    write_banded(data.file("secret.png"), 50, 50);
    QDir().mkpath(data.file("avatars/inner"));
    write_banded(data.file("avatars/inner/nested.png"), 50, 50);
    const QImage fallback = builtin_avatar(5, 64).toImage();  // child 5's default
    for (const QString& value : {QStringLiteral("../secret.png"), data.file("secret.png"),
                                 QStringLiteral("..\\secret.png"), QStringLiteral("inner/nested.png"),
                                 QStringLiteral(".."), QStringLiteral("C:secret.png")}) {
        const Student s = child(5, value);
        EXPECT_EQ(avatar_pixmap(&s, 64).toImage(), fallback) << value.toStdString();
    }
}

TEST(Avatars, AnAvatarsFolderThatCannotBeMadeFailsTheImportButNeverTheDrawing)
{
    ilvor::testing::TempDataDir data;
    write_banded(data.file("source.png"), 50, 50);
    QFile blocker(data.file("avatars"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_THROW(save_photo(data.file("source.png")), FileError);
    const Student s = child(7, QStringLiteral("photo-1.png"));
    EXPECT_EQ(avatar_pixmap(&s, 64).toImage(), builtin_avatar(7, 64).toImage());
}

// --- the avatar picker ---

using ilvor::testing::labelled;
using ilvor::testing::part;

namespace {

const QString PHOTO = QStringLiteral("Choose a photo from this computer…");

// The picker's twelve built-in pictures, in order.
QList<QToolButton*> pictures(const AvatarPicker& picker)
{
    return picker.findChildren<QToolButton*>();
}

}  // namespace


using AvatarPickerTest = PromptsTest;

TEST_F(AvatarPickerTest, StartsWithTheCurrentBuiltInPictureChecked)
{
    const auto checked = [](const AvatarPicker& picker) {
        std::vector<int> on;
        const QList<QToolButton*> buttons = pictures(picker);
        for (int i = 0; i < int(buttons.size()); ++i)
            if (buttons[i]->isChecked()) on.push_back(i);
        return on;
    };
    EXPECT_EQ(checked(AvatarPicker(nullptr, QStringLiteral("builtin:3"))), std::vector<int>{3});
    for (const std::optional<QString>& current :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>("photo-12.png")})
        EXPECT_TRUE(checked(AvatarPicker(nullptr, current)).empty());

    const AvatarPicker picker(nullptr, std::nullopt);
    EXPECT_EQ(picker.windowTitle(), "Choose a picture");
    ASSERT_EQ(pictures(picker).size(), 12);
    EXPECT_EQ(pictures(picker)[3]->iconSize(), QSize(72, 72));
}

TEST_F(AvatarPickerTest, ClickingAPictureAcceptsItAndCancelKeepsTheCurrentValue)
{
    AvatarPicker picker(nullptr, QStringLiteral("builtin:10"));
    picker.show();
    // The eleventh button sits on the second row, fifth column.
    auto* grid = picker.findChild<QGridLayout*>();
    ASSERT_TRUE(grid);
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(pictures(picker)[10]), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 4);
    QTest::mouseClick(pictures(picker)[10], Qt::LeftButton);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.choice(), QStringLiteral("builtin:10"));  // the current one, picked again

    AvatarPicker cancelled(nullptr, QStringLiteral("builtin:2"));
    cancelled.show();
    QTest::mouseClick(labelled(cancelled, QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.choice(), QStringLiteral("builtin:2"));
}

TEST_F(AvatarPickerTest, TheCurrentPictureIsRingedInTheThemesPurple)
{
    const ilvor::testing::ThemedApp themed;
    AvatarPicker picker(nullptr, QStringLiteral("builtin:3"));
    picker.show();
    labelled(picker, QStringLiteral("Cancel"))->setFocus();  // the focus, ringed otherwise, elsewhere
    QApplication::processEvents();
    const auto left_edge = [&](int i) {
        const QImage look = pictures(picker)[i]->grab().toImage();
        return QColor(look.pixel(1, look.height() / 2));
    };
    EXPECT_EQ(left_edge(3), QColor(theme::PRIMARY));
    EXPECT_NE(left_edge(4), QColor(theme::PRIMARY));
    EXPECT_EQ(pictures(picker)[8]->accessibleName(), QStringLiteral("Purple cat"));
}

// Mended: the picture reached by Tab showed no mark at all, so a keyboard
// user could not tell which one Return would pick.
TEST_F(AvatarPickerTest, ThePictureTheKeyboardIsOnIsRingedInTheAccent)
{
    const ilvor::testing::ThemedApp themed;
    AvatarPicker picker(nullptr, QStringLiteral("builtin:3"));
    picker.show();
    QApplication::setActiveWindow(&picker);
    QApplication::processEvents();
    const auto left_edge = [&](int i) {
        const QImage look = pictures(picker)[i]->grab().toImage();
        return QColor(look.pixel(1, look.height() / 2));
    };
    ASSERT_TRUE(pictures(picker)[3]->hasFocus());
    EXPECT_EQ(left_edge(3), QColor(theme::ACCENT));  // the current one, with the focus on it
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(pictures(picker)[4]->hasFocus());
    EXPECT_EQ(left_edge(4), QColor(theme::ACCENT));
    EXPECT_EQ(left_edge(3), QColor(theme::PRIMARY));  // still ringed as the current one
    EXPECT_NE(left_edge(5), QColor(theme::ACCENT));
}

TEST_F(AvatarPickerTest, APhotoThatCannotBeReadWarnsAndTheNextOneIsTaken)
{
    ilvor::testing::TempDataDir data;
    QFile text(data.file("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("words");
    text.close();
    write_banded(data.file("me.jpg"), 80, 60);

    for (const QString& file : {QString(), data.file("notes.txt"), data.file("me.jpg")}) answers.next_file(file);
    AvatarPicker picker(nullptr, QStringLiteral("builtin:1"));
    QSignalSpy accepted(&picker, &QDialog::accepted);
    QPushButton* photo_button = labelled(picker, PHOTO);

    QTest::mouseClick(photo_button, Qt::LeftButton);  // file dialog cancelled
    QTest::mouseClick(photo_button, Qt::LeftButton);  // not a picture
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(picker.choice(), QStringLiteral("builtin:1"));
    EXPECT_EQ(warnings(), QStringList{places::APP_NAME + " | That picture could not be opened.\n\nThis file is not a "
                                      "picture, or not one of a kind this program opens (PNG, JPEG, BMP, GIF): " +
                                      data.file("notes.txt")});

    QTest::mouseClick(photo_button, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(picker.photo().size(), QSize(400, 400));
    // The picker writes nothing: the photo is stored when the child is saved.
    EXPECT_FALSE(QFileInfo::exists(data.file("avatars")));
    ASSERT_EQ(answers.files_asked.size(), 3u);
    const auto& asked = answers.files_asked.front();
    EXPECT_EQ(asked.parent, &picker);
    // The chooser offers every kind of picture the refusal names.
    EXPECT_EQ(asked.caption + " | " + asked.filter, "Choose a photo | Pictures (*.png *.jpg *.jpeg *.bmp *.gif)");
}

// The photo chooser opens in the family's pictures folder, else where the
// other choosers open, never in the folder the program started from.
TEST_F(AvatarPickerTest, ThePhotoChooserOpensInThePicturesFolder)
{
    ilvor::testing::TempDataDir home;
    const QByteArray kept_home = qgetenv("HOME"), kept_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(QDir().mkpath(home.file("Documents")));
    ASSERT_TRUE(QDir().mkpath(home.file("Pictures")));
    const auto opened_in = [&] {
        answers.files_asked.clear();
        AvatarPicker picker(nullptr, std::nullopt);
        QTest::mouseClick(labelled(picker, PHOTO), Qt::LeftButton);  // no file chosen
        return answers.files_asked.empty() ? QString() : answers.files_asked.front().initial;
    };
    EXPECT_EQ(opened_in(), home.file("Pictures"));
    ASSERT_TRUE(QDir(home.file("Pictures")).removeRecursively());
    EXPECT_EQ(opened_in(), home.file("Documents"));
    qputenv("HOME", kept_home);
    if (!kept_config.isEmpty()) qputenv("XDG_CONFIG_HOME", kept_config);
}

namespace {

// The words the check of an outside file gives for path.
QString outside_file_words(const QString& path)
{
    try {
        outside_file::check(path, assets::PICTURE_FILE);
    } catch (const FileError& failed) {
        return failed.message();
    }
    return QStringLiteral("(passes the check)");
}

}  // namespace

// A picture file past the picture bounds (no regular file, more bytes or more
// pixels than a photo has, or more than its kind of file can be decoded with)
// is refused at once with the reason, whether chosen in the picker or found
// in the avatars folder; nothing is written.
TEST_F(AvatarPickerTest, APicturePastItsBoundsIsRefusedAtOnceInPlainWords)
{
    ilvor::testing::TempDataDir data;
    const QString pipe = data.file("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socket = data.file("socket.png");
    ASSERT_TRUE(ilvor::testing::make_unix_socket(socket));
    const QString folder = data.file("folder.png");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString heavy = data.file("heavy.png");  // one byte past the bound, holding nothing
    {
        QFile file(heavy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(PICTURE_BYTES + 1));
    }
    // A PNG whose header gives 12000 x 12000 pixels: 144 million, past the bound.
    const QString wide = ilvor::testing::write_png_claiming(data.file("wide.png"), 12000, 12000);
    // An interlaced PNG of 48 million pixels: decoded only whole, 192 MB.
    const QString interlaced = ilvor::testing::write_png_claiming(data.file("interlaced.png"), 8000, 6000, true);
    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {pipe, outside_file_words(pipe)},
        {socket, outside_file_words(socket)},
        {folder, outside_file_words(folder)},
        {QStringLiteral("/dev/zero"), outside_file_words(QStringLiteral("/dev/zero"))},
        {heavy, "The file is larger than a picture can be (at most 50 MB): " + heavy},
        {data.file("missing.png"), outside_file_words(data.file("missing.png"))},
        {wide, "The picture has more pixels than a child's picture can have (at most 120 million): " + wide},
        {interlaced, "The picture has too many pixels to be opened as it is saved (at most 33 million in this kind of "
                     "file; as a JPEG photo up to 120 million): " + interlaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        answers.messages.clear();
        answers.next_file(c.file);
        AvatarPicker picker(nullptr, QStringLiteral("builtin:1"));
        QTest::mouseClick(labelled(picker, PHOTO), Qt::LeftButton);
        EXPECT_EQ(warnings(), QStringList{places::APP_NAME + " | That picture could not be opened.\n\n" + c.reason});
        EXPECT_EQ(picker.choice(), QStringLiteral("builtin:1"));
    }
    EXPECT_TRUE(QDir(avatars_dir()).isEmpty());

    // The same files in the avatars folder show the child's own built-in picture.
    const QString kept = QDir(avatars_dir()).filePath(QStringLiteral("photo-1.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
    ASSERT_TRUE(QFile::copy(wide, QDir(avatars_dir()).filePath(QStringLiteral("photo-2.png"))));
    for (const QString& value : {QStringLiteral("photo-1.png"), QStringLiteral("photo-2.png")}) {
        const Student s = child(7, value);
        EXPECT_EQ(avatar_pixmap(&s, 64).toImage(), builtin_avatar(7, 64).toImage()) << value.toStdString();
    }
}

// A phone's photo of any size it takes, up to 108 megapixels, is read scaled
// to the 400 pixels it is kept at and becomes the child's picture.
TEST_F(AvatarPickerTest, APhonesPhotoOfAnySizeBecomesTheChildsPicture)
{
    ilvor::testing::TempDataDir data;
    const QColor grey(128, 128, 128);
    for (const QSize size : {QSize(4000, 3000), QSize(8000, 6000), QSize(12000, 8400), QSize(9000, 12000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        const QString photo = ilvor::testing::write_flat_jpeg(data.file("photo.jpg"), quint16(size.width()), quint16(size.height()));
        answers.next_file(photo);
        AvatarPicker picker(nullptr, QStringLiteral("builtin:1"));
        QSignalSpy accepted(&picker, &QDialog::accepted);
        // Decoded behind the busy bar: the window keeps answering meanwhile.
        ilvor::testing::IndicatorWatch busy;
        QTest::mouseClick(labelled(picker, PHOTO), Qt::LeftButton);
        EXPECT_EQ(busy.words, QStringList{QStringLiteral("Opening the photo\u2026")});
        EXPECT_EQ(warnings(), QStringList());
        ASSERT_EQ(accepted.count(), 1);
        EXPECT_EQ(picker.photo().size(), QSize(400, 400));
        const QImage stored(QDir(avatars_dir()).filePath(store_photo(picker.photo())));
        EXPECT_EQ(stored.size(), QSize(400, 400));
        EXPECT_EQ(stored.pixelColor(200, 200).rgb(), grey.rgb());
        EXPECT_EQ(photo_pixmap(picker.photo(), 96).toImage().pixelColor(48, 48).rgb(), grey.rgb());
    }
}

// A phone keeps an upright photo lying on its side and says so in an Exif
// tag: the child's picture stands the way the photo was taken.
TEST(Avatars, APhotoLyingOnItsSideIsKeptUpright)
{
    ilvor::testing::TempDataDir data;
    QImage lying(600, 400, QImage::Format_RGB32);  // red on the left, blue on the right
    lying.fill(Qt::blue);
    QPainter(&lying).fillRect(0, 0, 300, 400, Qt::red);
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
    };
    const struct {
        quint16 orientation;
        QPoint red, blue;
    } cases[] = {
        {6, QPoint(300, 40), QPoint(100, 360)},  // a quarter clockwise: red above, blue below
        {8, QPoint(100, 360), QPoint(300, 40)},  // a quarter anticlockwise: red below
        {3, QPoint(360, 200), QPoint(40, 200)},  // upside down: red on the right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = ilvor::testing::write_jpeg_with_orientation(data.file("upright.jpg"), lying, c.orientation);
        const QImage stored(QDir(avatars_dir()).filePath(save_photo(path)));
        ASSERT_EQ(stored.size(), QSize(400, 400));
        EXPECT_TRUE(near(stored.pixelColor(c.red), Qt::red)) << stored.pixelColor(c.red).name().toStdString();
        EXPECT_TRUE(near(stored.pixelColor(c.blue), Qt::blue)) << stored.pixelColor(c.blue).name().toStdString();
    }
}

// --- the child details dialog ---

namespace {

// The details dialog's fields, found by their names.
struct Fields {
    explicit Fields(const ChildDialog& dialog)
        : name(part<QLineEdit>(dialog, QStringLiteral("ChildName"))),
          grade(part<QComboBox>(dialog, QStringLiteral("Grade"))),
          has_birthday(labelled<QCheckBox>(dialog, QStringLiteral("Add birthday"))),
          birthday(part<QDateEdit>(dialog, QStringLiteral("Birthday"))),
          school(part<QLineEdit>(dialog, QStringLiteral("School"))),
          section(part<QLineEdit>(dialog, QStringLiteral("ClassSection"))),
          colour(part<QComboBox>(dialog, QStringLiteral("FavouriteColour"))),
          ok(part<QDialogButtonBox>(dialog, QString())->button(QDialogButtonBox::Ok))
    {
    }
    QLineEdit* name;
    QComboBox* grade;
    QCheckBox* has_birthday;
    QDateEdit* birthday;
    QLineEdit* school;
    QLineEdit* section;
    QComboBox* colour;
    QPushButton* ok;
};

QString chosen_avatar(const ChildDialog& dialog)
{
    return dialog.profile()[3].second.value_or(QString());
}

}  // namespace

using ChildDialogTest = PromptsTest;

TEST_F(ChildDialogTest, AddingStartsEmptyAndGivesAnEmptyProfile)
{
    const clock::FixedClock fixed(QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC));
    ChildDialog dialog(nullptr);
    const Fields f(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Add a child");
    EXPECT_EQ(f.name->text(), "");
    EXPECT_EQ(f.grade->currentData().toInt(), 1);
    EXPECT_EQ(f.grade->count(), 12);
    EXPECT_EQ(f.grade->itemText(11), "Grade 12");
    EXPECT_FALSE(f.has_birthday->isChecked());
    EXPECT_FALSE(f.birthday->isEnabled());
    EXPECT_EQ(f.birthday->date(), QDate(2019, 3, 7));
    EXPECT_EQ(f.colour->currentText(), "-");
    EXPECT_EQ(chosen_avatar(dialog), "builtin:0");

    QTest::keyClicks(f.name, QStringLiteral("Mia"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(f.ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    const storage::ProfileFields expected = {
        {"birthday", std::nullopt}, {"school", ""}, {"class_section", ""}, {"avatar", "builtin:0"}, {"colour", std::nullopt}};
    EXPECT_EQ(dialog.profile(), expected);

    // Ticking the birthday on gives the box's date; ticking it off again gives none.
    f.has_birthday->setChecked(true);
    EXPECT_TRUE(f.birthday->isEnabled());
    EXPECT_EQ(dialog.profile()[0].second, QStringLiteral("2019-03-07"));
    f.has_birthday->setChecked(false);
    EXPECT_EQ(dialog.profile()[0].second, std::nullopt);
}

TEST_F(ChildDialogTest, EditingFillsTheStoredValuesWithinTheirLimits)
{
    Student ben = student(9, QString(45, u'B'), 15);
    ben.birthday = "2018-11-02";
    ben.school = QString(85, u's');
    ben.class_section = " " + QString(25, u'c');
    ben.colour = "#8b5cf6";  // not exactly one of the six texts
    ChildDialog dialog(nullptr, &ben);
    const Fields f(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Edit child");
    EXPECT_EQ(f.name->text(), QString(40, u'B'));
    EXPECT_EQ(f.grade->currentData().toInt(), 1);
    EXPECT_TRUE(f.has_birthday->isChecked());
    EXPECT_TRUE(f.birthday->isEnabled());
    EXPECT_EQ(f.colour->currentText(), "-");
    // No stored picture: the dialog starts from the animal the child is shown
    // with everywhere else (id 9: built-in picture 9), so that editing the
    // name does not change the child's picture.
    EXPECT_EQ(chosen_avatar(dialog), "builtin:9");
    const auto* picture = dialog.findChild<QToolButton*>(QStringLiteral("ChildPicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->icon().pixmap(192, 192).toImage().convertToFormat(QImage::Format_ARGB32),
              avatar::avatar_pixmap(&ben, 192).toImage().convertToFormat(QImage::Format_ARGB32));
    const storage::ProfileFields expected = {{"birthday", "2018-11-02"},
                                             {"school", QString(80, u's')},
                                             {"class_section", QString(19, u'c')},
                                             {"avatar", "builtin:9"},
                                             {"colour", std::nullopt}};
    EXPECT_EQ(dialog.profile(), expected);

    Student cara = student(3, "Cara", 4);
    cara.avatar = "builtin:6";
    cara.colour = "#EC4899";
    ChildDialog second(nullptr, &cara);
    const Fields f2(second);
    EXPECT_EQ(f2.grade->currentText(), "Grade 4");
    EXPECT_EQ(f2.colour->currentText(), "Pink");
    EXPECT_EQ(second.profile()[3].second, QStringLiteral("builtin:6"));
    EXPECT_EQ(second.profile()[4].second, QStringLiteral("#EC4899"));
}

// Whether `field` shows its whole text: its width inside the frame, the
// style's padding, the count and the 2 px the field keeps at either side
// holds the text.
bool shows_whole(QLineEdit* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QRect inside =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).marginsRemoved(field->textMargins());
    return field->fontMetrics().horizontalAdvance(field->text()) <= inside.width() - 4;
}

// Mended: the dialog opened at its least width, so a long stored name or
// school showed only its end. Each field opens wide enough for its text on a
// laptop's screen, and the dialog stays within a netbook's.
TEST_F(ChildDialogTest, EditingShowsLongStoredTextsWholeWithinTheScreen)
{
    const ilvor::testing::ProgramLook look;
    Student ben = student(9, QStringLiteral("Bartholomew-Christopherson-Featherstonh"), 5);
    ben.school = QStringLiteral("The Royal Academy of Sciences, Letters and Arts for Young Learners ").repeated(2).left(80);
    ben.class_section = QStringLiteral("Year 5 Blue Dolphins");
    for (const QRect area : {QRect(0, 0, 1366, 728), QRect(0, 0, 1024, 560)}) {
        const auto kept = screen_fit::set_available_area(area);
        ChildDialog dialog(nullptr, &ben);
        const Fields f(dialog);
        dialog.show();
        QApplication::processEvents();
        EXPECT_LE(dialog.frameGeometry().width(), area.width()) << area.width();
        EXPECT_TRUE(shows_whole(f.name)) << area.width();
        EXPECT_TRUE(shows_whole(f.section)) << area.width();
        if (area.width() > 1200) {
            EXPECT_TRUE(shows_whole(f.school));
        }
        screen_fit::set_available_area(kept);
    }
}

TEST_F(ChildDialogTest, LimitsCountCharactersAndNeverCutOneInHalf)
{
    const QString flower = QString::fromUtf8("🌸");  // two UTF-16 units, one character
    Student eve = student(4, QString(39, u'e') + flower, 3);
    eve.school = QString(79, u's') + flower + flower;
    eve.class_section = QString(19, u'c') + flower;
    ChildDialog dialog(nullptr, &eve);
    const Fields f(dialog);
    EXPECT_EQ(f.name->text(), QString(39, u'e') + flower);
    EXPECT_EQ(f.school->text(), QString(79, u's') + flower);
    EXPECT_EQ(f.section->text(), QString(19, u'c') + flower);

    // Typing stops at the limit, and a character that fits is taken whole.
    f.name->clear();
    QTest::keyClicks(f.name, QString(39, u'f'));
    f.name->insert(flower);
    f.name->insert(QStringLiteral("g"));
    EXPECT_EQ(f.name->text(), QString(39, u'f') + flower);
}

TEST_F(ChildDialogTest, ABlankNameIsRefusedAndASpacedOneIsPassedBackAsTyped)
{
    ChildDialog dialog(nullptr);
    const Fields f(dialog);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(f.ok, Qt::LeftButton);
    QTest::keyClicks(f.name, QStringLiteral("   "));
    QTest::mouseClick(f.ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(warnings(), QStringList(2, places::APP_NAME + " | Please type a name."));

    // The warning leaves the name chosen to be typed over; End keeps it.
    EXPECT_EQ(f.name->selectedText(), "   ");
    QTest::keyClick(f.name, Qt::Key_End);
    QTest::keyClicks(f.name, QStringLiteral("Zoe "));
    QTest::mouseClick(f.ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(f.name->text(), "   Zoe ");
}

TEST_F(ChildDialogTest, APictureChosenInThePickerBecomesTheAvatar)
{
    Student dan = student(5, "Dan", 2);
    dan.avatar = "builtin:3";
    ChildDialog dialog(nullptr, &dan);
    auto* picture = part<QToolButton>(dialog, QStringLiteral("ChildPicture"));
    const QImage before = picture->icon().pixmap(192, 192).toImage();

    answers.next_dialog([&](QDialog& shown) {
        auto& picker = dynamic_cast<AvatarPicker&>(shown);
        EXPECT_EQ(picker.choice(), QStringLiteral("builtin:3"));
        QTest::mouseClick(pictures(picker)[8], Qt::LeftButton);
        return picker.result();
    });
    QTest::mouseClick(labelled(dialog, QStringLiteral("Change picture")), Qt::LeftButton);
    EXPECT_EQ(chosen_avatar(dialog), "builtin:8");
    EXPECT_NE(picture->icon().pixmap(192, 192).toImage(), before);
    EXPECT_EQ(dialog.profile()[3].second, QStringLiteral("builtin:8"));

    // A picker closed without a choice changes nothing (no answer queued: rejected).
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_EQ(chosen_avatar(dialog), "builtin:8");
}

TEST_F(ChildDialogTest, LabelsSitLevelWithTheirThemedFieldsAndOkIsTheMainAction)
{
    const ilvor::testing::ThemedApp themed;
    ChildDialog dialog(nullptr);
    const Fields f(dialog);
    EXPECT_EQ(ilvor::testing::labels_level_with_fields(dialog), 6);
    // The birthday box wears the same padded field look as the name box.
    EXPECT_EQ(f.birthday->height(), f.name->height());
    const QImage ok = f.ok->grab().toImage();
    EXPECT_EQ(QColor(ok.pixel(6, ok.height() / 2)), QColor(theme::PRIMARY));
}

namespace {

// Answers the next picker by choosing the photo at `path` in it.
void choose_photo_next(ilvor::testing::Answering& answers, const QString& path)
{
    answers.next_dialog([&answers, path](QDialog& shown) {
        answers.next_file(path);
        QTest::mouseClick(labelled(shown, PHOTO), Qt::LeftButton);
        return shown.result();
    });
}

// Answers the next picker by clicking built-in picture `index`.
void choose_animal_next(ilvor::testing::Answering& answers, int index)
{
    answers.next_dialog([index](QDialog& shown) {
        QTest::mouseClick(pictures(dynamic_cast<AvatarPicker&>(shown))[index], Qt::LeftButton);
        return shown.result();
    });
}

QStringList photo_files()
{
    return QDir(ilvor::avatar::avatars_dir()).entryList(QDir::Files);
}

}  // namespace

// A photo chosen is written into the avatars folder only when the child's
// details are saved: leaving the dialog any other way leaves no file, and a
// photo chosen over another, or an animal chosen over a photo, leaves none of
// the one given up.
TEST_F(ChildDialogTest, APhotoIsStoredOnlyWhenTheDetailsAreSaved)
{
    const struct {
        const char* way;
        std::function<void(ChildDialog&)> leave;
        bool saved;
    } ways[] = {
        {"Cancel", [](ChildDialog& d) { QTest::mouseClick(labelled(d, QStringLiteral("Cancel")), Qt::LeftButton); }, false},
        {"Escape", [](ChildDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"the window's close", [](ChildDialog& d) { d.close(); }, false},
        {"OK", [](ChildDialog& d) { QTest::mouseClick(Fields(d).ok, Qt::LeftButton); }, true},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        ilvor::testing::TempDataDir data;
        const QString first = write_banded(data.file("first.png"), 80, 60);
        ChildDialog dialog(nullptr);
        dialog.show();
        QTest::keyClicks(Fields(dialog).name, QStringLiteral("Mia"));
        choose_photo_next(answers, first);
        QTest::mouseClick(labelled(dialog, QStringLiteral("Change picture")), Qt::LeftButton);
        EXPECT_TRUE(photo_files().isEmpty());
        // Stepping back asks first; the photo goes with Don't save.
        if (!w.saved) answers.next_button(QMessageBox::Discard);
        const std::size_t asked = answers.messages.size();
        w.leave(dialog);
        EXPECT_EQ(answers.messages.size(), asked + (w.saved ? 0 : 1));
        EXPECT_EQ(dialog.result(), w.saved ? QDialog::Accepted : QDialog::Rejected);
        const QStringList files = photo_files();
        if (w.saved) {
            ASSERT_EQ(files.size(), 1);
            EXPECT_EQ(chosen_avatar(dialog), files.front());
        } else {
            EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
        }
    }

    ilvor::testing::TempDataDir data;
    QImage blue(90, 90, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(data.file("second.png")));
    ChildDialog dialog(nullptr);
    QTest::keyClicks(Fields(dialog).name, QStringLiteral("Mia"));
    QPushButton* change = labelled(dialog, QStringLiteral("Change picture"));
    choose_photo_next(answers, write_banded(data.file("first.png"), 80, 60));
    QTest::mouseClick(change, Qt::LeftButton);
    choose_photo_next(answers, data.file("second.png"));
    QTest::mouseClick(change, Qt::LeftButton);
    // The dialog shows the photo chosen last before anything is written.
    EXPECT_EQ(part<QToolButton>(dialog, QStringLiteral("ChildPicture"))->icon().pixmap(192, 192).toImage().pixelColor(96, 96),
              QColor(Qt::blue));
    QTest::mouseClick(Fields(dialog).ok, Qt::LeftButton);
    ASSERT_EQ(photo_files().size(), 1);
    EXPECT_EQ(QImage(QDir(avatars_dir()).filePath(chosen_avatar(dialog))).pixelColor(200, 200), QColor(Qt::blue));

    ChildDialog animal(nullptr);
    QTest::keyClicks(Fields(animal).name, QStringLiteral("Ned"));
    choose_photo_next(answers, data.file("second.png"));
    QTest::mouseClick(labelled(animal, QStringLiteral("Change picture")), Qt::LeftButton);
    choose_animal_next(answers, 4);
    QTest::mouseClick(labelled(animal, QStringLiteral("Change picture")), Qt::LeftButton);
    QTest::mouseClick(Fields(animal).ok, Qt::LeftButton);
    EXPECT_EQ(chosen_avatar(animal), "builtin:4");
    EXPECT_EQ(photo_files().size(), 1);  // only the first dialog's
}

// A photo that cannot be written when the details are saved says why and
// keeps the dialog open with the photo still chosen; OK stores it once it can.
TEST_F(ChildDialogTest, APhotoThatCannotBeStoredKeepsTheDialogOpen)
{
    ilvor::testing::TempDataDir data;
    choose_photo_next(answers, write_banded(data.file("me.png"), 80, 60));
    QFile blocker(data.file("avatars"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ChildDialog dialog(nullptr);
    QTest::keyClicks(Fields(dialog).name, QStringLiteral("Mia"));
    QTest::mouseClick(labelled(dialog, QStringLiteral("Change picture")), Qt::LeftButton);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(Fields(dialog).ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(warnings(), QStringList{places::APP_NAME + " | That picture could not be saved.\n\nCould not create the folder " +
                                      data.file("avatars")});
    EXPECT_EQ(chosen_avatar(dialog), "builtin:0");

    ASSERT_TRUE(QFile::remove(data.file("avatars")));
    answers.messages.clear();
    QTest::mouseClick(Fields(dialog).ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(photo_files(), QStringList{chosen_avatar(dialog)});
}

// The children tab stores the details when the dialog's OK is pressed; when
// it cannot, the dialog stays open with the photo written once, and leaving
// it then removes that file, named by no child.
using ChildrenTabPhoto = ilvor::testing::ParentTabTest;

TEST_F(ChildrenTabPhoto, APhotoForDetailsThatCouldNotBeStoredLeavesNoFile)
{
    open_page();
    ilvor::testing::show_tab(*page, QStringLiteral("Children"));
    const QString me = write_banded(data.file("me.png"), 80, 60);
    const auto refuse = [&](bool on) {
        ilvor::testing::DatabasePeek(*db).exec(on ? "CREATE TRIGGER refuse BEFORE INSERT ON students "
                                                    "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"
                                                  : "DROP TRIGGER refuse");
    };
    for (const bool stored_at_last : {false, true}) {
        SCOPED_TRACE(stored_at_last);
        refuse(true);
        answers.next_dialog([&](QDialog& d) {
            auto& dialog = dynamic_cast<ChildDialog&>(d);
            const Fields f(dialog);
            f.name->setText(QStringLiteral("Mina"));
            choose_photo_next(answers, me);
            QTest::mouseClick(labelled(dialog, QStringLiteral("Change picture")), Qt::LeftButton);
            QTest::mouseClick(f.ok, Qt::LeftButton);
            QTest::mouseClick(f.ok, Qt::LeftButton);
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(photo_files().size(), 1);  // written once
            refuse(false);
            if (stored_at_last) {
                QTest::mouseClick(f.ok, Qt::LeftButton);
            } else {
                answers.next_button(QMessageBox::Discard);  // "Save them before closing?"
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
            return dialog.result();
        });
        button(page, QStringLiteral("Add a child"))->click();
        const auto children = db->list_students();
        if (stored_at_last) {
            ASSERT_EQ(children.size(), 1u);
            EXPECT_EQ(QStringList{children.front().avatar.value_or(QString())}, photo_files());
        } else {
            EXPECT_TRUE(children.empty());
            EXPECT_TRUE(photo_files().isEmpty()) << photo_files().join(' ').toStdString();
        }
    }
    for (const QString& error : answers.errors) EXPECT_TRUE(error.contains(QStringLiteral("disk is full")));
}

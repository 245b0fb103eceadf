// The shared tile helpers and the picture-choice widget: tile looks, picture
// loading and its limits, emptying layouts, and the choice after real taps.
#include "ui/question_widgets/picture_choice.h"
#include "ui/question_widgets/tiles.h"

#include "support/ui/question_parts.h"
#include "test_widgets2_support.h"

#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets2_test;
using question_widgets::PictureChoiceWidget;

namespace {

// The widget's tiles in option order.
QList<QToolButton*> tiles_of(const PictureChoiceWidget& w) { return w.findChildren<QToolButton*>(); }

}  // namespace

namespace {

// Option ids and texts count from 1, so three options are o1 to o3. With one_picture set there
// must be at least one option, because the image goes to the first.
paper::Question picture_question(const QString& type, int options, bool one_picture = false)
{
    paper::Question q{.id = "pc", .number = 1, .type = type, .marks = 1, .prompt = "Pick"};
    for (int i = 0; i < options; ++i)
        q.options.push_back({QStringLiteral("o%1").arg(i + 1), QStringLiteral("Option %1").arg(i + 1), {}});
    if (one_picture) q.options[0].image = QStringLiteral("assets/cat.png");
    return q;
}

// Layouts are QObjects in the widget's child tree, so findChild reaches them too. It gives null if
// there is no grid.
QGridLayout* grid_of(PictureChoiceWidget& w)
{
    return w.findChild<QGridLayout*>();
}

}  // namespace

TEST(TileHelpers, TileStyleFillsTheTemplate)
{
    // Called without arguments, this is the look of an unchosen tile of normal size. The checks on
    // the start and the end fix the order of the rules as well as their text, since the order
    // decides which border colour applies.
    const QString plain = question_widgets::detail::tile_style();
    EXPECT_TRUE(plain.startsWith("QToolButton, QPushButton { background: white; border: 2px solid #CFCBE3; "
                                 "border-radius: 14px; font-size: 20px; font-weight: 600;"));
    EXPECT_TRUE(plain.contains("QToolButton:checked { background: #E6E1FB; border: 4px solid #5B21B6; }"));
    EXPECT_TRUE(plain.contains("QPushButton:disabled { color: #C9C6D8; border-color: #EEEDF4; background: #FAFAFD; }"));
    // The tile with the keyboard's focus is seen: an amber border, last, so that it wins.
    EXPECT_TRUE(plain.endsWith("QToolButton:focus, QPushButton:focus { border-color: #F59E0B; }"));

    // The first flag writes the look of the :checked rule straight into the base rule, which lets
    // a button show as chosen without being checkable. The second raises the font from 20 to 30
    // px.
    const QString chosen_big = question_widgets::detail::tile_style(true, true);
    EXPECT_TRUE(chosen_big.startsWith(
        "QToolButton, QPushButton { background: #E6E1FB; border: 4px solid #5B21B6; border-radius: 14px; "
        "font-size: 30px;"));
}

TEST(TileHelpers, PictureLoadsFittedIntoASquareOrGivesNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("assets");
    write_png(dir.filePath("assets/wide.png"), 260, 130);
    write_png(dir.filePath("assets/small.png"), 40, 40);
    QFile broken(dir.filePath("assets/broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing writes the buffered bytes to disk before picture() opens the file.
    broken.close();
    // A valid picture outside the assets folder, so when it is refused below the reason can only
    // be its place.
    write_png(dir.filePath("outside.png"), 10, 10);

    using question_widgets::detail::picture;
    const auto wide = picture(dir.path(), QString("assets/wide.png"), 130).pixmap;
    ASSERT_TRUE(wide);
    // The longer side is brought to 130 and the other follows: 260 x 130 is halved to 130 x 65.
    // Small pictures are enlarged in the same way, 40 x 40 to 130 x 130.
    EXPECT_EQ(wide->size(), QSize(130, 65));
    EXPECT_EQ(picture(dir.path(), QString("assets/small.png"), 130).pixmap->size(), QSize(130, 130));

    // A file that is no picture gives none, and says why.
    const auto undecodable = picture(dir.path(), QString("assets/broken.png"), 130);
    EXPECT_FALSE(undecodable.pixmap);
    EXPECT_TRUE(undecodable.refused.startsWith("This file is not a picture")) << undecodable.refused.toStdString();

    // No path, an empty path, no folder and a missing file all give an empty result instead of an
    // error, so callers must test the pixmap before using it.
    EXPECT_FALSE(picture(dir.path(), std::nullopt, 130).pixmap);
    EXPECT_FALSE(picture(dir.path(), QString(), 130).pixmap);
    EXPECT_FALSE(picture(std::nullopt, QString("assets/wide.png"), 130).pixmap);
    EXPECT_FALSE(picture(dir.path(), QString("assets/none.png"), 130).pixmap);
    // A path that leads out of the paper's folder loads nothing.
    const QString paper_dir = dir.filePath("assets");
    EXPECT_FALSE(picture(paper_dir, QString("../outside.png"), 130).pixmap);
    EXPECT_FALSE(picture(paper_dir, dir.filePath("outside.png"), 130).pixmap);
    // What counts is where the path ends up, not whether it contains "..". The folder "sub" was
    // not created, so the path must be resolved before the file is looked up.
    EXPECT_TRUE(picture(paper_dir, QString("sub/../wide.png"), 130).pixmap);
}

TEST(TileHelpers, ClearEmptiesNestedLayoutsAndDeletesWidgetsLater)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // A QPointer turns null when its object is deleted, which lets the test tell a hidden widget
    // from a deleted one.
    QPointer<QPushButton> top = new QPushButton("top");
    layout->addWidget(top);
    auto* nested = new QHBoxLayout();
    QPointer<QLabel> inner = new QLabel("inner");
    nested->addWidget(inner);
    layout->addLayout(nested);
    // A stretch is a layout item with neither widget nor layout, so clear() has to cope with that
    // kind as well.
    layout->addStretch();
    // The host must be visible, or the later checks that the widgets are hidden would hold from
    // the start.
    host.show();

    // A button may clear the layout that holds it from its own click.
    QObject::connect(top, &QPushButton::clicked, [&] { question_widgets::detail::clear(layout); });
    QTest::mouseClick(top, Qt::LeftButton);
    EXPECT_EQ(layout->count(), 0);
    ASSERT_TRUE(top);  // still alive until the event loop turns
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(inner->isVisible());
    // Lets the pending deletions run; both pointers must be null afterwards, including the one
    // from the nested layout.
    flush();
    EXPECT_FALSE(top);
    EXPECT_FALSE(inner);
}

TEST(TileHelpers, HintIsAWrappedMutedLabelAndButtonTextKeepsAmpersands)
{
    // The label comes back without a parent, so the caller owns it until a layout takes it over.
    std::unique_ptr<QLabel> hint(question_widgets::detail::hint("Tap it."));
    EXPECT_EQ(hint->text(), "Tap it.");
    EXPECT_EQ(hint->objectName(), "Muted");
    EXPECT_TRUE(hint->wordWrap());
    EXPECT_EQ(hint->parent(), nullptr);
    // Qt reads a single "&" in button text as the mark of a shortcut key and does not show it, so
    // each one is doubled, the last character included.
    EXPECT_EQ(question_widgets::button_text("rock & roll &"), "rock && roll &&");
}

TEST(PictureChoiceWidget, TilesPerRowDependOnTheCountAlone)
{
    struct Case {
        const char* type;
        int options;
        std::vector<std::pair<int, int>> last_two;  // cells of the last two tiles
    };
    // Tile i sits in row i / 4, column i % 4. With five options, tiles 3 and 4 land on (0, 3) and
    // (1, 0), so the last two cells show both the width of a row and where it wraps. The types are
    // mixed to show that they play no part.
    const Case cases[] = {
        {"odd_one_out", 3, {{0, 1}, {0, 2}}},
        {"picture_choice", 4, {{0, 2}, {0, 3}}},
        {"odd_one_out", 5, {{0, 3}, {1, 0}}},
        {"picture_choice", 8, {{1, 2}, {1, 3}}},
    };
    for (const Case& c : cases) {
        PictureChoiceWidget w(picture_question(c.type, c.options));
        // A fatal check, since the lines below index from the end of the list.
        ASSERT_EQ(tiles_of(w).size(), c.options);
        const auto n = tiles_of(w).size();
        EXPECT_EQ(cell_of(grid_of(w), tiles_of(w)[n - 2]), c.last_two[0]) << c.options;
        EXPECT_EQ(cell_of(grid_of(w), tiles_of(w)[n - 1]), c.last_two[1]) << c.options;
        EXPECT_EQ(grid_of(w)->spacing(), 14);
    }
}

TEST(PictureChoiceWidget, HintAndTileLookFollowTypeAndPictures)
{
    PictureChoiceWidget odd(picture_question("odd_one_out", 3));
    EXPECT_EQ(odd.findChild<QLabel*>()->text(), "Tap the one that does not belong.");
    for (QToolButton* tile : tiles_of(odd)) {
        // With no picture in the whole question the tiles are 86 px high instead of 180.
        EXPECT_EQ(tile->size(), QSize(165, 86));
        EXPECT_TRUE(tile->icon().isNull());
        EXPECT_TRUE(tile->isCheckable());
        EXPECT_EQ(tile->styleSheet(), question_widgets::detail::tile_style());
    }
    EXPECT_EQ(tiles_of(odd)[0]->text(), "Option 1");

    // The fixture's odd-one-out: two options with pictures, two without.
    const paper::Question& q = fixture_question("odd_one_out");
    PictureChoiceWidget w(q, fixture_dir());
    EXPECT_EQ(w.findChild<QLabel*>()->text(), "Tap the one that does not belong.");
    // One option with a picture is enough to make all the tiles tall, so those with text alone
    // keep the same size as their neighbours.
    for (QToolButton* tile : tiles_of(w)) EXPECT_EQ(tile->size(), QSize(165, 180));
    QToolButton* cat = tiles_of(w)[0];
    EXPECT_FALSE(cat->icon().isNull());
    EXPECT_EQ(cat->iconSize(), QSize(120, 120));
    EXPECT_EQ(cat->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(tiles_of(w)[1]->icon().isNull());  // "Dog" has no picture: text alone

    // A picture without text shows the picture alone; a missing folder costs only pictures.
    PictureChoiceWidget pictures(fixture_question("picture_choice"), fixture_dir());
    EXPECT_EQ(pictures.findChild<QLabel*>()->text(), "Tap the right picture.");
    // This option has a picture and no text, so no room is kept for a caption under the icon.
    EXPECT_EQ(tiles_of(pictures)[2]->toolButtonStyle(), Qt::ToolButtonIconOnly);
    PictureChoiceWidget no_folder(fixture_question("picture_choice"));
    EXPECT_TRUE(tiles_of(no_folder)[0]->icon().isNull());
    EXPECT_EQ(tiles_of(no_folder)[0]->text(), "Cat");
    // The height follows the pictures named in the question, not those that were loaded, so a
    // missing folder does not change the layout.
    EXPECT_EQ(tiles_of(no_folder)[0]->size(), QSize(165, 180));
}

TEST(PictureChoiceWidget, TapsChooseOneOptionAndMarkAsTheKeyExpects)
{
    const paper::Question& q = fixture_question("picture_choice");
    PictureChoiceWidget w(q, fixture_dir());
    show(w);
    Recorder rec(w);
    EXPECT_EQ(w.value(), Json::array());
    EXPECT_FALSE(grading::is_answered(q, w.value()));

    click(tiles_of(w)[1]);
    EXPECT_EQ(rec.seen, std::vector<Json>{Json({"dog"})});
    EXPECT_EQ(marks_for(q, w.value()), 0);

    // Moving the choice: one emission for the tile going off, one for the tile going on.
    rec.seen.clear();
    click(tiles_of(w)[0]);
    // The exclusive group unchecks the old tile as part of checking the new one, and each toggle
    // emits. Listeners should take the last value as the result.
    EXPECT_EQ(rec.seen.size(), 2u);
    EXPECT_EQ(rec.seen.back(), Json({"cat"}));
    EXPECT_TRUE(grading::is_answered(q, w.value()));
    EXPECT_EQ(marks_for(q, w.value()), 1);

    rec.seen.clear();
    // Tapping the chosen tile again cannot uncheck it in an exclusive group. Nothing toggles, so
    // nothing is emitted.
    click(tiles_of(w)[0]);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_EQ(w.value(), Json({"cat"}));
}

TEST(PictureChoiceWidget, SetValueChecksThroughTheExclusiveGroup)
{
    PictureChoiceWidget w(picture_question("picture_choice", 4));
    Recorder rec(w);
    // An id that matches no option checks nothing, so the value stays an empty array and no signal
    // goes out.
    w.set_value(Json({"zz"}));
    EXPECT_EQ(w.value(), Json::array());
    EXPECT_TRUE(rec.seen.empty());

    w.set_value(Json({"o2"}));
    EXPECT_EQ(w.value(), Json({"o2"}));
    EXPECT_EQ(rec.seen.size(), 1u);  // toggles from set_value emit too

    // An exclusive group does not let its checked button be unchecked directly, so null cannot be
    // used to clear a choice already made.
    w.set_value(nullptr);
    EXPECT_EQ(w.value(), Json({"o2"}));  // the checked tile stays checked
    // The tiles are gone through in option order: o1 is checked first, then o4 takes the choice
    // from it. The order in the stored list, o4 before o1, has no effect.
    w.set_value(Json({"o4", "o1"}));
    EXPECT_EQ(w.value(), Json({"o4"}));  // the last listed in option order wins
}

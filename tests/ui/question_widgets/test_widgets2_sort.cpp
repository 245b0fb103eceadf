// The sort-into-groups widget: picking items in the tray, dropping them into
// baskets, taking them out again, and the map it answers with.
#include "ui/question_widgets/sort_groups.h"
#include "ui/question_widgets/tiles.h"

#include "test_widgets2_support.h"

#include <QAccessible>
#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets2_test;
using question_widgets::SortGroupsWidget;

namespace {

const paper::Question& sort_question()
{
    return fixture_question("sort_groups");
}

QString text_of(const QString& item_id)
{
    for (const auto& item : sort_question().items)
        if (item.id == item_id) return item.text;
    return {};
}

// Fixture items in the tray's fixed order.
QStringList shuffled_texts()
{
    QStringList texts;
    for (const auto& item : paper::display_order(sort_question())) texts << item.text;
    return texts;
}

// The tray, and the chips' layout of each basket in group order.
QLayout* tray_of(const SortGroupsWidget& w) { return w.findChild<QLayout*>(QStringLiteral("Tray")); }
QList<QLayout*> baskets_of(const SortGroupsWidget& w) { return w.findChildren<QLayout*>(QStringLiteral("BasketItems")); }

// The item whose chip in the tray shows the picked look, or none.
std::optional<QString> picked(const SortGroupsWidget& w) { return picked_in(w, tray_of(w)); }

struct Sorter {
    SortGroupsWidget w{sort_question(), fixture_dir()};
    Recorder rec{w};

    Sorter() { show(w, {900, 700}); }

    QStringList tray() { return texts_in<QPushButton>(tray_of(w)); }
    QStringList basket(int i) { return texts_in<QPushButton>(baskets_of(w)[i]); }
    QPushButton* chip(QLayout* layout, const QString& text)
    {
        for (auto* b : buttons_in<QPushButton>(layout))
            if (b->text() == text) return b;
        return nullptr;
    }
    void tap_tray(const QString& item_id)
    {
        QPushButton* b = chip(tray_of(w), text_of(item_id));
        ASSERT_TRUE(b) << item_id.toStdString();
        click(b);
        flush();
    }
    void tap_basket_chip(int basket, const QString& item_id)
    {
        QPushButton* b = chip(baskets_of(w)[basket], text_of(item_id));
        ASSERT_TRUE(b) << item_id.toStdString();
        click(b);
        flush();
    }
    QFrame* frame(int i) { return w.findChildren<QFrame*>("Basket").at(i); }
    QPushButton* header(int i) { return buttons_in<QPushButton>(frame(i)->layout()).front(); }
    void tap_header(int i) { click(header(i)); flush(); }
    // A press on the basket's free area, below its chips.
    void press_basket(int i)
    {
        QTest::mousePress(frame(i), Qt::RightButton, {}, QPoint(frame(i)->width() / 2, frame(i)->height() - 8));
        flush();
    }
};

}  // namespace

// The hints call the items what they are: numbers when every one is a number.
TEST(SortGroupsWidget, HintsSayNumberWhereEveryItemIsANumber)
{
    const struct {
        QStringList texts;
        const char* noun;
    } cases[] = {
        {{"14", "7", "22", "9"}, "number"},
        {{"1.5", " 3", "-2", "0"}, "number"},
        {{"14", "seven", "22", "9"}, "word"},
        {{"Dog", "Fish", "Cat", "Whale"}, "word"},
    };
    for (const auto& c : cases) {
        paper::Question question = sort_question();
        for (int i = 0; i < c.texts.size(); ++i) question.items[std::size_t(i)].text = c.texts[i];
        SortGroupsWidget w(question, fixture_dir());
        const QString noun = QString::fromLatin1(c.noun);
        EXPECT_EQ(w.findChild<QLabel*>()->text(), "Tap a " + noun + ", then tap the basket it belongs in.") << c.noun;
        Json all = Json::object();
        for (const auto& item : question.items) all[item.id.toStdString()] = "land";
        w.set_value(all);
        QStringList hints;
        for (auto* label : w.findChildren<QLabel*>()) hints << label->text();
        EXPECT_TRUE(hints.contains("All sorted! Tap a " + noun + " in a basket to move it.")) << c.noun;
    }
}

TEST(SortGroupsWidget, StartsWithEveryItemInTheTrayAndEmptyBaskets)
{
    Sorter s;
    EXPECT_EQ(s.w.findChild<QLabel*>()->text(), "Tap a word, then tap the basket it belongs in.");
    EXPECT_EQ(s.tray(), shuffled_texts());
    EXPECT_EQ(tray_of(s.w)->spacing(), 10);
    ASSERT_EQ(baskets_of(s.w).size(), 2);
    EXPECT_EQ(s.header(0)->text(), QString::fromUtf8("\xF0\x9F\xA7\xBA  Land"));
    EXPECT_EQ(s.header(1)->text(), QString::fromUtf8("\xF0\x9F\xA7\xBA  Water"));
    EXPECT_GE(s.frame(0)->minimumHeight(), 140);
    EXPECT_TRUE(s.basket(0).isEmpty());
    EXPECT_TRUE(s.basket(1).isEmpty());
    EXPECT_EQ(s.w.value(), Json::object());
    EXPECT_FALSE(grading::is_answered(sort_question(), s.w.value()));

    // An item with a picture has it as a 56 x 56 icon; one without shows its text alone.
    EXPECT_EQ(s.chip(tray_of(s.w), "Dog")->iconSize(), QSize(56, 56));
    EXPECT_FALSE(s.chip(tray_of(s.w), "Dog")->icon().isNull());
    EXPECT_TRUE(s.chip(tray_of(s.w), "Cat")->icon().isNull());
    EXPECT_GE(s.chip(tray_of(s.w), "Cat")->minimumHeight(), 56);
}

TEST(SortGroupsWidget, PickingMovesOnlyThePickAndDroppingPlacesIt)
{
    Sorter s;
    s.tap_header(0);  // nothing picked: nothing happens
    s.press_basket(1);
    EXPECT_TRUE(s.rec.seen.empty());
    EXPECT_EQ(s.w.value(), Json::object());

    s.tap_tray("s3");
    EXPECT_EQ(picked(s.w), "s3");
    EXPECT_EQ(s.chip(tray_of(s.w), "Cat")->styleSheet(), question_widgets::detail::tile_style(true));
    s.tap_tray("s1");  // the pick moves
    EXPECT_EQ(picked(s.w), "s1");
    EXPECT_EQ(s.chip(tray_of(s.w), "Cat")->styleSheet(), question_widgets::detail::tile_style(false));
    s.tap_tray("s1");  // and is dropped again
    EXPECT_FALSE(picked(s.w));
    EXPECT_TRUE(s.rec.seen.empty());

    s.tap_tray("s3");
    s.tap_header(0);
    EXPECT_EQ(s.rec.seen, std::vector<Json>{Json({{"s3", "land"}})});
    EXPECT_EQ(s.basket(0), QStringList{"Cat"});
    QStringList rest = shuffled_texts();
    rest.removeOne("Cat");
    EXPECT_EQ(s.tray(), rest);  // the tray closes up
    EXPECT_FALSE(picked(s.w));
}

TEST(SortGroupsWidget, TakingAnItemOutLeavesItPickedForTheNextBasket)
{
    Sorter s;
    s.tap_tray("s2");
    s.tap_header(0);
    const Json before = s.w.value();

    s.rec.seen.clear();
    s.tap_basket_chip(0, "s2");
    EXPECT_EQ(s.rec.seen, std::vector<Json>{Json::object()});
    EXPECT_EQ(picked(s.w), "s2");
    EXPECT_TRUE(s.tray().contains("Fish"));
    EXPECT_TRUE(s.basket(0).isEmpty());

    s.press_basket(1);  // any button, on the basket's free area
    EXPECT_EQ(s.w.value(), Json({{"s2", "water"}}));
    EXPECT_EQ(s.rec.seen.size(), 2u);
    EXPECT_EQ(before, Json({{"s2", "land"}}));  // a value already returned does not follow
}

TEST(SortGroupsWidget, BasketsListPaperOrderWhileTheValueKeepsDropOrder)
{
    Sorter s;
    for (const char* id : {"s3", "s1", "s2"}) {
        s.tap_tray(id);
        s.tap_header(0);
    }
    EXPECT_EQ(s.basket(0), QStringList({"Dog", "Fish", "Cat"}));
    EXPECT_EQ(s.w.value().dump(), R"({"s3":"land","s1":"land","s2":"land"})");

    s.tap_tray("s4");
    s.tap_header(1);
    EXPECT_TRUE(s.tray().isEmpty());
    EXPECT_EQ(labels_in(tray_of(s.w)), QStringList{"All sorted! Tap a word in a basket to move it."});
    EXPECT_EQ(marks_for(sort_question(), s.w.value()), 1.5);  // three of four right

    // Out and back in: the entry moves to the end of the map.
    s.tap_basket_chip(0, "s3");
    EXPECT_TRUE(labels_in(tray_of(s.w)).isEmpty());
    s.tap_header(0);
    s.tap_basket_chip(0, "s2");
    s.tap_header(1);
    EXPECT_EQ(s.w.value().dump(), R"({"s1":"land","s4":"water","s3":"land","s2":"water"})");
    EXPECT_TRUE(grading::is_answered(sort_question(), s.w.value()));
    EXPECT_EQ(marks_for(sort_question(), s.w.value()), 2);
}

TEST(SortGroupsWidget, SetValueKeepsKnownGroupsAndEmitsNothing)
{
    Sorter s;
    s.tap_tray("s1");  // picked before the restore, and kept picked
    s.w.set_value(Json({{"s2", "water"}, {"s3", "sky"}, {"ghost", "land"}}));
    flush();
    EXPECT_EQ(s.w.value(), Json({{"s2", "water"}, {"ghost", "land"}}));
    EXPECT_EQ(s.basket(1), QStringList{"Fish"});
    EXPECT_TRUE(s.basket(0).isEmpty());  // an unknown item shows no chip
    EXPECT_TRUE(s.tray().contains("Cat"));
    EXPECT_EQ(picked(s.w), "s1");

    s.w.set_value(nullptr);
    flush();
    EXPECT_EQ(s.w.value(), Json::object());
    EXPECT_EQ(s.tray(), shuffled_texts());
    EXPECT_TRUE(s.rec.seen.empty());
}

TEST(SortGroupsWidget, ALockedWidgetTakesNoDrop)
{
    Sorter s;
    s.tap_tray("s1");
    s.w.setEnabled(false);
    s.press_basket(0);
    s.tap_header(0);
    EXPECT_EQ(s.w.value(), Json::object());
    EXPECT_TRUE(s.rec.seen.empty());
}

TEST(SortGroupsWidget, OtherButtonsOnABasketsButtonsDropNothing)
{
    // Buttons take only the left button; other presses on them must not count
    // as a press on the basket's free area.
    Sorter s;
    s.tap_tray("s1");
    s.tap_header(0);
    s.tap_tray("s2");
    QCoreApplication::processEvents();  // the new chips are shown and laid out
    s.rec.seen.clear();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(s.chip(baskets_of(s.w)[0], text_of("s1")), button);
        QTest::mouseClick(s.header(1), button);
        flush();
    }
    EXPECT_EQ(s.w.value(), Json({{"s1", "land"}}));
    EXPECT_EQ(picked(s.w), "s2");
    EXPECT_TRUE(s.rec.seen.empty());

    s.press_basket(1);
    EXPECT_EQ(s.w.value(), Json({{"s1", "land"}, {"s2", "water"}}));
}

TEST(SortGroupsWidget, AQuestionWithoutGroupsLetsItemsBePickedOnly)
{
    paper::Question q = sort_question();
    q.groups.clear();
    SortGroupsWidget w(q);
    show(w);
    EXPECT_TRUE(baskets_of(w).isEmpty());
    click(buttons_in<QPushButton>(tray_of(w)).front());
    EXPECT_TRUE(picked(w));
    EXPECT_EQ(w.value(), Json::object());
}

// From the keyboard the focus goes to the next thing to do: a word picked with
// Space sends it to the first basket, a word dropped there to the word that
// took its place in the tray, and a word put down again stays where it is.
TEST(SortGroupsWidget, SpaceMovesTheFocusOnToTheNextThingToDo)
{
    Sorter s;
    const QStringList words = s.tray();
    ASSERT_GE(words.size(), 2);
    QPushButton* first = s.chip(tray_of(s.w), words[0]);
    ASSERT_TRUE(focus_by_tab(*first));

    QTest::keyClick(first, Qt::Key_Space);
    flush();
    EXPECT_EQ(QApplication::focusWidget(), s.header(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    flush();
    EXPECT_EQ(s.basket(0), QStringList{words[0]});
    EXPECT_EQ(QApplication::focusWidget(), s.chip(tray_of(s.w), words[1]));

    // Picked and put down again: the same word keeps the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    flush();
    QTest::keyClick(s.chip(tray_of(s.w), words[1]), Qt::Key_Space);
    flush();
    EXPECT_FALSE(picked(s.w));
    EXPECT_EQ(QApplication::focusWidget(), s.chip(tray_of(s.w), words[1]));
}

// Where a word lies is seen by its place and its colour only: a screen reader
// hears it with the word, as the word moves by the mouse and by the keys.
TEST(SortGroupsWidget, EachWordSaysWhereItLiesAsItMovesByMouseAndByKeys)
{
    Sorter s;
    const auto heard = [&](const QString& text) {
        QPushButton* b = s.chip(tray_of(s.w), text);
        for (int i = 0; !b && i < baskets_of(s.w).size(); ++i) b = s.chip(baskets_of(s.w)[i], text);
        return b ? QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name) : QStringLiteral("(no chip)");
    };
    const auto key = [&](QWidget* target) {
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, Qt::Key_Space);
        flush();
    };
    EXPECT_EQ(heard("Cat"), "Cat, not sorted yet");
    s.tap_tray("s3");
    EXPECT_EQ(heard("Cat"), "Cat, picked, not sorted yet");
    EXPECT_EQ(heard("Dog"), "Dog, not sorted yet");
    s.tap_header(0);
    EXPECT_EQ(heard("Cat"), "Cat, in Land");

    key(s.chip(tray_of(s.w), "Fish"));
    EXPECT_EQ(heard("Fish"), "Fish, picked, not sorted yet");
    key(s.header(1));
    EXPECT_EQ(heard("Fish"), "Fish, in Water");
    key(s.chip(baskets_of(s.w)[0], "Cat"));  // taken out again
    EXPECT_EQ(heard("Cat"), "Cat, picked, not sorted yet");
    key(s.header(1));
    EXPECT_EQ(heard("Cat"), "Cat, in Water");
    EXPECT_EQ(heard("Fish"), "Fish, in Water");

    s.w.set_value(Json({{"s1", "land"}}));
    EXPECT_EQ(heard("Dog"), "Dog, in Land");
    EXPECT_EQ(heard("Cat"), "Cat, not sorted yet");
}

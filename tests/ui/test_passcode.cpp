// The passcode pictures, the child's pad with its grown-up way through, and the
// parent's passcode dialog.
#include "ui/dialogs/passcode_ui.h"

#include "core/base/places.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/delay_passed.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/on_screen.h"
#include "support/ui/wait_until.h"
#include "support/ui/when_shown.h"
#include "ui/dialogs/pin_gate.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::passcode_ui;
using ilvor::testing::labelled;
using ilvor::testing::part;
using ilvor::testing::wait_until;

namespace {

// Drives the passcode widgets with simulated key presses and clicks, then compares what the child
// or parent would see with what the database holds. Each PasscodeUi test gets its own temporary
// database, one student and a PinLockout. Except where a test sets it aside, `answers` records the
// dialogs and messages that come up, and an answer must be queued with next_dialog before the call
// or click that opens its dialog. The pad checks a full code after a delay, so its tests wait for
// the outcome instead of reading it at once. Widgets are found by object name or visible label, so
// changing one of those means changing the helpers here too.
const QString OOPS = QStringLiteral("Oops! That's not it. Try again.");

// A colour as "#AARRGGBB", so colours made in different ways compare by value.
QString hex(const QColor& colour)
{
    return colour.name(QColor::HexArgb).toUpper();
}

// x and y are fractions of the pixmap's size, cut down to whole pixels: (0.5, 0.6) on a 160-pixel
// picture reads pixel (80, 96). They must stay below 1, because 1.0 would give 160, one past the
// last pixel; that is why the corner checks use 0.99, which gives 158.
QString pixel(const QPixmap& pixmap, double x, double y)
{
    return hex(pixmap.toImage().pixelColor(int(x * pixmap.width()), int(y * pixmap.height())));
}

// Takes the same fractions as pixel() but returns only the opacity, from 0 for fully clear to 255
// for solid. The shape tests use it where the colour does not matter.
int alpha(const QPixmap& pixmap, double x, double y)
{
    return pixmap.toImage().pixelColor(int(x * pixmap.width()), int(y * pixmap.height())).alpha();
}

class PasscodeUi : public ::testing::Test {
protected:
    // The message boxes of one kind that were shown, as "title | text".
    QStringList shown(interaction::Box kind) const
    {
        // Keeps the order in which the boxes came up, so comparing the whole list checks the
        // texts, their order and that no further box of this kind appeared.
        QStringList out;
        for (const auto& m : answers.messages)
            if (m.kind == kind) out << m.title + QStringLiteral(" | ") + m.text;
        return out;
    }
    QStringList warnings() const { return shown(interaction::Box::Warning); }
    QStringList informations() const { return shown(interaction::Box::Information); }

    // The order of these members matters. They are built from top to bottom, so the directory
    // exists before the database opens its file there and the database is open before Ann is
    // added. They are destroyed in reverse, so the database goes before its directory.
    ilvor::testing::TempDataDir data;
    storage::Database db{data.file("ilvor.db")};
    storage::Student ann = db.add_student(QStringLiteral("Ann"), 2);
    // One lockout serves all the pads and gates of a test, as unlock and the pad both take it from
    // outside.
    pin_gate::PinLockout lockout;
    ilvor::testing::Answering answers;
};

// Answers the Parent PIN gate by typing `pin` and pressing Open.
ilvor::testing::Answering::DialogAnswer type_parent_pin(const QString& pin)
{
    // The PIN is captured by value because the lambda runs later, when the gate opens, long after
    // type_parent_pin has returned. The cast to a reference throws if some other dialog took this
    // answer, so a mix-up cannot pass unnoticed.
    return [pin](QDialog& dialog) {
        auto& gate = dynamic_cast<pin_gate::PinDialog&>(dialog);
        QTest::keyClicks(part<QLineEdit>(gate, QStringLiteral("Pin")), pin);
        QTest::mouseClick(labelled(gate, QStringLiteral("Open")), Qt::LeftButton);
        return gate.result();
    };
}

// --- the pad's parts, as a child sees them ---

QList<QLabel*> slots_of(const ChildPasscodeDialog& pad)
{
    // All slots share one object name, and the tests rely on the list running from the first slot
    // to the last: index 0 is the slot that fills first.
    return pad.findChildren<QLabel*>(QStringLiteral("PadSlot"));
}

QStringList slot_texts(const ChildPasscodeDialog& pad)
{
    QStringList texts;
    for (const QLabel* slot : slots_of(pad)) texts << slot->text();
    return texts;
}

// How many slots show an entry (a dot or a picture).
int filled(const ChildPasscodeDialog& pad)
{
    int count = 0;
    // Each slot adds 0 or 1. A number slot shows its entry as text and a picture slot as a pixmap,
    // so checking both lets one helper serve both pads.
    for (const QLabel* slot : slots_of(pad)) count += !slot->text().isEmpty() || !slot->pixmap().isNull();
    return count;
}

// The pad's digit or picture keys, first to last (never Undo).
std::vector<QAbstractButton*> keys_of(const ChildPasscodeDialog& pad)
{
    std::vector<QAbstractButton*> keys;
    // Undo has to be looked for in two ways: the picture pad's key reads "⌫  Undo", but the number
    // pad's shows only "⌫", which a test of the text alone would let through.
    for (auto* key : pad.findChildren<QAbstractButton*>())
        if (key->accessibleName() != QStringLiteral("Undo") && !key->text().contains(QStringLiteral("Undo"))
            && key->text() != QStringLiteral("I forgot - ask a grown-up"))
            keys.push_back(key);
    return keys;
}

QString greeting(const ChildPasscodeDialog& pad)
{
    return part<QLabel>(pad, QStringLiteral("PadGreeting"))->text();
}

QString message(const ChildPasscodeDialog& pad)
{
    return part<QLabel>(pad, QStringLiteral("PadMessage"))->text();
}

QPushButton* forgot(const ChildPasscodeDialog& pad)
{
    return labelled(pad, QStringLiteral("I forgot - ask a grown-up"));
}

// The button showing picture n, on the pad or in the parent's dialog.
QToolButton* picture_key(const QDialog& dialog, int n)
{
    // n indexes PICTURES directly, so it must be from 0 to 8. The key is found by its picture's
    // name, for instance "Orange circle" for 4.
    return labelled<QToolButton>(dialog, PICTURES[n].first);
}

// --- the parent's dialog's parts ---

struct CodeForm {
    // Looks up every part once, when the form is made. The dialog still owns the widgets, so a
    // CodeForm must not be used after its dialog is gone. A const CodeForm fixes only the
    // pointers; the widgets can still be clicked and typed into.
    explicit CodeForm(const SetPasscodeDialog& dialog)
        : none(labelled<QRadioButton>(dialog, QStringLiteral("No secret code"))),
          number(labelled<QRadioButton>(dialog, QStringLiteral("4 secret numbers"))),
          picture(labelled<QRadioButton>(dialog, QStringLiteral("3 secret pictures (for young children)"))),
          number_box(part<QWidget>(dialog, QStringLiteral("NumberBox"))),
          picture_box(part<QWidget>(dialog, QStringLiteral("PictureBox"))),
          code1(part<QLineEdit>(dialog, QStringLiteral("Code"))),
          code2(part<QLineEdit>(dialog, QStringLiteral("CodeAgain"))),
          chosen(part<QLabel>(dialog, QStringLiteral("ChosenPictures"))),
          start_again(labelled(dialog, QStringLiteral("Start again"))),
          save(part<QDialogButtonBox>(dialog, QString())->button(QDialogButtonBox::Save)),
          cancel(part<QDialogButtonBox>(dialog, QString())->button(QDialogButtonBox::Cancel))
    {
    }
    QRadioButton* none;
    QRadioButton* number;
    QRadioButton* picture;
    QWidget* number_box;
    QWidget* picture_box;
    QLineEdit* code1;
    QLineEdit* code2;
    QLabel* chosen;
    QPushButton* start_again;
    QPushButton* save;
    QPushButton* cancel;
};

}  // namespace

// --- pictures ---

TEST(PasscodePictures, EveryPictureIsItsSizeWithClearCorners)
{
    for (int i = 0; i < 9; ++i) {
        const QPixmap icon = picture_icon(i, 160);
        ASSERT_EQ(icon.size(), QSize(160, 160));
        // At 160 pixels these are the corner pixels at 0 and 158 in each direction. Clear corners
        // show that the picture is drawn on a transparent ground and not on a filled square.
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.99, 0.0}, {0.0, 0.99}, {0.99, 0.99}})
            EXPECT_EQ(alpha(icon, x, y), 0) << i;
        // On a 160-pixel picture this samples pixel (48, 88) for the moon and (80, 88) for the
        // others, so one loop can show that something was drawn in all nine.
        const double x = i == 5 ? 0.3 : 0.5;  // the moon's middle is its bite
        EXPECT_NE(alpha(icon, x, 0.55), 0) << i;
    }
}

TEST(PasscodePictures, ShapesAndOutlines)
{
    const QPixmap heart = picture_icon(0, 160);
    EXPECT_EQ(pixel(heart, 0.5, 0.6), hex(QColor("#E11D48")));
    // The 4.8-pixel outline runs through the dip at the top of the heart (0.5, 0.34).
    EXPECT_EQ(hex(heart.toImage().pixelColor(80, 54)), hex(QColor("#E11D48").darker(130)));

    const QPixmap star = picture_icon(1, 160);
    // At 160 pixels the tip lies at y = 19.2. The sample at 0.14 reads row 22, inside the star,
    // and the one at 0.08 reads row 12, above it. Together they pin the tip to a few rows.
    EXPECT_NE(alpha(star, 0.5, 0.14), 0);   // just inside the top tip at 0.12
    EXPECT_EQ(alpha(star, 0.5, 0.08), 0);
    // The inner corner lies at y = 115.2. Row 108 is just above it and filled, while row 124 is
    // below it, in the gap between the lower tips, and clear.
    EXPECT_NE(alpha(star, 0.5, 0.68), 0);   // above the inner corner at 0.72
    EXPECT_EQ(alpha(star, 0.5, 0.78), 0);   // between the two lower tips

    EXPECT_EQ(alpha(picture_icon(5, 160), 0.66, 0.4), 0);  // the moon's bite is empty
    EXPECT_EQ(pixel(picture_icon(5, 160), 0.3, 0.6), hex(QColor("#7C3AED")));

    const QPixmap flower = picture_icon(6, 160);
    EXPECT_EQ(pixel(flower, 0.5, 0.5), hex(QColor("#FDE047")));
    // 0.62 of 160 is pixel 99, on the ring between the yellow centre and the petals. The ring has
    // the darkened petal colour, so it can be told from both.
    EXPECT_EQ(pixel(flower, 0.5 + 0.12, 0.5), hex(QColor("#DB2777").darker(130)));  // centre's outline

    // One outline round the cloud: where the first puff's edge would run, inside the cloud, is fill.
    EXPECT_EQ(pixel(picture_icon(8, 160), 0.5, 0.54), hex(QColor("#64748B")));
}

TEST(PasscodePictures, PictureButtons)
{
    // The button is made without a parent, so the test owns it and the unique_ptr deletes it.
    const std::unique_ptr<QToolButton> big(detail::picture_button(4));
    EXPECT_EQ(big->size(), QSize(92, 92));
    // The icon is 20 pixels smaller than its button at either size: 92 gives 72, and 64 gives 44
    // below.
    EXPECT_EQ(big->iconSize(), QSize(72, 72));
    EXPECT_EQ(big->toolTip(), "Orange circle");
    EXPECT_EQ(big->cursor().shape(), Qt::PointingHandCursor);
    const std::unique_ptr<QToolButton> small(detail::picture_button(4, 64));
    EXPECT_EQ(small->size(), QSize(64, 64));
    EXPECT_EQ(small->iconSize(), QSize(44, 44));
}

// --- the child's pad ---

TEST_F(PasscodeUi, AChildWithoutACodeIsLetThroughWithoutThePad)
{
    EXPECT_TRUE(unlock(nullptr, db, ann, lockout));
    // Ann had no code at all for the first call. Setting one and clearing it checks that a removed
    // code counts the same as one that never existed.
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("1234"));
    passcode::clear(db, ann.id);
    EXPECT_TRUE(unlock(nullptr, db, ann, lockout));
    EXPECT_TRUE(answers.dialogs.empty());
}

TEST_F(PasscodeUi, NumberPadLooksRightAndTakesDigitsOneSlotAtATime)
{
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("2468"));
    ChildPasscodeDialog pad(nullptr, db, ann, lockout);
    EXPECT_EQ(pad.windowTitle(), "Ann's secret code");
    EXPECT_EQ(greeting(pad), "Hi Ann!\nTap your 4 secret numbers.");
    // Comparing with a list of four empty strings checks two things at once: that there are
    // exactly four slots and that none of them shows anything.
    EXPECT_EQ(slot_texts(pad), QStringList(4, QString()));
    EXPECT_TRUE(slots_of(pad)[0]->styleSheet().contains("#CFCBE3"));

    auto* grid = pad.findChild<QGridLayout*>();
    ASSERT_TRUE(grid);
    QStringList rows;
    for (int r = 0; r < 4; ++r) {
        QString row;
        for (int c = 0; c < 3; ++c) {
            // A cell without a key gives no item and is written as "_". The last row is therefore
            // "⌫0_": erase, zero and an empty corner. The cast below needs every widget in the
            // grid to be a QPushButton.
            QLayoutItem* item = grid->itemAtPosition(r, c);
            row += item ? static_cast<QPushButton*>(item->widget())->text() : QStringLiteral("_");
        }
        rows << row;
    }
    EXPECT_EQ(rows, (QStringList{"123", "456", "789", "⌫0_"}));

    pad.show();
    // The letter is dropped without using up a slot, so three key presses fill two slots.
    QTest::keyClicks(&pad, "2a4");
    EXPECT_EQ(filled(pad), 2);
    // Typed digits show as dots, so nobody looking on can read the code from the pad.
    EXPECT_EQ(slot_texts(pad), (QStringList{"●", "●", "", ""}));
    EXPECT_TRUE(slots_of(pad)[0]->styleSheet().contains("#5B21B6"));
    QTest::keyClick(&pad, Qt::Key_Backspace);
    EXPECT_EQ(filled(pad), 1);
    QTest::keyClick(&pad, Qt::Key_Backspace);
    QTest::keyClick(&pad, Qt::Key_Backspace);  // nothing left to erase
    EXPECT_EQ(filled(pad), 0);

    // Several digits in one key event (an input method) fill one slot each.
    QKeyEvent many(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("24681"));
    // The event is built by hand because keyClicks would send one event for each character. It
    // carries no key code, so the pad can take the digits only from the event's text.
    QApplication::sendEvent(&pad, &many);
    EXPECT_EQ(filled(pad), 4);  // the fifth is ignored
    EXPECT_TRUE(wait_until([&] { return pad.result() == QDialog::Accepted; }, "the pad accepted"));  // 2468 went in
}

TEST_F(PasscodeUi, TheCodeIsChecked150MillisecondsAfterTheLastSlot)
{
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("2468"));
    ChildPasscodeDialog pad(nullptr, db, ann, lockout);
    // The spy has to exist before any code goes in, since it counts only the signals sent after it
    // was made.
    QSignalSpy accepted(&pad, &QDialog::accepted);
    pad.show();

    // A wrong code empties the slots and says so, no sooner than 150 ms after
    // its last slot (a busy machine is only ever later); the next press clears
    // the message.
    QTest::keyClicks(&pad, "111");
    // The timer starts before the last digit is typed, so the time measured covers the pad's whole
    // delay. Started after the key press, it could miss the first part of the delay and read less
    // than 150 on a correct pad.
    QElapsedTimer since_last_slot;
    since_last_slot.start();
    QTest::keyClicks(&pad, "1");
    // Right after the fourth digit nothing may have happened yet: the check is put off, not run
    // inside the key press.
    EXPECT_EQ(message(pad), "");
    EXPECT_TRUE(wait_until([&] { return message(pad) == OOPS; }, "the pad's \"Oops\""));
    EXPECT_GE(since_last_slot.elapsed(), 150);
    EXPECT_EQ(filled(pad), 0);
    EXPECT_EQ(slot_texts(pad), QStringList(4, QString()));
    // This press does two jobs: it clears the message and it enters 2 as the first digit of the
    // next try, which the steps below build on.
    QTest::mouseClick(labelled(pad, "2"), Qt::LeftButton);
    EXPECT_EQ(message(pad), "");

    // Erasing within the 150 ms leaves the pad waiting, with no message.
    QTest::keyClicks(&pad, "468");
    // The slots held 2, 4, 6, 8, which is the right code, and the delay had begun. Taking back the
    // 8 must stop the check, or the pad would open on a code that is no longer complete.
    QTest::keyClick(&pad, Qt::Key_Backspace);
    ilvor::testing::let_delay_pass(150);
    EXPECT_EQ(filled(pad), 3);  // 2, 4, 6: the 8 below completes the code
    EXPECT_EQ(message(pad), "");
    EXPECT_EQ(accepted.count(), 0);

    // After any number of wrong codes the right one still opens the pad.
    QTest::mouseClick(labelled(pad, "8"), Qt::LeftButton);
    EXPECT_TRUE(wait_until([&] { return accepted.count() == 1; }, "the pad accepted"));
    EXPECT_EQ(message(pad), "");
}

TEST_F(PasscodeUi, PicturePadTakesPicturesInOrder)
{
    // A picture code is the list of picture numbers in the order they must be tapped: orange
    // circle, red heart, grey cloud.
    passcode::set_passcode(db, ann.id, "picture", std::vector<int>{4, 0, 8});
    ChildPasscodeDialog pad(nullptr, db, ann, lockout);
    QSignalSpy accepted(&pad, &QDialog::accepted);
    EXPECT_EQ(greeting(pad), "Hi Ann!\nTap your 3 secret pictures, in order.");
    ASSERT_EQ(slots_of(pad).size(), 3);
    ASSERT_EQ(pad.findChildren<QToolButton*>().size(), 9);
    QPushButton* undo = labelled(pad, "⌫  Undo");
    pad.show();

    QTest::keyClicks(&pad, "408");  // typed digits do nothing here
    EXPECT_EQ(filled(pad), 0);
    QTest::mouseClick(picture_key(pad, 0), Qt::LeftButton);
    QTest::mouseClick(picture_key(pad, 4), Qt::LeftButton);
    // A filled slot shows the tapped picture itself at 44 pixels, unlike the number pad, which
    // hides its digits behind dots.
    EXPECT_EQ(slots_of(pad)[0]->pixmap().toImage(), picture_icon(0, 44).toImage());
    EXPECT_TRUE(slots_of(pad)[0]->styleSheet().contains("#5B21B6"));
    EXPECT_TRUE(slots_of(pad)[2]->pixmap().isNull());
    // The Undo key and Backspace each take back one picture, so two slots go to none by two
    // different ways.
    QTest::mouseClick(undo, Qt::LeftButton);
    QTest::keyClick(&pad, Qt::Key_Backspace);
    EXPECT_EQ(filled(pad), 0);

    // The right pictures in another order are wrong.
    for (const int n : {0, 4, 8}) QTest::mouseClick(picture_key(pad, n), Qt::LeftButton);
    EXPECT_TRUE(wait_until([&] { return message(pad) == OOPS; }, "the pad's \"Oops\""));
    // The wrong try emptied the slots, so these three taps start from the first slot again.
    // Without that, they would have nowhere to go.
    for (const int n : {4, 0, 8}) QTest::mouseClick(picture_key(pad, n), Qt::LeftButton);
    EXPECT_TRUE(wait_until([&] { return accepted.count() == 1; }, "the pad accepted"));
}

// Mended: a screen reader read each filled slot as "●". The slots say how
// much of the code is in, and never what.
TEST_F(PasscodeUi, ThePadsTellAScreenReaderHowMuchOfTheCodeIsIn)
{
    // Each list holds the accessible name of the row first and then one name for each slot, so a
    // number pad has five entries and a picture pad four.
    const struct {
        const char* kind;
        QStringList none, two;  // the row's name, then each slot's
    } pads[] = {
        {"number",
         {"0 of 4 numbers typed", "Number 1: empty", "Number 2: empty", "Number 3: empty", "Number 4: empty"},
         {"2 of 4 numbers typed", "Number 1: typed", "Number 2: typed", "Number 3: empty", "Number 4: empty"}},
        {"picture",
         {"0 of 3 pictures tapped", "Picture 1: empty", "Picture 2: empty", "Picture 3: empty"},
         {"2 of 3 pictures tapped", "Picture 1: tapped", "Picture 2: tapped", "Picture 3: empty"}},
    };
    for (const auto& p : pads) {
        if (QLatin1String(p.kind) == QLatin1String("number")) passcode::set_passcode(db, ann.id, "number", QStringLiteral("2468"));
        else passcode::set_passcode(db, ann.id, "picture", std::vector<int>{4, 0, 8});
        ChildPasscodeDialog pad(nullptr, db, ann, lockout);
        pad.show();
        // Reads the names afresh on each call, so the same lambda shows the pad before typing,
        // after two entries and after both are erased.
        const auto heard = [&] {
            QStringList names{part<QWidget>(pad, QStringLiteral("PadSlots"))->accessibleName()};
            for (const QLabel* slot : slots_of(pad)) names << slot->accessibleName();
            return names;
        };
        EXPECT_EQ(heard(), p.none) << p.kind;
        // Any two keys will do, because the names tell only how many entries are in. Two entries
        // complete neither a code of 3 nor one of 4, so no check starts and empties the slots in
        // between.
        for (int i = 0; i < 2; ++i) QTest::mouseClick(keys_of(pad)[i], Qt::LeftButton);
        EXPECT_EQ(heard(), p.two) << p.kind;
        QTest::keyClick(&pad, Qt::Key_Backspace);
        QTest::keyClick(&pad, Qt::Key_Backspace);
        EXPECT_EQ(heard(), p.none) << p.kind;
    }
}

// The pads keep their full-size keys where the screen has room; on a netbook
// they give up height (the keys stay large enough to tap) so that every key
// is on the screen (tried in test_screen_fit.cpp).
TEST_F(PasscodeUi, PadsKeepTheirFullSizeKeysWhereTheScreenHasRoom)
{
    const QRect netbook(0, 0, 1024, 560);
    for (const QRect& area : {ilvor::testing::DESKTOP, netbook}) {
        // Lives for one turn of the loop and must come before the pads, which settle the size of
        // their keys when they are built.
        const ilvor::testing::OnScreen on(area);
        passcode::set_passcode(db, ann.id, "number", QStringLiteral("2040"));
        ChildPasscodeDialog numbers(nullptr, db, ann, lockout);
        // Ann's code changes kind while the first pad still exists. That pad keeps its digit keys,
        // as it chose its kind when it was built; its "0" is looked up after this line.
        passcode::set_passcode(db, ann.id, "picture", std::vector<int>{6, 7, 8});
        ChildPasscodeDialog pictures(nullptr, db, ann, lockout);
        const QSize zero = labelled(numbers, "0")->minimumSize();
        const QSize cloud = picture_key(pictures, 8)->minimumSize();
        if (area == ilvor::testing::DESKTOP) {
            EXPECT_EQ(zero, QSize(84, 70));
            EXPECT_EQ(cloud, QSize(92, 92));
        } else {
            // On the netbook the keys must be smaller than on the desktop but not too small to
            // tap: digits from 44 to 69 pixels high, pictures from 52 to 91 wide.
            EXPECT_LT(zero.height(), 70);
            EXPECT_GE(zero.height(), 44);
            EXPECT_LT(cloud.width(), 92);
            EXPECT_GE(cloud.width(), 52);
        }
    }
}

TEST_F(PasscodeUi, ACodeThatCannotBeCheckedKeepsThePadShutAndIsReported)
{
    // Written straight into the settings, because set_passcode would store a proper hash. The
    // "number" at the front can still be read, so the digit pad opens, but what follows cannot be
    // used to check a code.
    db.set_setting(QStringLiteral("child_passcode:") + QString::number(ann.id),
                   QStringLiteral("number:scrypt$not-hex$00"));
    ChildPasscodeDialog pad(nullptr, db, ann, lockout);
    QSignalSpy accepted(&pad, &QDialog::accepted);
    pad.show();
    QTest::keyClicks(&pad, "0000");
    EXPECT_TRUE(wait_until([&] { return message(pad) == OOPS; }, "the pad's \"Oops\""));
    // The child sees the same "Oops" as for a wrong code, while the fault itself goes to the error
    // report checked below.
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(answers.errors.size(), 1u);
}

TEST_F(PasscodeUi, ADatabaseThatCannotBeReadKeepsTheChildOut)
{
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("2468"));
    // This answer should stay unused. If unlock showed a dialog after all, the dialog would be
    // accepted and the child let through, and the checks below would fail.
    answers.next_dialog([](QDialog&) { return int(QDialog::Accepted); });
    db.close();
    // Starts as true, so that if unlock threw and never set it, the check for false below would
    // fail as well.
    bool through = true;
    EXPECT_NO_THROW(through = unlock(nullptr, db, ann, lockout));
    EXPECT_FALSE(through);
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_EQ(answers.errors.size(), 1u);  // the failure is reported, not lost
}

TEST_F(PasscodeUi, EscapeOrClosingThePadKeepsTheChildOut)
{
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("2468"));
    // The answer stands in for running the dialog, so it has to show the pad itself before the key
    // press and hand back the result the pad ended with.
    answers.next_dialog([](QDialog& pad) {
        pad.show();
        QTest::keyClick(&pad, Qt::Key_Escape);
        return pad.result();
    });
    EXPECT_FALSE(unlock(nullptr, db, ann, lockout));
    answers.next_dialog([](QDialog& pad) {
        pad.show();
        pad.close();
        return pad.result();
    });
    EXPECT_FALSE(unlock(nullptr, db, ann, lockout));
    // Both refusals must come from a pad that was really shown. Without this, an unlock that
    // failed before opening it would also pass.
    EXPECT_EQ(answers.dialogs.size(), 2u);
}

TEST_F(PasscodeUi, AGrownUpsPinLetsTheChildThrough)
{
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("2468"));
    const QString unlocked = places::APP_NAME +
                             " | Unlocked. A grown-up can see or change the secret code in Parent section → "
                             "Children → Secret code.";

    // No Parent PIN set up: through at once, without a gate or a message.
    {
        ChildPasscodeDialog pad(nullptr, db, ann, lockout);
        // The pad is not shown here. The click alone must accept it, with nothing to wait for.
        QTest::mouseClick(forgot(pad), Qt::LeftButton);
        EXPECT_EQ(pad.result(), QDialog::Accepted);
        EXPECT_TRUE(answers.dialogs.empty());
        EXPECT_TRUE(informations().isEmpty());
    }

    // A Parent PIN: a cancelled gate leaves the pad as it was; the right PIN opens it.
    settings::set(db, settings::PARENT_PIN_HASH, security::hash_secret(QStringLiteral("2580")));
    ChildPasscodeDialog pad(nullptr, db, ann, lockout);
    QSignalSpy accepted(&pad, &QDialog::accepted);
    pad.show();
    QTest::keyClicks(&pad, "24");
    QTest::mouseClick(forgot(pad), Qt::LeftButton);  // no answer queued: the gate is cancelled
    EXPECT_EQ(answers.dialogs, std::vector<QString>{QStringLiteral("Parent PIN")});
    EXPECT_EQ(accepted.count(), 0);
    // The two digits typed before the gate opened are still there, so the child can go on where
    // they stopped.
    EXPECT_EQ(filled(pad), 2);
    answers.next_dialog(type_parent_pin(QStringLiteral("2580")));
    QTest::mouseClick(forgot(pad), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(informations(), QStringList{unlocked});
    EXPECT_TRUE(answers.errors.empty());
    // The grown-up's way through opens the pad once and leaves the stored code alone, so the child
    // needs 2468 again next time.
    EXPECT_TRUE(passcode::check(db, ann.id, QStringLiteral("2468")));  // the code is unchanged
}

TEST_F(PasscodeUi, AGrownUpsGateThatFailsIsReportedAndStaysShut)
{
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("2468"));
    settings::set(db, settings::PARENT_PIN_HASH, security::hash_secret(QStringLiteral("2580")));
    ChildPasscodeDialog pad(nullptr, db, ann, lockout);

    // The PIN dialog itself fails.
    answers.next_dialog([](QDialog&) -> int { throw std::runtime_error("broken"); });
    QTest::mouseClick(forgot(pad), Qt::LeftButton);
    EXPECT_NE(pad.result(), QDialog::Accepted);
    // The report carries the exception's own text, and the exception does not escape from the
    // click.
    EXPECT_EQ(answers.errors, std::vector<QString>{QStringLiteral("broken")});

    // Whether a Parent PIN exists cannot be read: reported, and the PIN is asked for all the same.
    answers.errors.clear();
    db.close();
    QTest::mouseClick(forgot(pad), Qt::LeftButton);
    // The list still holds the gate that failed above, so two entries mean that this click opened
    // one more. No answer is queued for it, so it counts as cancelled.
    EXPECT_EQ(answers.dialogs, (std::vector<QString>(2, QStringLiteral("Parent PIN"))));
    EXPECT_EQ(answers.errors.size(), 1u);
    EXPECT_NE(pad.result(), QDialog::Accepted);
    EXPECT_TRUE(informations().isEmpty());
}

TEST_F(PasscodeUi, TheGrownUpsWayThroughIsTheParentPinGate)
{
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("2468"));
    // Both are shared with answer_gate by reference: the loop sets `typed` before each case, and
    // the gate's answer writes `gate_message` for the checks after it.
    QString typed;
    QString gate_message;
    // The pad is run by unlock; inside it, the grown-up button opens the Parent PIN gate.
    const auto answer_pad = [](QDialog& dialog) {
        auto& pad = dynamic_cast<ChildPasscodeDialog&>(dialog);
        QTest::mouseClick(forgot(pad), Qt::LeftButton);
        return pad.result();
    };
    const auto answer_gate = [&](QDialog& dialog) {
        auto& gate = dynamic_cast<pin_gate::PinDialog&>(dialog);
        auto* pin = part<QLineEdit>(gate, QStringLiteral("Pin"));
        EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
        pin->setText(typed);
        QTest::mouseClick(labelled(gate, QStringLiteral("Open")), Qt::LeftButton);
        // Read after the click and while the gate still exists. It stays empty when the PIN was
        // right and holds the refusal otherwise.
        gate_message = part<QLabel>(gate, QStringLiteral("Muted"))->text();
        return gate.result();
    };
    struct Case {
        QString stored;
        QString typed;
        bool through;
    };
    const QString hash = security::hash_secret(QStringLiteral("2580"));
    for (const Case& c : {Case{hash, "2580", true}, Case{hash, "0000", false},
                          Case{"scrypt$zz$00", "2580", false}}) {  // a damaged PIN hash fails closed
        // Clears the boxes of the case before, so that the count of informations below belongs to
        // this case alone.
        answers.messages.clear();
        gate_message.clear();
        db.set_setting(QStringLiteral("parent_pin_hash"), c.stored);
        typed = c.typed;
        // The order of these two matters. unlock opens the pad first and takes the first answer;
        // that answer presses the grown-up button, which opens the gate and takes the second.
        answers.next_dialog(answer_pad);
        answers.next_dialog(answer_gate);
        EXPECT_EQ(unlock(nullptr, db, ann, lockout), c.through) << c.typed.toStdString();
        EXPECT_EQ(informations().size(), c.through ? 1 : 0);
        // A damaged hash gives the same words as a wrong PIN, even though 2580 was typed, so the
        // grown-up sees one kind of refusal.
        EXPECT_EQ(gate_message, c.through ? QString() : QStringLiteral("That PIN is not right. Try again."));
    }
}

// --- the parent's dialog ---

TEST_F(PasscodeUi, SetDialogShowsTheStoredKindWithEmptyFields)
{
    {
        SetPasscodeDialog dialog(nullptr, db, ann);
        const CodeForm form(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Secret code for Ann");
        EXPECT_TRUE(form.none->isChecked());
        // The dialog is never shown in this test, so isVisible would be false for every widget.
        // isHidden tells whether the panel itself was hidden, which works without showing the
        // window.
        EXPECT_TRUE(form.number_box->isHidden());
        EXPECT_TRUE(form.picture_box->isHidden());
        QTest::mouseClick(form.save, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(passcode::kind(db, ann.id));
    }
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("1357"));
    {
        SetPasscodeDialog dialog(nullptr, db, ann);
        const CodeForm form(dialog);
        EXPECT_TRUE(form.number->isChecked());
        EXPECT_FALSE(form.number_box->isHidden());
        // Joining the two texts checks both boxes at once. The stored code is not filled in, so a
        // parent who picks this kind must type it anew.
        EXPECT_EQ(form.code1->text() + form.code2->text(), "");
        EXPECT_EQ(form.code1->echoMode(), QLineEdit::Password);
        QTest::mouseClick(form.save, Qt::LeftButton);
        EXPECT_EQ(warnings(), QStringList{places::APP_NAME + " | Type exactly 4 numbers."});
        QTest::mouseClick(form.cancel, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // Neither the refused save nor the cancel touched the code stored before.
        EXPECT_TRUE(passcode::check(db, ann.id, QStringLiteral("1357")));
    }
    passcode::set_passcode(db, ann.id, "picture", std::vector<int>{1, 2, 3});
    {
        SetPasscodeDialog dialog(nullptr, db, ann);
        const CodeForm form(dialog);
        EXPECT_TRUE(form.picture->isChecked());
        EXPECT_FALSE(form.picture_box->isHidden());
        EXPECT_TRUE(form.number_box->isHidden());
        EXPECT_EQ(form.chosen->text(), "No pictures chosen yet.");
    }
}

TEST_F(PasscodeUi, SetDialogKeepsOneHeightAndNamesItsCodeBoxes)
{
    SetPasscodeDialog dialog(nullptr, db, ann);
    const CodeForm form(dialog);
    dialog.show();
    std::vector<int> heights;
    // Ann has no code, so "none" is checked at the start. Beginning with the number choice makes
    // each step a real change of panel.
    for (QRadioButton* choice : {form.number, form.picture, form.none}) {
        choice->setChecked(true);
        // Lets the pending layout work finish, so the height read next is the settled one.
        QApplication::processEvents();
        heights.push_back(dialog.height());
    }
    EXPECT_EQ(heights, std::vector<int>(3, heights.front()));

    // Each code box keeps a visible name once its placeholder is typed over.
    QStringList names;
    // A label's buddy is the field it names. Going through the boxes on the outside gives the
    // names in box order, and a box without a label or with two would change the list.
    for (QLineEdit* box : {form.code1, form.code2})
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy() == box) names << label->text();
    EXPECT_EQ(names, QStringList({"Code", "Again"}));
}

TEST_F(PasscodeUi, SetDialogChecksTheNumberCode)
{
    struct Case {
        QString first, second, warning;
    };
    // The cases also fix the order of the checks. The length of the first code comes first, so
    // "123" with "1234" asks for 4 numbers although the two also differ. "1234" with "123" passes
    // that check and is then reported as different.
    const std::vector<Case> cases = {
        {"123", "123", "Type exactly 4 numbers."},
        {"123", "1234", "Type exactly 4 numbers."},
        {"1234", "5678", "The two codes are different. Type the same 4 numbers twice."},
        {"1234", "123", "The two codes are different. Type the same 4 numbers twice."},
    };
    for (const Case& c : cases) {
        answers.messages.clear();
        // A new dialog for each case, so digits typed for one cannot add to those of the next.
        SetPasscodeDialog dialog(nullptr, db, ann);
        const CodeForm form(dialog);
        form.number->setChecked(true);
        QTest::keyClicks(form.code1, c.first);
        QTest::keyClicks(form.code2, c.second);
        QTest::mouseClick(form.save, Qt::LeftButton);
        EXPECT_EQ(warnings(), QStringList{places::APP_NAME + " | " + c.warning}) << c.first.toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(passcode::kind(db, ann.id));
    }

    answers.messages.clear();
    SetPasscodeDialog dialog(nullptr, db, ann);
    const CodeForm form(dialog);
    form.number->setChecked(true);
    // Character by character: 9 goes in, "a" and the space are dropped, 8 and 7 go in, "-" is
    // dropped, 6 fills the fourth place and 5 is too many.
    QTest::keyClicks(form.code1, "9a 87-65");  // only four digits get in
    EXPECT_EQ(form.code1->text(), "9876");
    QTest::keyClicks(form.code2, "9876");
    QTest::mouseClick(form.save, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A saved number code brings up no message at all, unlike a picture code, which is confirmed
    // by naming its pictures.
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(passcode::check(db, ann.id, QStringLiteral("9876")));
    EXPECT_FALSE(passcode::check(db, ann.id, QStringLiteral("1234")));
}

TEST_F(PasscodeUi, SetDialogTakesThreePicturesAndNamesThem)
{
    SetPasscodeDialog dialog(nullptr, db, ann);
    const CodeForm form(dialog);
    form.picture->setChecked(true);
    auto tap = [&](int n) { QTest::mouseClick(picture_key(dialog, n), Qt::LeftButton); };
    auto save = [&] { QTest::mouseClick(form.save, Qt::LeftButton); };
    // One picture may be used more than once, so three taps on the same one make a full code.
    tap(6);
    tap(6);
    tap(6);
    tap(2);  // a fourth tap is ignored
    EXPECT_EQ(form.chosen->text(), "Pink flower, then Pink flower, then Pink flower");
    QTest::mouseClick(form.start_again, Qt::LeftButton);
    EXPECT_EQ(form.chosen->text(), "No pictures chosen yet.");
    tap(4);
    tap(0);
    save();
    EXPECT_EQ(warnings(), QStringList{places::APP_NAME + " | Tap 3 pictures."});
    EXPECT_FALSE(passcode::kind(db, ann.id));

    // The refused save kept the two pictures already chosen, so one more tap completes 4, 0, 8
    // without starting again.
    tap(8);
    save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(informations(),
              QStringList{places::APP_NAME + " | Ann's secret pictures: Orange circle, then Red heart, then Grey cloud."});
    EXPECT_TRUE(passcode::check(db, ann.id, std::vector<int>{4, 0, 8}));
}

TEST_F(PasscodeUi, AChildsNameInTheConfirmationIsNeverReadAsMarkup)
{
    const storage::Student tag = db.add_student(QStringLiteral("<b>Bo</b>"), 2);
    // The program's own message box, closed as soon as it is up.
    auto answering = interaction::set_interaction(nullptr);
    QString text;
    // Starts with a value the test does not expect, so a reader that never ran could not pass the
    // check at the end.
    Qt::TextFormat format = Qt::RichText;
    // Must be in place before Save is pressed. The message box holds up that click until it is
    // closed, so nothing after the click could read it or close it.
    const ilvor::testing::WhenShown reader(QStringLiteral("the confirmation"), ilvor::testing::of_kind<QMessageBox>(),
                                           [&](QWidget& shown) {
                                               auto& box = static_cast<QMessageBox&>(shown);
                                               text = box.text();
                                               format = box.textFormat();
                                               box.accept();
                                           });
    SetPasscodeDialog dialog(nullptr, db, tag);
    const CodeForm form(dialog);
    form.picture->setChecked(true);
    for (const int n : {1, 1, 2}) QTest::mouseClick(picture_key(dialog, n), Qt::LeftButton);
    QTest::mouseClick(form.save, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Puts the recording object back in charge, since the fixture's `answers` was set aside above
    // so that a real message box would appear.
    interaction::set_interaction(std::move(answering));
    EXPECT_EQ(text, "<b>Bo</b>'s secret pictures: Yellow star, then Yellow star, then Green triangle.");
    // As plain text the tags in the name are shown letter for letter. The wording alone would not
    // prove this, because text() returns the tags in either format.
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(PasscodeUi, SetDialogKeepsBothPanelsButSavesOnlyTheChosenOne)
{
    passcode::set_passcode(db, ann.id, "number", QStringLiteral("1357"));
    SetPasscodeDialog dialog(nullptr, db, ann);
    const CodeForm form(dialog);
    dialog.show();
    // Both panels get a complete, valid entry below, so the save at the end has two codes it could
    // wrongly store.
    QTest::keyClicks(form.code1, "2222");
    QTest::keyClicks(form.code2, "2222");
    form.picture->setChecked(true);
    EXPECT_TRUE(form.number_box->isHidden());
    EXPECT_GE(dialog.width(), 520);
    for (const int n : {1, 2, 3}) QTest::mouseClick(picture_key(dialog, n), Qt::LeftButton);
    // Going back and forth shows that a hidden panel keeps its contents: first the digits are read
    // back, then the three pictures.
    form.number->setChecked(true);
    EXPECT_EQ(form.code1->text(), "2222");
    form.picture->setChecked(true);
    EXPECT_EQ(form.chosen->text(), "Yellow star, then Green triangle, then Blue square");

    form.none->setChecked(true);
    QTest::mouseClick(form.save, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The stored 1357 is gone and neither 2222 nor the pictures took its place. Choosing "No
    // secret code" removes the code whatever the panels hold.
    EXPECT_FALSE(passcode::kind(db, ann.id));

    // With the code removed, the child's tests open without the pad.
    EXPECT_TRUE(unlock(nullptr, db, ann, lockout));
    EXPECT_TRUE(answers.dialogs.empty());
}

TEST_F(PasscodeUi, ADatabaseFailureOnSaveLeavesTheDialogOpen)
{
    SetPasscodeDialog dialog(nullptr, db, ann);
    const CodeForm form(dialog);
    form.number->setChecked(true);
    QTest::keyClicks(form.code1, "2222");
    QTest::keyClicks(form.code2, "2222");
    // Closed only after the dialog is built and filled in, so that the save is the step that meets
    // the failure.
    db.close();
    QTest::mouseClick(form.save, Qt::LeftButton);
    EXPECT_EQ(answers.errors.size(), 1u);
    // The dialog is not accepted, so the parent is not led to think that the code was saved.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

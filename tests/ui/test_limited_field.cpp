// Fields with a most number of characters: the limit is shown, typing and
// pasting stop at it visibly, and every field of the program with a limit
// (the wizard's child name, the child dialog's fields, the PINs, the number
// codes) is one of them.
#include "ui/controls/limited_field.h"

#include "core/base/unicode.h"
#include "core/storage/storage.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/parent_support.h"
#include "ui/parent/child_dialog.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/parent/setup_wizard.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/question_widgets/text_widgets.h"
#include "core/papers/paper.h"
#include "core/papers/paper_bounds.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::testing::part;

namespace {

QLabel* count_of(const QLineEdit* field)
{
    return field->findChild<QLabel*>(QStringLiteral("Limit"));
}

TEST(LimitedField, TypingStopsAtTheLimitAndTheCountSaysSo)
{
    QLineEdit field;
    limited_field::limit(&field, 5);
    field.show();
    QLabel* count = count_of(&field);
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->text(), QStringLiteral("0/5"));

    QTest::keyClicks(&field, QStringLiteral("abc"));
    EXPECT_EQ(count->text(), QStringLiteral("3/5"));
    EXPECT_FALSE(limited_field::is_full(&field));

    QTest::keyClicks(&field, QStringLiteral("defg"));
    EXPECT_EQ(field.text(), QStringLiteral("abcde"));
    EXPECT_TRUE(limited_field::is_full(&field));
    EXPECT_EQ(count->text(), QStringLiteral("full 5/5"));
    EXPECT_TRUE(field.accessibleDescription().startsWith(QStringLiteral("Full: up to 5 characters")));
    // The count sits inside the field, clear of the text.
    EXPECT_TRUE(field.rect().contains(count->geometry()));
    EXPECT_GE(field.textMargins().right(), count->width());

    // Shortened, the field takes typing again and the warning goes.
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_FALSE(limited_field::is_full(&field));
    EXPECT_EQ(count->text(), QStringLiteral("4/5"));
    QTest::keyClicks(&field, QStringLiteral("z"));
    EXPECT_EQ(field.text(), QStringLiteral("abcdz"));
    EXPECT_FALSE(limited_field::is_full(&field));
}

TEST(LimitedField, WhatIsPastedOrTypedInsideKeepsItsStartAndTheRestOfTheText)
{
    const QString flower = QString::fromUtf8("\xF0\x9F\x8C\xB8");  // two UTF-16 units, one character
    const struct Case {
        QString before;
        int cursor;
        QString pasted;
        QString after;
    } cases[] = {
        {"abc", 1, "XYZW", "aXYbc"},     // the start of the paste fits
        {"abcde", 2, "X", "abcde"},      // full: a letter typed in the middle is not taken
        {"ab", 2, flower + flower + flower + flower, "ab" + flower + flower + flower},
        {"abcd", 4, flower + "x", "abcd" + flower},  // a character is never cut in half
    };
    for (const Case& c : cases) {
        QLineEdit field;
        limited_field::limit(&field, 5);
        field.setText(c.before);
        field.setCursorPosition(c.cursor);
        field.insert(c.pasted);
        EXPECT_EQ(field.text(), c.after) << c.before.toStdString() << " + " << c.pasted.toStdString();
        EXPECT_TRUE(limited_field::is_full(&field)) << c.before.toStdString();
    }
}

TEST(LimitedField, AValidatorTheFieldHadStillApplies)
{
    QLineEdit field;
    field.setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &field));
    limited_field::limit(&field, 4);
    QTest::keyClicks(&field, QStringLiteral("12a345"));
    EXPECT_EQ(field.text(), QStringLiteral("1234"));
    EXPECT_TRUE(limited_field::is_full(&field));
}

// Every field of the program with a limit: typed one character past it, the
// field holds the limit and shows that it stopped.
TEST(LimitedField, EveryLimitedFieldOfTheProgramShowsAndStops)
{
    ilvor::testing::TempDataDir data;
    storage::Database db(data.file(QStringLiteral("ilvor.db")));
    const ilvor::testing::Answering answers;
    const storage::Student child = db.add_student(QStringLiteral("Mia"), 2);

    parent::SetupWizard wizard(db);
    parent::ChildDialog child_dialog(nullptr);
    pin_gate::PinLockout lockout;
    pin_gate::PinDialog gate(db, lockout);
    pin_gate::ResetPinDialog reset(db, nullptr, true);
    passcode_ui::SetPasscodeDialog code(nullptr, db, child);
    const struct Case {
        const QWidget& dialog;
        const char* field;
        int limit;
        QChar typed;
    } cases[] = {
        {wizard, "ChildName", 40, u'n'}, {wizard, "Pin", 8, u'1'},         {wizard, "PinAgain", 8, u'1'},
        {child_dialog, "ChildName", 40, u'n'}, {child_dialog, "School", 80, u's'}, {child_dialog, "ClassSection", 20, u'c'},
        {gate, "Pin", 8, u'2'},                {reset, "NewPin", 8, u'3'},         {reset, "ConfirmPin", 8, u'3'},
        {code, "Code", 4, u'4'},               {code, "CodeAgain", 4, u'4'},
    };
    for (const Case& c : cases) {
        auto* field = part<QLineEdit>(c.dialog, QString::fromLatin1(c.field));
        QTest::keyClicks(field, QString(c.limit + 1, c.typed));
        EXPECT_EQ(field->text(), QString(c.limit, c.typed)) << c.field;
        EXPECT_TRUE(limited_field::is_full(field)) << c.field;
        ASSERT_NE(count_of(field), nullptr) << c.field;
        EXPECT_EQ(count_of(field)->text(), "full " + QString::number(c.limit) + '/' + QString::number(c.limit)) << c.field;
    }
}

// Types text a character at a time as key presses carrying it: QTest's own
// typing takes ASCII only.
void type_text(QWidget* field, const QString& text)
{
    for (const char32_t point : text.toUcs4()) {
        const QString one = QString::fromUcs4(&point, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(field, &release);
    }
}

// A name carries no tower of marks, typed, pasted or stored (a restored
// backup's): each character keeps the marks it may carry and no more, and real
// writing is taken whole.
TEST(LimitedField, ANameCarriesNoTowerOfMarks)
{
    const QString marks = QString(unicode::MAX_CHARACTER_MARKS, QChar(0x0301));
    const QString tower = u'a' + QString(3999, QChar(0x0301));
    const QString cut = u'a' + marks;
    {
        parent::ChildDialog dialog(nullptr);
        auto* name = part<QLineEdit>(dialog, QStringLiteral("ChildName"));
        type_text(name, u'Z' + marks + QChar(0x0308) + QChar(0x0308) + QStringLiteral("oë"));
        EXPECT_EQ(dialog.name(), u'Z' + marks + QStringLiteral("oë"));
        name->insert(tower);
        EXPECT_EQ(dialog.name(), u'Z' + marks + QStringLiteral("oë") + cut);
        name->clear();
        type_text(name, QStringLiteral("Tiếng Việt ที่ བསྒྲུབས").normalized(QString::NormalizationForm_D));
        EXPECT_EQ(dialog.name(), QStringLiteral("Tiếng Việt ที่ བསྒྲུབས").normalized(QString::NormalizationForm_D));
    }
    storage::Student stored;
    stored.id = 1;
    stored.grade = 2;
    stored.name = u'M' + tower;
    parent::ChildDialog dialog(nullptr, &stored);
    EXPECT_EQ(dialog.name(), u'M' + cut);
}


// Every bound keeps whole letters, in every bounded field and in the
// written-answer box, typed (an emoji picker or an input method gives its
// letter at once) or pasted: at the bound, an accent stays on its letter or
// goes with it, and an emoji family or a flag is taken whole or not at all.
TEST(LimitedField, EveryBoundCutsAtAWholeLetter)
{
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xB3\xF0\x9F\x87\xB4");
    const struct Text {
        QString entered;
        int room;  // characters left before the bound
        QString kept;
    } texts[] = {
        {QStringLiteral("cafe\u0301"), 4, QStringLiteral("caf")},
        {QStringLiteral("cafe\u0301"), 5, QStringLiteral("cafe\u0301")},
        {QStringLiteral("Rene\u0301e"), 4, QStringLiteral("Ren")},
        {QStringLiteral("Rene\u0301e"), 5, QStringLiteral("Rene\u0301")},
        {family, 4, QString()},
        {family, 5, family},
        {flag, 1, QString()},
        {flag + flag, 3, flag},
    };
    const auto paste = [](QWidget* box, const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    };
    const auto type_at_once = [](QWidget* box, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
    };
    const paper::LoadedPaper fixture = paper::load_paper(ILVOR_FIXTURES_DIR "/all_types.json");

    ilvor::testing::TempDataDir data;
    storage::Database db(data.file(QStringLiteral("ilvor.db")));
    const ilvor::testing::Answering answers;
    parent::SetupWizard wizard(db);
    parent::ChildDialog child_dialog(nullptr);
    question_widgets::ShortAnswerWidget written(fixture.paper.question(QStringLiteral("short_answer")));
    question_widgets::FillBlankWidget blank(fixture.paper.question(QStringLiteral("fill_blank")));
    question_widgets::MultiBlankWidget blanks(fixture.paper.question(QStringLiteral("multi_blank")));
    auto* answer_box = written.findChild<QPlainTextEdit*>();
    ASSERT_NE(answer_box, nullptr);
    const struct Field {
        const char* what;
        QWidget* box;
        int limit;
    } fields[] = {
        {"the written answer", answer_box, int(paper::MAX_LONG_TEXT)},
        {"the wizard's child name", part<QLineEdit>(wizard, QStringLiteral("ChildName")), 40},
        {"a child's name", part<QLineEdit>(child_dialog, QStringLiteral("ChildName")), 40},
        {"a school", part<QLineEdit>(child_dialog, QStringLiteral("School")), 80},
        {"a class", part<QLineEdit>(child_dialog, QStringLiteral("ClassSection")), 20},
        {"a blank", blank.findChild<QLineEdit*>(), 80},
        {"one of many blanks", blanks.findChild<QLineEdit*>(), 60},
    };
    const auto text_of = [](QWidget* box) {
        auto* line = qobject_cast<QLineEdit*>(box);
        return line ? line->text() : static_cast<QPlainTextEdit*>(box)->toPlainText();
    };
    const auto set_text = [](QWidget* box, const QString& text) {
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->setText(text);
        else
            static_cast<QPlainTextEdit*>(box)->setPlainText(text);
    };
    for (const Field& field : fields) {
        ASSERT_NE(field.box, nullptr) << field.what;
        for (const auto& [how, enter] : {std::pair<const char*, std::function<void(QWidget*, const QString&)>>{"pasted", paste},
                                         {"typed", type_at_once}}) {
            for (const Text& t : texts) {
                SCOPED_TRACE(std::string(field.what) + ", " + how + ": " + t.entered.toStdString() + " with room for " +
                             std::to_string(t.room));
                const QString filled(field.limit - t.room, u'x');
                set_text(field.box, filled);
                if (auto* line = qobject_cast<QLineEdit*>(field.box)) line->end(false);
                else static_cast<QPlainTextEdit*>(field.box)->moveCursor(QTextCursor::End);
                enter(field.box, t.entered);
                EXPECT_EQ(text_of(field.box), filled + t.kept);
            }
        }
    }
}

}  // namespace

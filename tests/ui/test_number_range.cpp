// Number boxes with limits: each shows what it takes, and a key refused because
// the number would go past the limits is told beside the box, with real key
// events, in the marking dialog, the test-making dialogs and a child's answer
// boxes.
#include "ui/controls/number_range.h"

#include "core/base/format.h"
#include "core/storage/storage.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/on_screen.h"
#include "support/ui/results_family.h"
#include "support/ui/themed_app.h"
#include "ui/pages/make_test_dialog.h"
#include "ui/parent/child_dialog.h"
#include "ui/parent/marking_dialog.h"
#include "ui/parent/question_bank_dialog.h"
#include "ui/parent/settings_view.h"
#include "ui/question_widgets/clock_widget.h"
#include "ui/question_widgets/number_box.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

#include <functional>
#include <memory>

using namespace ilvor;

namespace {

// Types `text` over the whole number of `box`, as a user does after Tab.
void type_over(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

QString note_text(const QWidget* box)
{
    const QLabel* note = number_range::note_of(box);
    return note && note->isVisible() ? note->text() : QString();
}

// A child's submitted test with written answers waiting for their marks.
struct MarkedTest {
    ilvor::testing::ResultsFamily family;
    const paper::LoadedPaper paper = family.add_paper(ilvor::testing::written_paper());
    const storage::Student ann = family.db->add_student(QStringLiteral("Ann"), 3);
    const qint64 attempt = family.take(ann.id, paper, ilvor::testing::written_answers());
    const ilvor::testing::Answering answers;

    std::unique_ptr<parent::AttemptDetailDialog> new_dialog() const
    {
        return std::make_unique<parent::AttemptDetailDialog>(*family.db, *family.db->get_attempt(attempt), ann);
    }
};

// The example: a mark past the question's marks, typed in the marking dialog.
TEST(NumberRange, AMarkPastTheMostIsToldBesideItsBox)
{
    const MarkedTest marked;
    const auto opened = marked.new_dialog();
    parent::AttemptDetailDialog& dialog = *opened;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QDoubleSpinBox* box = ilvor::testing::mark_box(dialog, 1);
    ASSERT_NE(box, nullptr);
    const QString most = format::mark(box->maximum());
    EXPECT_EQ(box->toolTip(), QStringLiteral("From 0 to ") + most);
    EXPECT_EQ(note_text(box), QString());

    type_over(box, QStringLiteral("99"));
    EXPECT_LE(box->value(), box->maximum());
    EXPECT_EQ(note_text(box), most + QStringLiteral(" is the most"));
    const QLabel* note = number_range::note_of(box);
    EXPECT_TRUE(dialog.rect().contains(QRect(note->mapTo(&dialog, QPoint()), note->size())));
    EXPECT_TRUE(box->accessibleDescription().startsWith(most + QStringLiteral(" is the most")));

    // Edited again, the note goes and the description is the limits again.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(note_text(box), QString());
    EXPECT_EQ(box->accessibleDescription(), QStringLiteral("From 0 to ") + most);

    // A pending answer's box takes "pending" at its minimum, and numbers from 0.
    QDoubleSpinBox* pending = nullptr;
    for (int number = 1; number <= 5 && !pending; ++number)
        if (QDoubleSpinBox* b = ilvor::testing::mark_box(dialog, number); b && !b->specialValueText().isEmpty()) pending = b;
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->toolTip(), QStringLiteral("From 0 to ") + format::mark(pending->maximum()) + QStringLiteral(", or pending"));
    type_over(pending, QStringLiteral("-1"));
    EXPECT_EQ(note_text(pending), QStringLiteral("0 is the least"));
}

// The child's test-making dialog: past the most, below the least (put back
// when the focus leaves), and a letter.
TEST(NumberRange, TheQuestionCountTellsEveryNumberItRefuses)
{
    const MarkedTest marked;  // a paper of the child's grade to make tests from
    pages::MakeTestDialog dialog(nullptr, *marked.family.db, marked.ann);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* count = ilvor::testing::part<QSpinBox>(dialog, "QuestionCount");
    // The most is the number of questions there are to make the test from.
    ASSERT_GT(count->maximum(), 1);
    const QString most = QString::number(count->maximum());
    EXPECT_EQ(count->toolTip(), QStringLiteral("From 1 to ") + most);

    const struct Case {
        QString typed;
        QString kept;
        QString note;
    } cases[] = {
        {most + "0", most, most + " is the most"},
        {"1x", "1", "Only numbers from 1 to " + most},
        {"1", "1", ""},
    };
    for (const Case& c : cases) {
        type_over(count, c.typed);
        EXPECT_EQ(count->text(), c.kept) << c.typed.toStdString();
        EXPECT_EQ(note_text(count), c.note) << c.typed.toStdString();
    }

    // 0 is held as typed until the focus leaves, then the box puts 1 back: said.
    type_over(count, QStringLiteral("0"));
    QTest::keyClick(count, Qt::Key_Tab);
    EXPECT_EQ(count->value(), 1);
    EXPECT_EQ(note_text(count), QStringLiteral("1 is the least: not taken"));
}

// A child's answer boxes are bounded by digits: the key past them is told.
TEST(NumberRange, AnAnswerBoxTellsTheDigitItRefuses)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QLineEdit* number = question_widgets::detail::number_box();
    layout->addWidget(number);
    question_widgets::ClockWidget clock(paper::Question{.id = "q1", .number = 1, .type = "clock", .marks = 1, .prompt = "?"});
    layout->addWidget(&clock);
    window.show();
    QApplication::setActiveWindow(&window);
    QLineEdit* hours = ilvor::testing::named<QLineEdit>(clock, QStringLiteral("Hours"));
    ASSERT_NE(hours, nullptr);

    const struct Case {
        QLineEdit* box;
        QString typed;
        QString kept;
        QString note;
    } cases[] = {
        {number, "12345678", "1234567", "A number: up to 7 digits, and 3 after the point"},
        {number, "1.5a", "1.5", "A number: up to 7 digits, and 3 after the point"},
        {hours, "123", "12", "Up to 2 digits"},
        {hours, "7", "7", ""},
    };
    for (const Case& c : cases) {
        c.box->clear();
        c.box->setFocus();
        QTest::keyClicks(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.kept) << c.typed.toStdString();
        EXPECT_EQ(note_text(c.box), c.note) << c.typed.toStdString();
        EXPECT_EQ(c.box->toolTip(), c.note.isEmpty() ? QStringLiteral("Up to 2 digits") : c.note);
    }
}

// Every number box of a dialog shows its limits and tells a number past them.
TEST(NumberRange, EveryNumberBoxOfTheDialogsShowsAndTellsItsLimits)
{
    const MarkedTest marked;
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> dialogs[] = {
        {"marking", [&] { return marked.new_dialog(); }},
        {"make a test", [&] { return std::make_unique<pages::MakeTestDialog>(nullptr, *marked.family.db, marked.ann); }},
        {"make a test for children", [&] { return std::make_unique<parent::MakeTestForChildren>(nullptr, *marked.family.db); }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        const auto boxes = dialog->findChildren<QAbstractSpinBox*>();
        EXPECT_FALSE(boxes.isEmpty()) << name;
        for (QAbstractSpinBox* box : boxes) {
            if (!box->isVisible()) continue;
            EXPECT_TRUE(box->toolTip().startsWith(QStringLiteral("From "))) << name << ": " << box->toolTip().toStdString();
            type_over(box, QStringLiteral("99999"));
            EXPECT_TRUE(note_text(box).endsWith(QStringLiteral(" is the most"))) << name << ": " << box->text().toStdString();
        }
    }
}

// What `note` covers in its window besides its own box: other controls (by
// object name or class), the words of labels and of a table's cells and
// header (by their text).
QStringList covered_by(const QLabel* note, const QWidget* box)
{
    QStringList covered;
    QWidget* window = note->parentWidget();
    const QRect place(note->pos(), note->size());
    const auto in_window = [&](const QWidget* widget, const QRect& rect) {
        return rect.translated(widget->mapTo(window, QPoint()));
    };
    for (QWidget* other : window->findChildren<QWidget*>()) {
        if (!other->isVisible() || other == note || other == box || box->isAncestorOf(other)) continue;
        const QRect seen = other->visibleRegion().boundingRect();
        if (auto* table = qobject_cast<QTableWidget*>(other)) {
            // Each cell's words, where they stand in the cell.
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column) {
                    const QTableWidgetItem* item = table->item(row, column);
                    if (!item || item->text().isEmpty()) continue;
                    const QRect cell = table->visualItemRect(item);
                    const QRect words = table->fontMetrics()
                                            .boundingRect(cell.adjusted(4, 0, -4, 0), item->textAlignment() | Qt::TextWordWrap,
                                                          item->text())
                                            .intersected(cell)
                                            .intersected(table->viewport()->rect());
                    if (!words.isEmpty() && in_window(table->viewport(), words).intersects(place))
                        covered << QStringLiteral("cell: ") + item->text();
                }
            continue;
        }
        if (other->isAncestorOf(box)) continue;
        if (auto* header = qobject_cast<QHeaderView*>(other)) {
            if (in_window(header, seen).intersects(place)) covered << QStringLiteral("header");
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(other); label && !label->text().isEmpty()) {
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect words = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text()).intersected(seen);
            if (!words.isEmpty() && in_window(label, words).intersects(place)) covered << QStringLiteral("label: ") + label->text();
            continue;
        }
        if (other->focusPolicy() == Qt::NoFocus) continue;
        // A tick box is its box and its words; any other control all of it.
        QRect taken = seen;
        if (qobject_cast<QCheckBox*>(other)) taken &= QRect(QPoint(), other->sizeHint());
        if (!taken.isEmpty() && in_window(other, taken).intersects(place))
            covered << (other->objectName().isEmpty() ? QString::fromLatin1(other->metaObject()->className()) : other->objectName());
    }
    return covered;
}

}  // namespace

// A note covers no other control: not the field under its box on a netbook's
// screen, nor in a narrow column of boxes where the room beside is taken.
TEST(NumberRange, ANoteCoversNoOtherControl)
{
    const MarkedTest marked;
    const ilvor::testing::OnScreen netbook(ilvor::testing::SMALL_SCREENS[0].area);
    const ilvor::testing::ThemedApp themed;  // measured in the program's look
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> dialogs[] = {
        {"marking", [&] { return marked.new_dialog(); }},
        {"make a test", [&] { return std::make_unique<pages::MakeTestDialog>(nullptr, *marked.family.db, marked.ann); }},
        {"make a test for children", [&] { return std::make_unique<parent::MakeTestForChildren>(nullptr, *marked.family.db); }},
        {"child details, the birthday", [&] {
             storage::Student child = marked.ann;
             child.birthday = QStringLiteral("2020-01-16");  // its box is on
             return std::make_unique<parent::ChildDialog>(nullptr, &child);
         }},
        {"settings, the daily goal", [&] {
             auto tab = std::make_unique<QWidget>();
             new parent::SettingsView(marked.family.db, *tab, tab.get());
             tab->resize(ilvor::testing::SMALL_SCREENS[0].area.size() - QSize(40, 160));
             return tab;
         }},
        {"a column of boxes", [] {
             auto column = std::make_unique<QWidget>();
             auto* layout = new QVBoxLayout(column.get());
             layout->addWidget(new QLabel(QStringLiteral("Counts")));
             for (int i = 0; i < 3; ++i) {
                 auto* box = new QSpinBox;
                 box->setRange(0, 10);
                 number_range::limit(box);
                 layout->addWidget(box);
             }
             column->resize(220, 200);
             return column;
         }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        for (QAbstractSpinBox* box : dialog->findChildren<QAbstractSpinBox*>()) {
            if (!box->isVisible()) continue;
            type_over(box, QStringLiteral("99999"));
            const QLabel* note = number_range::note_of(box);
            ASSERT_NE(note, nullptr) << name;
            EXPECT_EQ(covered_by(note, box), QStringList()) << name << ": " << note->text().toStdString();
            EXPECT_TRUE(dialog->rect().contains(QRect(note->pos(), note->size()))) << name;
        }
    }
}

// A note showing when its box goes away goes with it: it is the window's
// child, and would stay over whatever the window shows next.
TEST(NumberRange, ANoteGoesWithItsBox)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QSpinBox;
    box->setRange(0, 10);
    layout->addWidget(box);
    number_range::limit(box);
    window.show();
    type_over(box, QStringLiteral("12"));
    QPointer<QLabel> note = number_range::note_of(box);
    ASSERT_TRUE(note);
    ASSERT_TRUE(note->isVisible());
    delete box;
    EXPECT_FALSE(note);
}

// The result detail and marking dialog: its rows, saving marks (only what was
// changed, queued answers always), the certificate rule, deleting, the report,
// and a failed write that keeps the dialog open.
#include "ui/parent/blocks.h"
#include "ui/parent/marking_dialog.h"
#include "ui/base/screen_fit.h"
#include "ui/controls/wrapped_text.h"

#include "core/base/places.h"
#include "printing/layouts.h"
#include "support/ui/answering.h"
#include "support/ui/buttons.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/fresh_text.h"
#include "support/ui/keyboard_back.h"
#include "support/ui/parent_tab_fixture.h"
#include "support/ui/results_family.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include "support/qt_printers.h"
#include "support/ui/wait_until.h"

using namespace ilvor;
using namespace ilvor::parent;
using ilvor::testing::labelled;
using ilvor::testing::mark_box;
using ilvor::testing::named;
using ilvor::testing::part;
using ilvor::testing::turn_wheel;
using ilvor::testing::written_answers;
using ilvor::testing::written_paper;
using json::Json;

namespace {

using ilvor::testing::find_button;

const QString NO_CERTIFICATE = QStringLiteral("A certificate is given for 80% or more, once every answer is marked.");

// The header line: the child, the score, the date and what waits to be marked.
QLabel* summary(const QWidget& dialog)
{
    return part<QLabel>(dialog, QStringLiteral("Section"));
}

QTableWidget* answer_table(const QWidget& dialog)
{
    return named<QTableWidget>(dialog, QStringLiteral("Answers and marks"));
}

QPushButton* certificate_button(const QWidget& dialog)
{
    return labelled(dialog, QStringLiteral("\U0001F3C6  Certificate"));
}

// The style under a table, noting each cell's text as it is handed over to be
// drawn, with the font and the width the style lays that text out in (the
// cell's text room less the style's margin either side).
class DrawnCells : public QProxyStyle {
public:
    struct Cell {
        QString text;  // the text the style was handed to draw
        QRect rect;
        QFont font;
        int width;     // the width of the lines of its text
    };
    mutable std::vector<Cell> cells;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option); item && element == CE_ItemViewItem) {
            const int margin = pixelMetric(PM_FocusFrameHMargin, nullptr, widget) + 1;
            cells.push_back({item->text, item->rect, item->font,
                             subElementRect(SE_ItemViewItemText, item, widget).width() - 2 * margin});
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

class MarkingDialog : public ::testing::Test {
protected:
    MarkingDialog()
    {
        paper = family.add_paper(written_paper());
        ann = family.db->add_student("Ann", 3);
        attempt = family.take(ann.id, paper, written_answers());
    }

    std::unique_ptr<AttemptDetailDialog> open()
    {
        return std::make_unique<AttemptDetailDialog>(*family.db, *family.db->get_attempt(attempt), ann);
    }
    static void click(QWidget& dialog, const QString& text)
    {
        QPushButton* button = find_button(dialog, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Ann's test again, its question 2 long enough to take lines.
    void take_long_question()
    {
        Json document = written_paper(QStringLiteral("long"));
        document["sections"][0]["questions"][1]["prompt"] = "Look at the number line drawn below and count how many "
                                                            "steps there are from the first mark to the last mark";
        attempt = family.take(ann.id, family.add_paper(document), written_answers());
    }
    storage::StoredAnswer stored(const QString& qid) const { return family.db->get_responses(attempt).at(qid); }

    ilvor::testing::ResultsFamily family;
    ilvor::testing::Answering answers;
    paper::LoadedPaper paper;
    storage::Student ann;
    qint64 attempt = 0;
};

TEST_F(MarkingDialog, ShowsEveryQuestionWithPendingRowsInYellow)
{
    family.sql("DELETE FROM responses WHERE attempt_id = ? AND question_id = 'q5'", attempt);
    const auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ann - Written work"));
    EXPECT_EQ(summary(*dialog)->text(),
              QStringLiteral("Ann scored 2 / 6 on 02 Mar 2026  \u00B7  2 written answers to mark"));

    QTableWidget* table = answer_table(*dialog);
    ASSERT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Q1. Which one?"));
    EXPECT_EQ(table->item(0, 1)->text(), layouts::describe_response(paper.paper.questions()[0], Json::array({"b"})));
    EXPECT_EQ(table->item(0, 2)->text(), layouts::describe_answer(paper.paper.questions()[0], paper.key.at("q1")));
    EXPECT_EQ(table->item(2, 1)->text(), QStringLiteral("Because our body needs it."));
    EXPECT_EQ(table->item(2, 4)->text(), QStringLiteral("2"));
    EXPECT_EQ(table->item(4, 1)->text(), QStringLiteral("(not answered)"));  // nothing stored for q5

    QDoubleSpinBox* written = mark_box(*dialog, 3);
    EXPECT_EQ(written->text(), QStringLiteral("pending"));
    EXPECT_EQ(written->minimum(), -0.5);
    EXPECT_EQ(written->maximum(), 2.0);
    EXPECT_EQ(table->item(2, 0)->background().color(), QColor("#FEF3C7"));
    EXPECT_EQ(table->item(0, 0)->background().style(), Qt::NoBrush);
    QDoubleSpinBox* number = mark_box(*dialog, 2);
    EXPECT_EQ(number->value(), 1.0);
    EXPECT_EQ(number->minimum(), 0.0);
    EXPECT_EQ(number->decimals(), 1);
    EXPECT_EQ(number->singleStep(), 0.5);
    EXPECT_EQ(mark_box(*dialog, 5)->value(), 0.0);

    EXPECT_FALSE(certificate_button(*dialog)->isEnabled());
    EXPECT_EQ(certificate_button(*dialog)->toolTip(), NO_CERTIFICATE);
    EXPECT_EQ(certificate_button(*dialog)->text(), QStringLiteral("\U0001F3C6  Certificate"));
}

TEST_F(MarkingDialog, SavingStoresQueuedAndChangedMarksOnly)
{
    family.sql("DELETE FROM responses WHERE attempt_id = ? AND question_id = 'q5'", attempt);
    const auto dialog = open();
    mark_box(*dialog, 3)->setValue(0);    // a written answer given 0
    mark_box(*dialog, 2)->setValue(0.5);  // an automatic mark changed
    mark_box(*dialog, 5)->setValue(1);    // nothing stored: never written
    click(*dialog, QStringLiteral("Save marks"));

    EXPECT_EQ(answers.last().title, places::APP_NAME);
    EXPECT_EQ(answers.last().text, QStringLiteral("Marks saved.\n\n1 written answer still to mark."));
    EXPECT_EQ(stored("q3").score, 0.0);
    EXPECT_EQ(stored("q3").status, storage::PARENT_OVERRIDE);
    EXPECT_EQ(stored("q2").score, 0.5);
    EXPECT_EQ(stored("q2").status, storage::PARENT_OVERRIDE);
    EXPECT_EQ(stored("q1").status, grading::AUTO);    // untouched
    EXPECT_EQ(stored("q4").status, grading::QUEUED);  // left at "pending"
    EXPECT_FALSE(family.db->get_responses(attempt).count("q5"));
    EXPECT_EQ(family.db->get_attempt(attempt)->score, 1.5);

    // The dialog was filled again from what is stored and stays open.
    EXPECT_EQ(mark_box(*dialog, 3)->text(), QStringLiteral("0"));
    EXPECT_EQ(answer_table(*dialog)->item(2, 0)->background().style(), Qt::NoBrush);
    EXPECT_EQ(mark_box(*dialog, 5)->value(), 0.0);
    EXPECT_EQ(summary(*dialog)->text(),
              QStringLiteral("Ann scored 1.5 / 6 on 02 Mar 2026  \u00B7  1 written answer to mark"));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // Only this fill's boxes show; the replaced ones wait for deletion, hidden.
    int showing = 0;
    for (auto* spin : dialog->findChildren<QDoubleSpinBox*>()) showing += spin->isVisibleTo(dialog.get());
    EXPECT_EQ(showing, 5);
    EXPECT_TRUE(answers.errors.empty());
}

// Mended: after Save marks a wrapped question ran two of its words together
// ("numberline"): its lines were handed to the style joined by line feeds,
// which the style's text layout does not break at. The cells' lines are now
// drawn from their kept layout and the style is handed no text to lay out:
// the question's lines at its cell's width hold every word, each on its own.
TEST_F(MarkingDialog, AWrappedQuestionShowsEveryWordOnItsOwnBeforeAndAfterSaving)
{
    take_long_question();
    DrawnCells style;  // outlives the table drawn in it
    const auto dialog = open();
    QTableWidget* table = answer_table(*dialog);
    table->setStyle(&style);
    dialog->show();
    // Every width a column's lines may end at: a line that fills its cell is
    // where two lines run together.
    const auto check_shown = [&](const char* when) {
        for (int width = 700; width <= 1000; width += 3) {
            SCOPED_TRACE(std::string(when) + " at " + std::to_string(width));
            dialog->resize(width, 560);
            QApplication::processEvents();
            style.cells.clear();
            table->viewport()->grab();
            const QString prompt = table->item(1, 0)->text();
            const QRect place = table->visualItemRect(table->item(1, 0));
            bool drawn = false;
            for (const auto& cell : style.cells) {
                if (cell.rect != place) continue;
                drawn = true;
                EXPECT_EQ(cell.text, QString());
                const QStringList lines = wrapped_text::broken(prompt, cell.font, cell.width).split(u'\n');
                EXPECT_GT(lines.size(), 1);
                ASSERT_EQ(lines.join(u' '), prompt) << lines.join(u'|').toStdString();
                // The row is as tall as those lines.
                EXPECT_GE(place.height(), int(lines.size()) * QFontMetrics(cell.font).lineSpacing());
            }
            ASSERT_TRUE(drawn);
        }
    };
    check_shown("at first");
    click(*dialog, QStringLiteral("Save marks"));
    check_shown("after saving");
}

// A written answer of a hundred emoji and more is shaped away from the
// window's thread (shaping it there took a tenth of a second each time): once
// it has come, its row is as tall as its lines and the lines are drawn, from
// the first to the last.
TEST_F(MarkingDialog, AnAnswerOfManyEmojiShowsWholeOnceItHasCome)
{
    const QString four = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    grading::Responses responses = written_answers();
    responses["q3"] = ilvor::testing::fresh_text(four.repeated(100)).toStdString();
    attempt = family.take(ann.id, paper, responses);
    const auto dialog = open();
    dialog->resize(1000, 700);
    dialog->show();
    QTableWidget* table = answer_table(*dialog);
    const int row = 2;
    const int line = table->fontMetrics().lineSpacing();
    const auto needed = [&] { return static_cast<QAbstractItemView*>(table)->sizeHintForRow(row); };
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return needed() > 4 * line && table->rowHeight(row) >= needed(); },
                                           "the row grown to its wrapped text"))
        << table->rowHeight(row) << " of " << needed();
    table->scrollTo(table->model()->index(row, 1), QAbstractItemView::PositionAtTop);
    QRect cell;
    // Pixels unlike the cell's ground in a band of the cell's height.
    const auto drawn = [&](const QImage& image, int top, int bottom) {
        const QColor ground = image.pixelColor(cell.right() - 2, cell.top() + 2);
        int count = 0;
        for (int y = std::max(top, cell.top()); y <= std::min(bottom, cell.bottom()); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += std::abs(pixel.red() - ground.red()) + std::abs(pixel.green() - ground.green())
                             + std::abs(pixel.blue() - ground.blue()) > 120;
            }
        return count;
    };
    QImage painted;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        table->scrollTo(table->model()->index(row, 1), QAbstractItemView::PositionAtTop);
        cell = table->visualRect(table->model()->index(row, 1));
        painted = table->viewport()->grab().toImage();
        return cell.bottom() < painted.height() && drawn(painted, cell.bottom() - 2 * line, cell.bottom()) > 20;
    }, ilvor::testing::WhenShown::BOUND_MS)) << "the last line";
    EXPECT_GT(drawn(painted, cell.top(), cell.top() + 2 * line), 20) << "the first line";
}

// Mended: the mark boxes stretched to the height of their rows.
TEST_F(MarkingDialog, AMarkBoxKeepsItsOwnHeightAtTheTopOfATallRow)
{
    take_long_question();
    const auto dialog = open();
    dialog->resize(800, 560);
    dialog->show();
    QTableWidget* table = answer_table(*dialog);
    // The question's lines are laid out as the row is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->rowHeight(1) > 2 * mark_box(*dialog, 2)->height(); }, 20000))
        << "the long question's row never grew";
    for (const int number : {1, 2}) {
        SCOPED_TRACE(number);
        QDoubleSpinBox* box = mark_box(*dialog, number);
        const QRect cell = table->visualRect(table->model()->index(number - 1, 3));
        const QRect place(box->mapTo(table->viewport(), QPoint(0, 0)), box->size());
        EXPECT_EQ(box->height(), box->sizeHint().height());
        EXPECT_TRUE(cell.contains(place));
        EXPECT_LE(place.top() - cell.top(), 4);
    }
}

// Tab and Shift+Tab through the mark boxes of a table taller than its view:
// the row of the box with the focus is the current one and in view.
TEST_F(MarkingDialog, TabToAMarkBoxMakesItsRowCurrentAndScrollsItIntoView)
{
    take_long_question();
    const auto dialog = open();
    dialog->resize(640, 300);
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 20000)) << "the dialog never took the keyboard";
    QTableWidget* table = answer_table(*dialog);
    ASSERT_GT(table->verticalScrollBar()->maximum(), 0);  // not every row fits
    mark_box(*dialog, 1)->setFocus(Qt::TabFocusReason);
    const auto expect_on = [&](int number) {
        QDoubleSpinBox* box = mark_box(*dialog, number);
        ASSERT_TRUE(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(table->currentRow(), number - 1);
        const QRect place(box->mapTo(table->viewport(), QPoint(0, 0)), box->size());
        EXPECT_TRUE(table->viewport()->rect().contains(place)) << place.top() << " in " << table->viewport()->height();
    };
    for (int number = 2; number <= 5; ++number) {
        SCOPED_TRACE(number);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        expect_on(number);
    }
    for (int number = 4; number >= 1; --number) {
        SCOPED_TRACE(number);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        expect_on(number);
    }
}

TEST_F(MarkingDialog, SavingUntouchedStoresNothingAndStillSaysSaved)
{
    const auto before = family.db->get_responses(attempt);
    const auto dialog = open();
    click(*dialog, QStringLiteral("Save marks"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Marks saved.\n\n2 written answers still to mark."));
    EXPECT_EQ(family.db->get_responses(attempt), before);

    // Enter in a mark box saves too, rather than pressing the first button.
    dialog->show();
    mark_box(*dialog, 3)->setValue(2);
    mark_box(*dialog, 4)->setValue(1);
    QTest::keyClick(mark_box(*dialog, 4), Qt::Key_Return);
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_EQ(answers.last().text, QStringLiteral("Marks saved."));
    EXPECT_EQ(summary(*dialog)->text(), QStringLiteral("Ann scored 5 / 6 on 02 Mar 2026"));
}

// By keys alone: the dialog opens on the first answer waiting for marks, a
// mark typed there and Return save it, and the focus stays on that question.
TEST_F(MarkingDialog, AMarkIsTypedAndSavedByKeysAndTheFocusStaysOnItsQuestion)
{
    const auto dialog = open();
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    const auto on_box = [&](int number) {
        QWidget* focused = dialog->focusWidget();
        return focused && (focused == mark_box(*dialog, number) || mark_box(*dialog, number)->isAncestorOf(focused));
    };
    EXPECT_TRUE(on_box(3));
    QTest::keyClick(dialog->focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog->focusWidget(), QStringLiteral("2"));
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(answers.last().text, QStringLiteral("Marks saved.\n\n1 written answer still to mark."));
    EXPECT_EQ(stored(QStringLiteral("q3")).score, 2.0);
    // The boxes were made afresh; the new box of question 3 has the focus.
    EXPECT_TRUE(on_box(3));
    EXPECT_TRUE(answers.errors.empty());
}

// Marks that one decimal cannot hold, and a stored score between two steps:
// an untouched box is not a change, so nothing is marked again.
TEST_F(MarkingDialog, BoxesHoldTheQuestionsMarksExactlyAndUntouchedRowsStayAsMarked)
{
    Json document = written_paper(QStringLiteral("quarters"));
    auto& questions = document["sections"][0]["questions"];
    questions[0]["marks"] = 0.25;
    questions[1]["marks"] = 1.25;
    document["total_marks"] = 5.5;
    const auto quarters = family.add_paper(document);
    attempt = family.take(ann.id, quarters, written_answers());
    family.sql("UPDATE responses SET score = 1.0 / 3 WHERE attempt_id = ? AND question_id = 'q5'", attempt);

    const auto dialog = open();
    EXPECT_EQ(mark_box(*dialog, 1)->decimals(), 2);
    EXPECT_EQ(mark_box(*dialog, 1)->value(), 0.25);
    EXPECT_EQ(mark_box(*dialog, 1)->maximum(), 0.25);
    EXPECT_EQ(mark_box(*dialog, 2)->value(), 1.25);
    EXPECT_EQ(mark_box(*dialog, 5)->decimals(), 1);

    mark_box(*dialog, 2)->setValue(1.0);
    click(*dialog, QStringLiteral("Save marks"));
    EXPECT_EQ(stored("q1").status, grading::AUTO);
    EXPECT_EQ(stored("q1").score, 0.25);
    EXPECT_EQ(stored("q5").status, grading::AUTO);
    EXPECT_DOUBLE_EQ(*stored("q5").score, 1.0 / 3);
    EXPECT_EQ(stored("q2").score, 1.0);
    EXPECT_EQ(answers.last().text, QStringLiteral("Marks saved.\n\n2 written answers still to mark."));
    EXPECT_TRUE(answers.errors.empty());
}

// Mended: the boxes showed "2.0" where the program writes "2", and took one
// decimal although a marking guide may give 0.75 marks.
TEST_F(MarkingDialog, BoxesWriteMarksAsTheProgramDoesAndTakeEveryMarkTheGuideGives)
{
    Json document = written_paper(QStringLiteral("guide"));
    auto& q3 = document["sections"][0]["questions"][2];
    q3["rubric"]["key_points"] = Json::array({Json{{"text", "Healthy"}, {"points", 0.75}},
                                              Json{{"text", "Strong"}, {"points", "1.25"}}});
    const auto guide = family.add_paper(document);
    attempt = family.take(ann.id, guide, written_answers());
    const auto dialog = open();
    QDoubleSpinBox* choice = mark_box(*dialog, 1);
    choice->setValue(1);
    EXPECT_EQ(choice->text(), QStringLiteral("1"));
    EXPECT_EQ(mark_box(*dialog, 5)->text(), QStringLiteral("0"));

    QDoubleSpinBox* written = mark_box(*dialog, 3);
    EXPECT_EQ(written->text(), QStringLiteral("pending"));
    written->setFocus();
    written->selectAll();
    QTest::keyClicks(written, QStringLiteral("0.75"));
    written->interpretText();
    EXPECT_EQ(written->value(), 0.75);
    EXPECT_EQ(written->text(), QStringLiteral("0.75"));
    written->setValue(2);
    EXPECT_EQ(written->text(), QStringLiteral("2"));
    click(*dialog, QStringLiteral("Save marks"));
    EXPECT_EQ(stored("q3").score, 2.0);

    const std::pair<Json, int> guides[] = {
        {Json::object(), 1},
        {Json{{"rubric", {{"key_points", Json::array({Json{{"points", 0.75}}, Json{{"points", 1.25}}})}}}}, 2},
        {Json{{"rubric", {{"key_points", Json::array({Json{{"points", "0.125"}}, Json{{"points", 1}}})}}}}, 3},
        {Json{{"rubric", {{"key_points", "1.5"}}}}, 1},
    };
    for (const auto& [answer, places] : guides) EXPECT_EQ(guide_decimals(2, answer), places) << answer.dump();
}

TEST_F(MarkingDialog, TheWheelChangesAMarkOnlyOnceItsBoxHasTheFocus)
{
    // Scrolling down the marks with the pointer over the Marks column must
    // not change each box the pointer passes over.
    const auto dialog = open();
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    QDoubleSpinBox* mark = mark_box(*dialog, 2);

    turn_wheel(mark);
    turn_wheel(mark);
    EXPECT_EQ(mark->value(), 1.0);
    EXPECT_FALSE(mark->hasFocus());

    mark->setFocus();
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return mark->hasFocus(); }, "the keyboard on the mark box"));
    turn_wheel(mark);
    EXPECT_EQ(mark->value(), 0.5);
}

TEST_F(MarkingDialog, OnASmallScreenTheButtonsWrapAndEveryOneStaysInside)
{
    const ilvor::testing::ProgramLook look;
    const auto dialog = open();
    dialog->show();
    QApplication::processEvents();
    // It opens at 1000 pixels wide and can be made narrower still, so it fits
    // a 1024-pixel screen; the buttons then take two lines.
    EXPECT_EQ(dialog->size(), screen_fit::fitted_size(QSize(1000, 700), screen_fit::available_area(dialog.get())));
    EXPECT_LE(dialog->minimumSizeHint().width(), 900);
    for (const int width : {1000, 900}) {
        dialog->resize(width, 700);
        QApplication::processEvents();
        const auto buttons = dialog->findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            const QRect place(button->mapTo(dialog.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->rect().contains(place)) << button->text().toStdString() << " at " << width;
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            for (QPushButton* other : buttons) {
                if (other == button) continue;
                EXPECT_FALSE(place.intersects(QRect(other->mapTo(dialog.get(), QPoint(0, 0)), other->size())))
                    << button->text().toStdString() << " / " << other->text().toStdString();
            }
        }
    }
}

TEST_F(MarkingDialog, MarkDecimals)
{
    const std::pair<double, int> decimals[] = {{1, 1}, {2.5, 1}, {0.3, 1}, {0.25, 2}, {1.125, 3}, {0.1234567, 7}};
    for (const auto& [marks, places] : decimals) EXPECT_EQ(mark_decimals(marks), places) << marks;
}

TEST_F(MarkingDialog, CertificateOnlyForEightyPercentWithNothingWaiting)
{
    struct Case {
        const char* what;
        std::optional<double> score, max;
        bool waiting;
        bool earned;
    };
    const Case cases[] = {
        {"8 of 10", 8, 10, false, true},   {"exactly 80%", 12, 15, false, true},
        {"7.5 of 10", 7.5, 10, false, false}, {"an answer waiting", 10, 10, true, false},
        {"maximum 0", 0, 0, false, false}, {"no maximum", 5, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        family.sql("UPDATE attempts SET score = ?, max_score = ? WHERE id = ?", c.score, c.max, attempt);
        family.sql("UPDATE responses SET grading_status = ? WHERE attempt_id = ? AND question_id IN ('q3', 'q4')",
                   QString(c.waiting ? "queued" : "parent_override"), attempt);
        const auto dialog = open();
        EXPECT_EQ(certificate_button(*dialog)->isEnabled(), c.earned);
        EXPECT_EQ(certificate_button(*dialog)->toolTip(), c.earned ? QString() : NO_CERTIFICATE);
    }
}

// As the result page: every score in tenths that is exactly 80 % of a maximum
// up to 20, stored as the sum of its marks, earns the certificate; a tenth less does not.
TEST_F(MarkingDialog, CertificateAtEveryExactEightyPercentInTenths)
{
    family.sql("UPDATE responses SET grading_status = 'parent_override' WHERE attempt_id = ?", attempt);
    for (int fifths = 1; fifths <= 40; ++fifths) {
        double score = 0;
        for (int i = 0; i < fifths; ++i) score += 0.4;
        for (const auto& [stored, earned] : {std::pair{score, true}, std::pair{score - 0.1, false}}) {
            family.sql("UPDATE attempts SET score = ?, max_score = ? WHERE id = ?", stored, fifths * 0.5, attempt);
            const auto dialog = open();
            EXPECT_EQ(certificate_button(*dialog)->isEnabled(), earned) << stored << " of " << fifths * 0.5;
        }
    }
}

TEST_F(MarkingDialog, MarkingTheLastAnswerToEightyPercentOffersTheCertificate)
{
    const auto dialog = open();
    mark_box(*dialog, 3)->setValue(2);
    mark_box(*dialog, 4)->setValue(1);
    click(*dialog, QStringLiteral("Save marks"));
    const auto marked = family.db->get_attempt(attempt);
    EXPECT_EQ(marked->score, 5.0);
    EXPECT_EQ(marked->status, storage::GRADED);
    ASSERT_TRUE(certificate_button(*dialog)->isEnabled());
    EXPECT_EQ(certificate_button(*dialog)->toolTip(), QString());

    answers.next_dialog([](QDialog&) { return int(QDialog::Accepted); });
    QTest::mouseClick(certificate_button(*dialog), Qt::LeftButton);
    EXPECT_EQ(answers.dialogs, std::vector<QString>({"Certificate - Ann"}));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MarkingDialog, DeleteAsksFirstAndClosesAfterDeleting)
{
    const auto dialog = open();
    answers.next_key(Qt::Key_Return);  // No, the default
    click(*dialog, QStringLiteral("Delete this result"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Delete this result permanently?"));
    EXPECT_EQ(answers.last().kind, interaction::Box::Question);
    EXPECT_TRUE(family.db->get_attempt(attempt));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    answers.next_button(QMessageBox::Yes);
    click(*dialog, QStringLiteral("Delete this result"));
    EXPECT_FALSE(family.db->get_attempt(attempt));
    EXPECT_TRUE(family.db->get_responses(attempt).empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// Mended: a mark typed and not saved was dropped without a word when the
// dialog closed. Every way of closing asks first; Save (the default) stores
// the marks, Don't save drops them, and untouched marks close without a
// question (Cancel: tests/ui/test_unsaved_work.cpp).
TEST_F(MarkingDialog, ClosingWithTypedMarksAsksToSaveThemFirst)
{
    const QString asked = QStringLiteral("You typed marks that are not saved yet.\n\nSave them before closing?");
    const std::pair<const char*, std::function<void(QDialog&)>> closings[] = {
        {"Close", [](QDialog& d) { click(d, QStringLiteral("Close")); }},
        {"Escape", [](QDialog& d) { QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape); }},
        {"window's close", [](QDialog& d) { d.close(); }},
    };
    for (const auto& [how, close] : closings) {
        for (const bool save : {true, false}) {
            attempt = family.take(ann.id, paper, written_answers());
            const auto dialog = open();
            dialog->show();
            QApplication::setActiveWindow(dialog.get());
            mark_box(*dialog, 3)->setFocus();
            mark_box(*dialog, 3)->setValue(2);
            answers.messages.clear();
            if (save) answers.next_key(Qt::Key_Return);  // Save, the default
            else answers.next_button(QMessageBox::Discard);
            close(*dialog);
            ASSERT_EQ(answers.messages.size(), 1u) << how;
            EXPECT_EQ(answers.last().text, asked) << how;
            EXPECT_FALSE(dialog->isVisible()) << how;
            EXPECT_EQ(stored(QStringLiteral("q3")).score, save ? std::optional<double>(2.0) : std::nullopt) << how;
        }
    }

    // Untouched, or saved before: no question.
    const auto dialog = open();
    dialog->show();
    answers.messages.clear();
    click(*dialog, QStringLiteral("Close"));
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.errors.empty());
}

// A save asked for on closing that is refused keeps the dialog open with what
// was typed, as "Save marks" does.
TEST_F(MarkingDialog, ARefusedSaveOnClosingKeepsTheDialogOpenWithTheTyping)
{
    family.sql("UPDATE responses SET max_score = 0.5 WHERE attempt_id = ? AND question_id = 'q4'", attempt);
    const auto dialog = open();
    dialog->show();
    mark_box(*dialog, 4)->setValue(1);
    answers.next_button(QMessageBox::Save);
    click(*dialog, QStringLiteral("Close"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(mark_box(*dialog, 4)->value(), 1.0);
    EXPECT_EQ(stored("q4").status, grading::QUEUED);
}

TEST_F(MarkingDialog, ReportShowsTheStoredMarksAndSuggestsASafeName)
{
    const Json document = written_paper("slashed", "english", "Maths/Science");
    const auto slashed = family.add_paper(document);
    attempt = family.take(ann.id, slashed, written_answers());
    const auto dialog = open();
    mark_box(*dialog, 2)->setValue(0);  // typed, not saved
    EXPECT_EQ(dialog->html(), layouts::result_html(slashed.paper, "Ann", family.db->get_responses(attempt), 2, 6,
                                                   family.db->get_attempt(attempt)->submitted_at, &slashed.key));

    click(*dialog, QStringLiteral("Print report (with answers)"));
    EXPECT_EQ(answers.dialogs, std::vector<QString>({"Print - Maths/Science"}));

    ilvor::testing::SuggestedNames suggested;
    click(*dialog, QStringLiteral("Save report as PDF"));  // cancelled
    answers.next_file(family.data.file("report"));
    click(*dialog, QStringLiteral("Save report as PDF"));
    EXPECT_EQ(suggested.names, std::vector<QString>(2, "Ann - Maths-Science - report.pdf"));
    EXPECT_TRUE(QFile::exists(family.data.file("report.pdf")));
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MarkingDialog, ARefusedMarkKeepsTheDialogOpenWithTheErrorAndWhatWasTyped)
{
    // The stored maximum of q4 is below the paper's marks (a paper replaced since).
    family.sql("UPDATE responses SET max_score = 0.5 WHERE attempt_id = ? AND question_id = 'q4'", attempt);
    const auto dialog = open();
    mark_box(*dialog, 3)->setValue(2);
    mark_box(*dialog, 4)->setValue(1);
    click(*dialog, QStringLiteral("Save marks"));

    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().text,
              QStringLiteral("The marks could not be saved.\n\nMark must be between 0 and the question's marks"));
    for (const auto& text : answers.texts()) EXPECT_FALSE(text.startsWith("Marks saved.")) << text.toStdString();
    // The marks are one store: q3 came first and is not kept either; both
    // boxes keep what was typed.
    EXPECT_EQ(stored("q3").status, grading::QUEUED);
    EXPECT_EQ(stored("q4").status, grading::QUEUED);
    EXPECT_EQ(summary(*dialog)->text(),
              QStringLiteral("Ann scored 2 / 6 on 02 Mar 2026  \u00B7  2 written answers to mark"));
    EXPECT_EQ(mark_box(*dialog, 4)->value(), 1.0);
    EXPECT_EQ(mark_box(*dialog, 3)->value(), 2.0);
    EXPECT_TRUE(answers.errors.empty());

    // Corrected and saved again.
    mark_box(*dialog, 4)->setValue(0.5);
    click(*dialog, QStringLiteral("Save marks"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Marks saved."));
    EXPECT_EQ(stored("q4").score, 0.5);
    EXPECT_EQ(stored("q3").score, 2.0);
}

// A refused mark, saved by its button or from the question on closing, has
// the keyboard on it with its text selected, to be typed over: not on the
// button that saved, nor on the first mark changed.
TEST_F(MarkingDialog, ARefusedMarkHasTheKeyboardToCorrectIt)
{
    family.sql("UPDATE responses SET max_score = 0.5 WHERE attempt_id = ? AND question_id = 'q4'", attempt);
    const struct {
        const char* how;
        std::function<void(AttemptDetailDialog&)> save;
    } ways[] = {
        {"Save marks by Space",
         [](AttemptDetailDialog& dialog) {
             QPushButton* save = find_button(dialog, QStringLiteral("Save marks"));
             save->setFocus(Qt::TabFocusReason);
             QTest::keyClick(save, Qt::Key_Space);
         }},
        {"Escape, then Save",
         [this](AttemptDetailDialog& dialog) {
             answers.next_button(QMessageBox::Save);
             QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        const auto dialog = open();
        ASSERT_TRUE(ilvor::testing::give_keyboard(*dialog));
        mark_box(*dialog, 3)->setValue(2);
        mark_box(*dialog, 4)->setValue(1);
        mark_box(*dialog, 3)->setFocus(Qt::TabFocusReason);
        way.save(*dialog);
        ASSERT_TRUE(answers.last().text.startsWith(QStringLiteral("The marks could not be saved.")));
        EXPECT_TRUE(dialog->isVisible());
        QDoubleSpinBox* refused = mark_box(*dialog, 4);
        EXPECT_EQ(dialog->focusWidget(), refused)
            << "the keyboard is on " << ilvor::testing::keyboard_name(dialog->focusWidget()).toStdString();
        const QLineEdit* typed = refused->findChild<QLineEdit*>();
        EXPECT_FALSE(typed->text().isEmpty());
        EXPECT_EQ(typed->selectedText(), typed->text());
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MarkingDialog, MarksThatCannotBeWrittenAreNoneOfThemStored)
{
    const auto dialog = open();
    mark_box(*dialog, 3)->setValue(2);
    mark_box(*dialog, 4)->setValue(1);
    family.sql("CREATE TRIGGER full_disk BEFORE UPDATE ON responses WHEN NEW.question_id = 'q4' "
               "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    click(*dialog, QStringLiteral("Save marks"));
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_TRUE(answers.errors.front().contains(QStringLiteral("disk is full")));
    EXPECT_EQ(stored("q3").status, grading::QUEUED);
    EXPECT_EQ(family.db->get_attempt(attempt)->score, 2.0);
    EXPECT_EQ(mark_box(*dialog, 3)->value(), 2.0);

    family.sql("DROP TRIGGER full_disk");
    click(*dialog, QStringLiteral("Save marks"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Marks saved."));
    EXPECT_EQ(family.db->get_attempt(attempt)->score, 5.0);
}

TEST_F(MarkingDialog, AnUnreadableAnswerShowsSoAndTheResultCanStillBeDeleted)
{
    // A restored backup can hold any text as an answer.
    family.sql("UPDATE responses SET response_json = 'not json' WHERE attempt_id = ? AND question_id IN ('q1', 'q3')",
               attempt);
    const auto dialog = open();
    EXPECT_EQ(answer_table(*dialog)->item(0, 1)->text(), QStringLiteral("(answer could not be read)"));
    EXPECT_EQ(answer_table(*dialog)->item(2, 1)->text(), QStringLiteral("(answer could not be read)"));
    EXPECT_EQ(mark_box(*dialog, 1)->value(), 1.0);  // its mark as stored
    EXPECT_TRUE(dialog->html().contains(QStringLiteral("(answer could not be read)")));

    // Still marked like any other answer.
    mark_box(*dialog, 3)->setValue(1);
    mark_box(*dialog, 4)->setValue(1);
    click(*dialog, QStringLiteral("Save marks"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Marks saved."));
    EXPECT_EQ(family.db->get_attempt(attempt)->score, 4.0);

    answers.next_button(QMessageBox::Yes);
    click(*dialog, QStringLiteral("Delete this result"));
    EXPECT_FALSE(family.db->get_attempt(attempt));
    EXPECT_TRUE(answers.errors.empty());
}

}  // namespace

// Every number of the dialog is whole: the answers and the right answers, the
// marks in the boxes, their limits and the score, also once marks given here
// add up to one (12345.75 + 0.1 + 0.2 as 12346.05).
TEST_F(MarkingDialog, EveryNumberShowsWhole)
{
    QFile fixture(QStringLiteral(ILVOR_FIXTURES_DIR "/whole_numbers.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const auto loaded = family.add_paper(Json::parse(fixture.readAll().toStdString()));
    attempt = family.take(ann.id, loaded, {{"load", "12345.75"}, {"line", "1000000.5"}, {"why", "It is made of iron."}});

    const auto dialog = open();
    dialog->show();
    EXPECT_EQ(summary(*dialog)->text(),
              QStringLiteral("Ann scored 12345.85 / 12346.05 on 02 Mar 2026  \u00B7  1 written answer to mark"));
    QTableWidget* table = answer_table(*dialog);
    ASSERT_EQ(table->rowCount(), 3);
    const std::array<std::array<const char*, 3>, 3> rows = {{
        {"12345.75 kg", "12345.75 / 1000000.5 / -2500000.5 / 0.00001 kg", "12345.75"},
        {"1000000.5", "1000000.5", "0.1"},
        {"It is made of iron.", "It holds iron.", "0.2"},
    }};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(table->item(row, 1)->text(), QString::fromUtf8(rows[row][0]));
        EXPECT_EQ(table->item(row, 2)->text(), QString::fromUtf8(rows[row][1]));
        EXPECT_EQ(table->item(row, 4)->text(), QString::fromUtf8(rows[row][2]));
    }
    EXPECT_EQ(mark_box(*dialog, 1)->text(), QStringLiteral("12345.75"));
    EXPECT_EQ(mark_box(*dialog, 1)->toolTip(), QStringLiteral("From 0 to 12345.75"));
    EXPECT_EQ(mark_box(*dialog, 2)->text(), QStringLiteral("0.1"));

    QDoubleSpinBox* written = mark_box(*dialog, 3);
    written->setFocus();
    written->selectAll();
    QTest::keyClicks(written, QStringLiteral("0.2"));
    written->interpretText();
    EXPECT_EQ(written->text(), QStringLiteral("0.2"));
    click(*dialog, QStringLiteral("Save marks"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Marks saved."));
    EXPECT_EQ(summary(*dialog)->text(), QStringLiteral("Ann scored 12346.05 / 12346.05 on 02 Mar 2026"));
    EXPECT_TRUE(answers.errors.empty());
}

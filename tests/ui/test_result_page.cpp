// The result page in a real main window, reached through the window's
// show_result: score, percentage and stars, the pending note, the badges
// banner shown once, the answer table, the certificate button, printing and
// saving the result, practising mistakes and the confetti.
#include "ui/pages/result_page.h"

#include "ui/controls/text_thread.h"

#include "core/marking/grading.h"
#include "core/library/library.h"
#include "core/storage/settings.h"
#include "printing/certificate.h"
#include "support/database_peek.h"
#include "support/paper_file.h"
#include "support/ui/child_pages_fixture.h"
#include "support/ui/delay_passed.h"
#include "support/ui/on_screen.h"
#include "ui/painted/celebrate.h"
#include "ui/dialogs/certificate_dialog.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/papers_page.h"

#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include "support/qt_printers.h"
#include "support/ui/wait_until.h"

#include <array>

using namespace ilvor;
using namespace ilvor::testing;
using pages::ResultPage;

namespace {

// The button's whole text, emoji and double space included. Tests that expect the button and tests
// that expect none share this constant, so if the page's wording drifts from it the first kind
// fails instead of the second passing unnoticed.
const QString CERTIFICATE = QStringLiteral("\U0001F3C6  Certificate");
// A good result's confetti starts this long after the page first shows.
constexpr int CONFETTI_DELAY_MS = 150;

class ResultPageTest : public ChildPages {
protected:
    // Goes through the window and then asks for the page it shows, so the page is built the way
    // the program builds it. A missing page is an EXPECT, because ASSERT cannot be used in a
    // function that returns a value; the caller then gets null. Each call replaces the page, so
    // use the pointer it returns rather than one from an earlier call.
    ResultPage* open(const storage::Attempt& attempt, const std::vector<rewards::Badge>& new_badges = {})
    {
        window->show_result(attempt.id, new_badges);
        auto* shown = page<ResultPage>();
        EXPECT_NE(shown, nullptr);
        return shown;
    }

    // A finished attempt of a new paper with one question per mark given.
    storage::Attempt finish(const std::vector<std::optional<double>>& scores, double marks_each = 1)
    {
        // Counted up before use, so the first paper is quiz-1, the next quiz-2. A test that
        // finishes several attempts gives each its own paper, and no id is registered twice.
        ++papers;
        const QString id = QStringLiteral("quiz-%1").arg(papers);
        PaperSpec spec{.id = id, .title = QStringLiteral("Quiz"), .marks = {}};
        std::vector<Mark> marks;
        for (std::size_t i = 0; i < scores.size(); ++i) {
            spec.marks.push_back(marks_each);
            // An empty score stands for a written answer still waiting for its mark, so it gets
            // free text. Each given score goes with option "b", 0 included: the marks come from
            // the list, not from marking the answer. finish({1, std::nullopt}) gives q1 with "b"
            // and 1 mark, and q2 with the sentence and no mark.
            marks.push_back({QStringLiteral("q%1").arg(i + 1), scores[i], marks_each,
                             scores[i] ? QStringLiteral("b") : QStringLiteral("Because I can")});
        }
        add_paper(spec);
        return finish_attempt(mia, id, marks);
    }

    // Searches by object name through the whole tree below `root`. The name goes into the failure
    // message because the calling line often holds several lookups.
    static QLabel* label(QWidget* root, const QString& name)
    {
        auto* found = root->findChild<QLabel*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Found by how its text begins, so that both "New badge!" and "New badges!" match. Null is an
    // ordinary answer here: it is how a test sees that the page has no banner.
    static QLabel* banner(QWidget* root)
    {
        for (QLabel* l : root->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("New badge"))) return l;
        return nullptr;
    }

    // Reaches the entry through the button's menu without popping it up; calling trigger() on the
    // action runs it just as a choice would, with no menu left open to wait on the mouse or the
    // keys.
    static QAction* menu_entry(QWidget* root, const QString& text)
    {
        auto* menu = button(root, QStringLiteral("Print or save  \u25BE"))->menu();
        for (QAction* action : menu->actions())
            if (action->text() == text) return action;
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }

    // Counts the confetti widgets beneath `root`, so a test can tell none from one, and one from a
    // second burst started by mistake.
    static int confetti(QWidget* root) { return int(root->findChildren<celebrate::Confetti*>().size()); }

    int papers = 0;
    // Uses `db` of the base class, which is already built when this member is initialised. Her
    // name matters: the greeting, the certificate and the suggested file names are compared with
    // it.
    storage::Student mia = db->add_student(QStringLiteral("Mia"), 1);
};

TEST_F(ResultPageTest, ShowsScorePercentHalfToEvenAndStars)
{
    struct Case {
        std::vector<std::optional<double>> scores;
        QString score, percent, stars;
    };
    const std::vector<Case> cases = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, "1 / 8", "12% of the marks", "\u2606\u2606\u2606"},
        {{1, 1, 1, 0, 0, 0, 0, 0}, "3 / 8", "38% of the marks", "\u2605\u2606\u2606"},
        {{1, 1, 0.5, 1, 1, 1, 0}, "5.5 / 7", "79% of the marks", "\u2605\u2605\u2606"},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, "9 / 10", "90% of the marks", "\u2605\u2605\u2605"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score.toStdString());
        ResultPage* shown = open(finish(c.scores));
        EXPECT_EQ(window->page_title_text(), QStringLiteral("Your result"));
        EXPECT_EQ(label(shown, "Score")->text(), c.score);
        // The score has spaces around its slash, where a label that wraps could break it over two
        // lines.
        EXPECT_FALSE(label(shown, "Score")->wordWrap());
        EXPECT_TRUE(shown_texts(shown).contains(c.percent));
        EXPECT_EQ(label(shown, "Stars")->text(), c.stars);
        EXPECT_TRUE(shown_texts(shown).contains("Well done for finishing, Mia!"));
        EXPECT_TRUE(shown_texts(shown).contains("Quiz"));
    }
    EXPECT_TRUE(answers.errors.empty());
}

// The attempt is started but not handed in, so it has no score and no maximum. The page shows "0 /
// 0" although the paper holds 1 + 2 + 1 = 4 marks, and 0 % although there is nothing to divide by.
// All three questions count as ones to practise.
TEST_F(ResultPageTest, AnAttemptWithoutScoreShowsZerosAndEveryQuestionToPractise)
{
    add_paper({.id = "open", .title = "Open", .marks = {1, 2, 1}});
    const qint64 id = db->start_attempt(mia.id, library::open_paper(*db->get_paper("open", 1)).paper);
    // Switched on explicitly, so that the missing confetti below is due to the attempt and not to
    // the option.
    settings::set(*db, settings::CELEBRATIONS, true);
    ResultPage* shown = open(*db->get_attempt(id));

    EXPECT_EQ(label(shown, "Score")->text(), QStringLiteral("0 / 0"));
    EXPECT_TRUE(shown_texts(shown).contains("0% of the marks"));
    EXPECT_EQ(label(shown, "Stars")->text(), QStringLiteral("\u2606\u2606\u2606"));
    EXPECT_FALSE(has_button(shown, CERTIFICATE));
    EXPECT_TRUE(has_button(shown, "Practise mistakes (3)"));
    // Absence can be checked only after the time at which confetti would have started; looking
    // straight away would find none on a good result too.
    ilvor::testing::let_delay_pass(CONFETTI_DELAY_MS);
    EXPECT_EQ(confetti(shown), 0);
}

// Two conditions are tested apart: enough marks, and nothing waiting. 2.4 / 3 in doubles comes out
// just below 0.8, so a plain comparison would refuse an exact 80 %. The 75 % case is 7 + 0.5 of
// 10. The last two cases have 9 and 8 of 10 marks already, and are held back by the waiting
// answers alone.
TEST_F(ResultPageTest, CertificateFromEightyPercentWithNothingLeftToMark)
{
    struct Case {
        const char* name;
        std::vector<std::optional<double>> scores;
        double marks_each;
        bool certificate;
        QString note;  // the pending note, "" for none
    };
    // The common end of the note; the cases put "1 written answer" or "2 written answers" before
    // it, which checks the singular and the plural.
    const QString later = QStringLiteral(" will be marked by a grown-up. Your final score (and any certificate) "
                                         "appears after that.");
    const std::vector<Case> cases = {
        {"exactly 80 %", {1, 1, 1, 1, 0}, 1, true, ""},
        {"80 % that a division puts below 0.8", {2.4}, 3, true, ""},
        {"75 %", {1, 1, 1, 1, 1, 1, 1, 0, 0.5, 0}, 1, false, ""},
        {"90 % with one written answer waiting", {1, 1, 1, 1, 1, 1, 1, 1, 1, std::nullopt}, 1, false,
         "1 written answer" + later},
        {"80 % with two written answers waiting", {1, 1, 1, 1, 1, 1, 1, 1, std::nullopt, std::nullopt},
         1, false, "2 written answers" + later},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultPage* shown = open(finish(c.scores, c.marks_each));
        EXPECT_EQ(has_button(shown, CERTIFICATE), c.certificate);
        const QStringList texts = shown_texts(shown);
        // Looks for the words shared by every form of the note, so that a note with a wrong count
        // is still noticed where none should be. The exact text is compared afterwards.
        const bool noted = std::any_of(texts.begin(), texts.end(),
                                       [&](const QString& t) { return t.contains(" will be marked by a grown-up."); });
        EXPECT_EQ(noted, !c.note.isEmpty());
        if (!c.note.isEmpty()) {
            EXPECT_TRUE(texts.contains(c.note));
        }
    }
}

// Every score in tenths that is exactly 80 % of a maximum up to 20 offers the
// certificate, however the stored total was rounded in adding it up (2.4 of 3,
// 5.6 of 7); a tenth less does not.
TEST_F(ResultPageTest, CertificateAtEveryExactEightyPercentInTenths)
{
    // With 6 questions the total is 2.4 of 3, with 14 it is 5.6 of 7, with 40 it is 16 of 20. The
    // stored total comes from adding 0.4 again and again, and 0.4 has no exact double, so the
    // rounding differs from one count to the next.
    for (int fifths = 1; fifths <= 40; ++fifths) {
        // fifths questions of half a mark, each given 0.4: 0.4 x fifths of 0.5 x fifths.
        std::vector<std::optional<double>> scores(static_cast<std::size_t>(fifths), 0.4);
        EXPECT_TRUE(has_button(open(finish(scores, 0.5)), CERTIFICATE)) << fifths * 0.4 << " of " << fifths * 0.5;
        // True for 1, 8, 15, 22, 29 and 36 questions. One mark drops from 0.4 to 0.3: 8 questions
        // then give 3.1 of 4, or 77.5 %, and 36 give 14.3 of 18, about 79.4 %. The allowance for
        // rounding must stay smaller than that last gap.
        if (fifths % 7 == 1) {
            scores.back() = 0.3;
            EXPECT_FALSE(has_button(open(finish(scores, 0.5)), CERTIFICATE)) << "a tenth below, of " << fifths * 0.5;
        }
    }
}

TEST_F(ResultPageTest, TheSuggestedFileNameIsOneSafeName)
{
    // The title holds a colon, a slash, a question mark and U+202E, which reverses the display
    // order of the text after it, so the name would read differently from what is stored. Each of
    // the four becomes a "-" in the suggestion; the spaces and the dot stay.
    add_paper(PaperSpec{.id = QStringLiteral("odd"), .title = QStringLiteral("Maths: 1/2 \u202Efdp.exe?"), .marks = {1}});
    ResultPage* shown = open(finish_attempt(mia, QStringLiteral("odd"), {{QStringLiteral("q1"), 1, 1, QStringLiteral("b")}}));
    // No file is queued for the question, so it counts as cancelled, yet the suggested name is
    // still recorded in files_asked.
    menu_entry(shown, "Save this result as PDF")->trigger();  // cancelled
    ASSERT_EQ(answers.files_asked.size(), 1u);
    EXPECT_EQ(QFileInfo(answers.files_asked.back().initial).fileName(), QStringLiteral("Mia - Maths- 1-2 -fdp.exe-.pdf"));
}

TEST_F(ResultPageTest, TheCertificateButtonOpensTheAttemptsCertificate)
{
    // A screen on which the certificate is shown at its full size.
    const OnScreen desktop{DESKTOP};
    // 4 of 5 is exactly 80 %, the least that brings up the button.
    const storage::Attempt attempt = finish({1, 1, 1, 1, 0});
    ResultPage* shown = open(attempt);
    // Mia's 4 of 5 on the quiz, on the day she handed it in, numbered by the attempt.
    const paper::Paper quiz = library::open_paper(*db->get_paper(attempt.paper_id, 1)).paper;
    // Drawn here from the same facts the page has, at a width of 1000. The paper is read back from
    // the database, so its title and the attempt's number and date are the stored ones.
    const QImage expected = certificate::certificate_image(
        certificate::certificate_for(QStringLiteral("Mia"), quiz, 4, 5, attempt.submitted_at, attempt.id), 1000);
    QString title;
    QImage picture;
    // Must be set before the click, because the dialog is opened and answered during it. The title
    // and the picture are copied into locals, as the dialog is not there to ask once the click has
    // returned.
    answers.next_dialog([&](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<certificate_dialog::CertificateDialog*>(&dialog), nullptr);
        title = dialog.windowTitle();
        // A pixmap can hold its pixels in another format than the image it was made from, and
        // QImage compares as unequal when the formats differ, so the picture is brought to one
        // format first.
        if (const auto* label = dialog.findChild<QLabel*>())
            picture = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(button(shown, CERTIFICATE), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Certificate - Mia"));
    EXPECT_EQ(quiz.title, QStringLiteral("Quiz"));
    EXPECT_EQ(picture.size(), QSize(1000, 707));
    EXPECT_TRUE(picture == expected);
    EXPECT_EQ(page<ResultPage>(), shown);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ResultPageTest, TheTableShowsEveryAnswerWithItsMarkAndSymbol)
{
    add_paper({.id = "mixed", .title = "Mixed", .marks = {1, 1, 1, 1, 1}, .written = 1});
    // One row for each way of marking: more than the full mark, half, wrong, not answered, right,
    // and waiting. The first five are choice questions; q6 is the written one that `.written = 1`
    // adds after them.
    const storage::Attempt attempt = finish_attempt(mia, "mixed",
                                                    {{"q1", 1.5},  // more than the question's marks
                                                     {"q2", 0.5},
                                                     {"q3", 0.0, 1, "a"},
                                                     {"q4", 0.0, 1, ""},
                                                     {"q5", 1.0},
                                                     {"q6", std::nullopt, 1, "Because I can"}});
    struct Row {
        QString answer, marks, symbol;
        Qt::GlobalColor colour;
    };
    // The symbol follows the mark against the question's maximum: 1.5 of 1 counts as right,
    // anything between 0 and full is a half, 0 is a cross whether or not there was an answer, and
    // no mark at all is "pending" with dots.
    const std::vector<Row> rows = {
        {"Two", "1.5 / 1", "\u2713", Qt::darkGreen}, {"Two", "0.5 / 1", "\u00BD", Qt::darkYellow},
        {"One", "0 / 1", "\u2717", Qt::darkRed},      {"(not answered)", "0 / 1", "\u2717", Qt::darkRed},
        {"Two", "1 / 1", "\u2713", Qt::darkGreen},   {"Because I can", "pending", "\u2026", Qt::darkYellow},
    };

    for (bool with_answers : {true, false}) {
        SCOPED_TRACE(with_answers ? "with the correct answers" : "without them");
        // Set before the page is opened, and each pass opens a new one, so the table is built with
        // the setting under test.
        settings::set(*db, settings::SHOW_ANSWERS_ON_RESULTS, with_answers);
        ResultPage* shown = open(attempt);
        auto* table = shown->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
        // The "Correct answer" column sits at index 2 and pushes the later ones along: marks are
        // in column 3 with it and 2 without it, the symbol in 4 or 3.
        const int offset = with_answers ? 1 : 0;
        EXPECT_EQ(headers, (with_answers ? QStringList{"Question", "Your answer", "Correct answer", "Marks", ""}
                                         : QStringList{"Question", "Your answer", "Marks", ""}));
        ASSERT_EQ(table->rowCount(), 6);
        for (int r = 0; r < 6; ++r) {
            SCOPED_TRACE(r);
            const Row& want = rows[std::size_t(r)];
            EXPECT_EQ(table->verticalHeaderItem(r)->text(), QStringLiteral("Q%1").arg(r + 1));
            EXPECT_EQ(table->item(r, 0)->text(), r == 5 ? QStringLiteral("Why?") : QStringLiteral("Question %1?").arg(r + 1));
            EXPECT_EQ(table->item(r, 1)->text(), want.answer);
            // The written question in the last row is left out, as it has no option "Two" as its
            // right answer.
            if (with_answers && r < 5) {
                EXPECT_EQ(table->item(r, 2)->text(), QStringLiteral("Two"));
                EXPECT_EQ(table->item(r, 2)->foreground().color(), QColor(Qt::darkGreen));
            }
            EXPECT_EQ(table->item(r, 2 + offset)->text(), want.marks);
            QTableWidgetItem* symbol = table->item(r, 3 + offset);
            EXPECT_EQ(symbol->text(), want.symbol);
            EXPECT_EQ(symbol->foreground().color(), QColor(want.colour));
            EXPECT_EQ(symbol->textAlignment(), int(Qt::AlignCenter));
            EXPECT_TRUE(symbol->font().bold());
            EXPECT_EQ(symbol->font().pointSize(), 16);
        }
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
        // Half, wrong and unanswered count; the written answer waiting does not.
        EXPECT_TRUE(has_button(shown, "Practise mistakes (3)"));
        // The printed sheet must obey the same setting as the table, or it would give away answers
        // that the screen keeps back.
        EXPECT_EQ(shown->html().contains("Correct answer:"), with_answers);
    }
    EXPECT_TRUE(answers.errors.empty());
}

// Mended: a row cut short to keep four rows in view read whole only in a
// tooltip, which the keys never open. The row the keys move to grows to its
// whole text and comes into view; the row left behind is cut short again.
// So too for an essay of hundreds of emoji, shaped away from the window's
// thread: its row is fitted again when it has come.
TEST_F(ResultPageTest, TheRowTheKeysAreOnShowsItsWholeText)
{
    // Four emoji held together by zero-width joiners, 11 UTF-16 units for what a font may draw as
    // one picture. The emoji essay below has 9 x 20 = 180 of them, with words between that give it
    // places to wrap.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const std::vector<std::pair<const char*, QString>> essays = {
        {"letters", QStringLiteral("I think it is because the sun warms the water and it rises into the sky ").repeated(6)},
        {"emoji", (family.repeated(9) + QStringLiteral(" the sun ")).repeated(20)},
    };
    for (const auto& [what, essay] : essays) {
        SCOPED_TRACE(what);
        // Both rounds use the same database, so each essay needs a paper id of its own.
        const QString id = QStringLiteral("long-%1").arg(QString::fromLatin1(what));
        add_paper({.id = id, .title = "Long", .marks = {1, 1, 1, 1, 1}, .written = 1});
        const storage::Attempt attempt =
            finish_attempt(mia, id, {{"q1", 1.0}, {"q2", 1.0}, {"q3", 1.0}, {"q4", 1.0}, {"q5", 1.0}, {"q6", 1.0, 1, essay}});
        // A low window, so that the essay's full height does not fit and its row has to be cut.
        // The window must also be shown, for the table to be laid out and to take the keys.
        window->resize(1024, 560);
        window->show();
        ResultPage* shown = open(attempt);
        auto* table = shown->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        // Several rounds, because handling one event can post others, such as a new row height
        // that leads to a new scroll range.
        const auto settle = [] {
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
        };
        // The cast is for access: sizeHintForRow is public in QAbstractItemView but protected in
        // QTableView. The call is virtual, so the table's own version still answers.
        const auto needed = [&](int row) { return static_cast<QAbstractItemView*>(table)->sizeHintForRow(row); };
        const int last = table->rowCount() - 1;
        const int lines = 5 * table->fontMetrics().lineSpacing();
        // Every text of the table shaped (an essay of emoji on the text
        // thread, which a busy machine may take seconds over) and its row fitted.
        ASSERT_TRUE(ilvor::testing::wait_until([&] {
            // Three stages that need not finish together: the text thread owes nothing more for
            // the essay, the table asks for more than five lines for it, and the row has really
            // been made taller than two lines. Going on after the first alone could measure a row
            // not yet fitted.
            return !ilvor::text_thread::owes({essay}) && needed(last) > lines
                   && table->rowHeight(last) > 2 * table->fontMetrics().lineSpacing();
        }, "the essay's row fitted to its wrapped text"));
        settle();
        // If the row already showed everything, the growth checked below would prove nothing.
        ASSERT_LT(table->rowHeight(last), needed(last)) << "the essay's row is not cut to begin with";
        // Read whole in its tooltip, but for a text a tooltip would take
        // seconds to lay out.
        EXPECT_EQ(table->item(last, 1)->toolTip().isEmpty(), ilvor::text_thread::shaped_away(essay));

        table->setFocus();
        // Ctrl+End moves the current cell to the last row, which is the one with the essay.
        QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
        settle();
        ASSERT_EQ(table->currentRow(), last);
        EXPECT_GE(table->rowHeight(last), needed(last));
        // With the whole text in the row, the tooltip has nothing to add and is gone.
        EXPECT_TRUE(table->item(last, 1)->toolTip().isEmpty());
        // One pixel wide on purpose: only the top and bottom of the row have to lie within the
        // viewport, whatever the widths of the columns.
        const QRect row_area(0, table->rowViewportPosition(last), 1, table->rowHeight(last));
        EXPECT_TRUE(table->viewport()->rect().contains(row_area))
            << table->rowViewportPosition(last) << " " << table->rowHeight(last) << " in " << table->viewport()->height();

        // Moving up makes another row the current one, so the essay's row must give back the
        // height it took.
        QTest::keyClick(table, Qt::Key_Up);
        settle();
        EXPECT_LT(table->rowHeight(last), needed(last));
    }
}

// A row cut short grows when clicked: the mouse reads an essay of hundreds of
// emoji, which has no tooltip, as the keys do.
TEST_F(ResultPageTest, ARowCutShortGrowsWhenClicked)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    add_paper({.id = "long", .title = "Long", .marks = {1, 1, 1, 1, 1}, .written = 1});
    const QString essay = (family.repeated(9) + QStringLiteral(" the sun ")).repeated(20);
    const storage::Attempt attempt =
        finish_attempt(mia, "long", {{"q1", 1.0}, {"q2", 1.0}, {"q3", 1.0}, {"q4", 1.0}, {"q5", 1.0}, {"q6", 1.0, 1, essay}});
    window->resize(1024, 560);
    window->show();
    auto* table = open(attempt)->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    const auto needed = [&](int row) { return static_cast<QAbstractItemView*>(table)->sizeHintForRow(row); };
    const int last = table->rowCount() - 1;
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return needed(last) > 5 * table->fontMetrics().lineSpacing(); },
                                           "the last row's wrapped text"));
    // The click goes to a place in the viewport, so the last row has to be scrolled into view
    // before its cell is measured.
    table->scrollToBottom();
    QApplication::processEvents();
    ASSERT_LT(table->rowHeight(last), needed(last));
    const QRect cell = table->visualRect(table->model()->index(last, 1));
    // Sent to the viewport, which is the widget that gets the mouse in an item view; visualRect
    // gives its rectangle in the same coordinates.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ilvor::testing::wait_until([&] { return table->rowHeight(last) >= needed(last); },
                               "the clicked row grown to its text");
}

TEST_F(ResultPageTest, AnUnreadableStoredAnswerShowsSoWithItsStoredMark)
{
    const storage::Attempt attempt = finish({1.0, 0.0});
    // A restored backup can hold any text as an answer.
    for (const char* text : {"not json", "[[[[ ]]"}) {
        SCOPED_TRACE(text);
        // Written straight into the table, past the code that stores answers. The condition names
        // the question and no attempt, which is enough because this test has made a single
        // attempt.
        ilvor::testing::DatabasePeek(*db).statement("UPDATE responses SET response_json = ? WHERE question_id = 'q1'")
            .bind(1, QString::fromLatin1(text))
            .run();
        ResultPage* shown = open(attempt);
        ASSERT_NE(shown, nullptr);
        auto* table = shown->findChild<QTableWidget*>();
        EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("(answer could not be read)"));
        // The mark is the stored one, not worked out again from the answer, so the total stays 1
        // of 2 and the other row is untouched. Column 3 holds the marks because the correct
        // answers are shown here.
        EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("1 / 1"));
        EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Two"));
        EXPECT_EQ(label(shown, QStringLiteral("Score"))->text(), QStringLiteral("1 / 2"));
        EXPECT_TRUE(shown->html().contains(QStringLiteral("(answer could not be read)")));
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ResultPageTest, ArithmeticQuestionsShowTheirSumAndAllRightMeansNothingToPractise)
{
    const auto loaded = ilvor::testing::register_paper_copy(*db, QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    const qint64 id = db->start_attempt(mia.id, loaded.paper);
    grading::AttemptResult result;
    // Full marks for every question, while submit_attempt gets no answers at all: what there is to
    // practise follows from the marks, not from the empty answers.
    for (const auto& q : loaded.paper.questions()) result.results.push_back({q.id, q.marks, q.marks, grading::AUTO});
    db->submit_attempt(id, {}, result, 30);

    ResultPage* shown = open(*db->get_attempt(id));
    auto* table = shown->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    const auto questions = loaded.paper.questions();
    ASSERT_EQ(table->rowCount(), int(questions.size()));
    for (int r = 0; r < table->rowCount(); ++r) {
        if (questions[std::size_t(r)].type == "arithmetic") {
            EXPECT_EQ(table->item(r, 0)->text(), QStringLiteral("27 + 15 = ?"));
        }
    }
    // Compared by its beginning, since the button's text ends in a count; with nothing to practise
    // there must be no such button, not even one with (0).
    for (QPushButton* b : shown->findChildren<QPushButton*>()) EXPECT_FALSE(b->text().startsWith("Practise mistakes"));
    EXPECT_TRUE(has_button(shown, CERTIFICATE));
    EXPECT_TRUE(answers.errors.empty());
}

// Every number of the page is whole: the score as its marks add up
// (12345.75 + 0.1 + 0.2 as 12346.05), the child's answer, the right answers
// and each question's marks.
TEST_F(ResultPageTest, EveryNumberShowsWhole)
{
    // The usual six significant digits would turn 12345.75 into 12345.8, 1000000.5 into 1e+06 and
    // 0.00001 into 1e-05. The paper's numbers are chosen so that any such shortening shows in the
    // score or in a cell.
    const auto loaded = ilvor::testing::register_paper_copy(*db, QStringLiteral(ILVOR_FIXTURES_DIR "/whole_numbers.json"));
    const qint64 id = db->start_attempt(mia.id, loaded.paper);
    const storage::Responses responses = {
        {"load", "12345.75"}, {"line", "1000000.5"}, {"why", "It is made of iron."}};
    grading::AttemptResult result;
    for (const auto& q : loaded.paper.questions()) result.results.push_back({q.id, q.marks, q.marks, grading::AUTO});
    db->submit_attempt(id, responses, result, 30);

    ResultPage* shown = open(*db->get_attempt(id));
    EXPECT_EQ(label(shown, "Score")->text(), QStringLiteral("12346.05 / 12346.05"));
    auto* table = shown->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    // The child's answer, the right answers and the marks for each question, from table column 1
    // on; column 0, the question's text, is left out, hence the `column - 1` below.
    const std::array<std::array<const char*, 3>, 3> rows = {{
        {"12345.75 kg", "12345.75 / 1000000.5 / -2500000.5 / 0.00001 kg", "12345.75 / 12345.75"},
        {"1000000.5", "1000000.5", "0.1 / 0.1"},
        {"It is made of iron.", "It holds iron.", "0.2 / 0.2"},
    }};
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column <= 3; ++column)
            EXPECT_EQ(table->item(row, column)->text(), QString::fromUtf8(rows[row][column - 1])) << row << ", " << column;
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ResultPageTest, NewBadgesShowOnceInTheOrderGiven)
{
    const storage::Attempt attempt = finish({1, 1});
    rewards::Badge first, star;
    first.key = QStringLiteral("first");
    first.name = QStringLiteral("First test");
    star.key = QStringLiteral("star");
    star.name = QStringLiteral("Star pupil");

    ResultPage* shown = open(attempt, {first});
    ASSERT_NE(banner(shown), nullptr);
    EXPECT_EQ(banner(shown)->text(), QStringLiteral("New badge! \u2605 First test"));
    EXPECT_EQ(banner(shown)->objectName(), QStringLiteral("Section"));

    // The same attempt opened without badges: the banner comes from what the caller hands over, so
    // coming back to a result does not announce them again.
    shown = open(attempt);
    EXPECT_EQ(banner(shown), nullptr);

    // Handed over in the other order than they were made, to show that the page keeps the caller's
    // order, and with two of them the heading turns plural.
    shown = open(attempt, {star, first});
    ASSERT_NE(banner(shown), nullptr);
    EXPECT_EQ(banner(shown)->text(), QStringLiteral("New badges! \u2605 Star pupil, \u2605 First test"));
}

TEST_F(ResultPageTest, PrintingAndSavingTheResultSheet)
{
    const storage::Attempt attempt = finish({1, 0});
    ResultPage* shown = open(attempt);

    menu_entry(shown, "Print this result")->trigger();
    menu_entry(shown, "Print the question paper")->trigger();
    EXPECT_EQ(answers.dialogs, (std::vector<QString>{"Print - Quiz - result", "Print - Quiz"}));

    // Answers one file question. The second save further down finds nothing queued and so counts
    // as cancelled.
    answers.next_file(data.file(QStringLiteral("sheet.pdf")));
    menu_entry(shown, "Save this result as PDF")->trigger();
    ASSERT_EQ(answers.files_asked.size(), 1u);
    EXPECT_EQ(QFileInfo(answers.files_asked.back().initial).fileName(), QStringLiteral("Mia - Quiz.pdf"));
    EXPECT_GT(QFile(data.file(QStringLiteral("sheet.pdf"))).size(), 0);
    EXPECT_TRUE(answers.messages.empty());

    // Cancelled: nothing written, nothing said.
    menu_entry(shown, "Save this result as PDF")->trigger();
    EXPECT_EQ(answers.files_asked.size(), 2u);
    EXPECT_TRUE(answers.messages.empty());

    // A slash in a name or title never points the suggestion into another folder.
    const storage::Student slashed = db->add_student(QStringLiteral("../Mia"), 1);
    add_paper({.id = "slashed", .title = QStringLiteral("Sums/Take\\two")});
    window->show_result(finish_attempt(slashed, "slashed", {{"q1", 1.0}, {"q2", 1.0}}).id);
    menu_entry(page<ResultPage>(), "Save this result as PDF")->trigger();
    // fileName() keeps what follows the last slash, so a slash left in the name would cut this
    // text short. "../Mia" becomes "..-Mia", and both the slash and the backslash of the title
    // become "-".
    EXPECT_EQ(QFileInfo(answers.files_asked.back().initial).fileName(), QStringLiteral("..-Mia - Sums-Take-two.pdf"));
    EXPECT_NE(page<ResultPage>(), nullptr);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ResultPageTest, TheButtonsLeadBackToTheTestsOrToPractice)
{
    const storage::Attempt attempt = finish({1, 0});
    QTest::mouseClick(button(open(attempt), "Back to tests"), Qt::LeftButton);
    EXPECT_NE(page<pages::PapersPage>(), nullptr);

    // The window makes the practice test and starts it; until that is built it
    // reports why not and the result stays.
    ResultPage* shown = open(attempt);
    QTest::mouseClick(button(shown, "Practise mistakes (1)"), Qt::LeftButton);
    EXPECT_TRUE(page<pages::ExamPage>() != nullptr
                || (answers.errors.size() == 1 && page<ResultPage>() == shown));
}

TEST_F(ResultPageTest, ConfettiOnceShortlyAfterTheFirstShowOfAGoodResult)
{
    const storage::Attempt good = finish({1, 1, 1, 0});  // two stars
    // Waits for the confetti rather than a fixed time: a busy machine may be
    // late with the page's timer.
    const auto celebrates = [](ResultPage* page) {
        return ilvor::testing::wait_until([page] { return confetti(page) == 1; }, "the confetti");
    };
    ResultPage* shown = open(good);
    EXPECT_EQ(confetti(shown), 0);
    EXPECT_TRUE(celebrates(shown));
    // Showing the same page again must not start a second burst; the full delay is let pass so
    // that a late one would be counted.
    shown->hide();
    shown->show();
    ilvor::testing::let_delay_pass(CONFETTI_DELAY_MS);
    EXPECT_EQ(confetti(shown), 1);

    // Every newly built page of that result celebrates again.
    shown = open(good);
    EXPECT_TRUE(celebrates(shown));

    // A page replaced before its confetti starts nothing.
    open(good);
    window->show_papers(mia);
    ilvor::testing::let_delay_pass(CONFETTI_DELAY_MS);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ResultPageTest, NoConfettiForOneStarWithoutTheOptionOrBeforeSubmission)
{
    const storage::Attempt one_star = finish({1, 0, 0});
    const storage::Attempt good = finish({1, 1, 1});
    // A copy that keeps its full marks and loses the time of handing in, so that this alone can
    // hold the confetti back.
    storage::Attempt unsubmitted = good;
    unsubmitted.submitted_at.reset();
    const paper::Paper quiz = library::open_paper(*db->get_paper(good.paper_id, 1)).paper;

    ResultPage* shown = open(one_star);
    ilvor::testing::let_delay_pass(CONFETTI_DELAY_MS);
    EXPECT_EQ(confetti(shown), 0);

    // Built directly, because show_result takes an id and the attempt stored under it is handed
    // in.
    window->show_page(new ResultPage(db, unsubmitted, mia, quiz));
    ilvor::testing::let_delay_pass(CONFETTI_DELAY_MS);
    EXPECT_EQ(confetti(window->page()), 0);

    // Turned off last, so the two checks before it run with the option as it stands by default,
    // under which a good result does celebrate.
    settings::set(*db, settings::CELEBRATIONS, false);
    shown = open(good);
    ilvor::testing::let_delay_pass(CONFETTI_DELAY_MS);
    EXPECT_EQ(confetti(shown), 0);
}

TEST_F(ResultPageTest, NamesAndTitlesWithMarkupShowAsTyped)
{
    // Read as rich text, this would show as "& x" with the tags gone. Both the child's name and
    // the paper's title have to appear with every character as typed.
    const QString odd = QStringLiteral("<b>&amp; <i>x</i>");
    const storage::Student child = db->add_student(odd, 1);
    add_paper({.id = "odd", .title = odd});
    ResultPage* shown = open(finish_attempt(child, "odd", {{"q1", 1.0}, {"q2", 1.0}}));
    EXPECT_TRUE(shown_texts(shown).contains("Well done for finishing, " + odd + "!"));
    EXPECT_TRUE(shown_texts(shown).contains(odd));
}

}  // namespace

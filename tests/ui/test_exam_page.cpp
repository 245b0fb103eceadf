// The exam page inside the real main window: building, saving every change,
// moving and the palette, the clock, practice checks, finishing (also when the
// clock runs out while the finish or leave box is open), leaving, a missing
// picture and paper texts that look like markup.
#include "ui/pages/exam_page.h"

#include "core/base/clock.h"
#include "core/marking/grading.h"
#include "core/base/json.h"
#include "core/base/outside_file.h"
#include "core/papers/assets.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "core/storage/settings.h"
#include "core/storage/storage.h"
#include "support/ui/forwarding_interaction.h"
#include "support/claimed_png.h"
#include "support/flat_jpeg.h"
#include "support/database_peek.h"
#include "support/paper_file.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/buttons.h"
#include "support/ui/fake_speech.h"
#include "support/ui/fresh_text.h"
#include "support/ui/indicator_watch.h"
#include "support/ui/question_parts.h"
#include "support/ui/themed_app.h"
#include "support/ui/when_shown.h"
#include "support/unusual_files.h"
#include "support/ui/wait_until.h"
#include "printing/picture_file.h"
#include "ui/base/interaction.h"
#include "ui/window/main_window.h"
#include "ui/pages/result_page.h"
#include "ui/question_widgets/choice_widget.h"
#include "ui/question_widgets/factory.h"
#include "ui/question_widgets/match_widget.h"
#include "ui/question_widgets/text_widgets.h"
#include "ui/base/speech.h"
#include "ui/base/theme.h"
#include "ui/controls/text_thread.h"
#include "ui/controls/wrapped_text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <memory>
#include <vector>

using namespace ilvor;
using json::Json;
using main_window::MainWindow;
using pages::ExamPage;

namespace {

using ilvor::testing::find_button;

const QString FIXTURE = QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json");
const QString FINISH_ALL = QStringLiteral("Are you sure you want to finish the test?");
const QString TIME_UP = QStringLiteral("Time is up! Your answers have been saved.");
const QString NOT_STORED = QStringLiteral("Your test could not be saved yet. Your answers are still here.\n\n"
                                          "Wait a moment, then press \"Finish test\" again.");
const QString TIME_UP_NOT_STORED = QStringLiteral("Time is up, but your test could not be saved yet. Your answers "
                                                  "are still here, and the test will be saved as soon as it can.");
const QString NOT_AUTOSAVED = QStringLiteral("Your answers could not be saved just now. They are kept on the screen "
                                             "and will be saved again when you change an answer or finish the test.");

// Runs a hook when a message box with a given title opens, before the queued
// answer is given: the box is "open" while the hook runs.
class BoxHook final : public ilvor::testing::ForwardingInteraction {
public:
    BoxHook() : ForwardingInteraction(interaction::set_interaction(nullptr)) {}
    QMessageBox::StandardButton message(QWidget* parent, interaction::Box kind, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override
    {
        if (title == hook_title && hook) std::exchange(hook, {})();
        return ForwardingInteraction::message(parent, kind, title, text, buttons, default_button);
    }

    QString hook_title;
    std::function<void()> hook;
};

Json fixture_json()
{
    return json::parse_file(FIXTURE);
}

// The fixture document cut to its first `count` questions of section A, with a
// new title and duration (null for none).
Json small_paper(int count, const Json& duration, const QString& title = QStringLiteral("Quick quiz"))
{
    Json data = fixture_json();
    Json section = data["sections"][0];
    Json kept = Json::array();
    double marks = 0;
    for (int i = 0; i < count; ++i) {
        kept.push_back(section["questions"][i]);
        marks += kept.back()["marks"].get<double>();
    }
    section["questions"] = kept;
    data["sections"] = Json::array({section});
    data["total_marks"] = marks;
    data["duration_minutes"] = duration;
    data["title"] = title.toStdString();
    data["paper_id"] = "quick";
    return data;
}

void click(QWidget* root, const QString& text)
{
    QPushButton* button = find_button(*root, text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

std::vector<QPushButton*> palette_of(QWidget* root)
{
    std::vector<QPushButton*> out;
    for (auto* button : root->findChildren<QPushButton*>())
        if (button->objectName().startsWith(QStringLiteral("Palette"))) out.push_back(button);
    return out;
}

QStringList palette_names(QWidget* root)
{
    QStringList out;
    for (auto* button : palette_of(root)) out << button->objectName();
    return out;
}

QFrame* card_of(QWidget* root)
{
    return root->findChild<QFrame*>(QStringLiteral("Card"));
}

// The card's own labels: section heading, prompt, marks and picture.
std::vector<QLabel*> card_labels(QWidget* root)
{
    auto found = card_of(root)->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

QLabel* picture_label(QWidget* root)
{
    for (QLabel* label : card_labels(root))
        if (label->objectName().isEmpty()) return label;
    return nullptr;
}

QLabel* label_named(QWidget* root, const QString& name, int nth = 0)
{
    for (QLabel* label : root->findChildren<QLabel*>(name))
        if (nth-- == 0) return label;
    return nullptr;
}

QString progress_text(QWidget* root)
{
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("Muted")))
        if (label->text().startsWith(QStringLiteral("Question "))) return label->text();
    return {};
}

QString marks_text(QWidget* root)
{
    for (QLabel* label : card_labels(root))
        if (label->objectName() == QStringLiteral("Muted")) return label->text();
    return {};
}

QString section_text(QWidget* root)
{
    for (QLabel* label : card_labels(root))
        if (label->objectName() == QStringLiteral("Section")) return label->text();
    return {};
}

QLabel* feedback_of(QWidget* root)
{
    // The page's own "Section" labels are the title, the card's heading and the
    // feedback line; the feedback is the centred one.
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("Section")))
        if (label->alignment() == Qt::AlignCenter) return label;
    return nullptr;
}

QStackedWidget* stack_of(QWidget* root)
{
    return card_of(root)->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// The position of the question on screen, as its "Question N of M" line gives
// it; -1 when that line is missing.
int shown_index(QWidget* root)
{
    const QString text = progress_text(root);
    bool ok = false;
    const int number = text.section(QLatin1Char(' '), 1, 1).toInt(&ok);
    return ok ? number - 1 : -1;
}

// The question at index on screen, as a child brings it there: by its palette button.
void show_question(ExamPage* page, int index)
{
    if (shown_index(page) != index) QTest::mouseClick(palette_of(page).at(static_cast<std::size_t>(index)), Qt::LeftButton);
    ASSERT_EQ(shown_index(page), index);
}

// The answer widget on screen, which must be the one of the question at index.
template <class W>
W* answer_widget(ExamPage* page, int index)
{
    auto* widget = qobject_cast<W*>(stack_of(page)->currentWidget());
    EXPECT_EQ(shown_index(page), index);
    EXPECT_NE(widget, nullptr) << "question " << index + 1;
    return widget;
}

// Clicks option `option` (from 0) of the choice question at index.
void choose(ExamPage* page, int index, int option)
{
    show_question(page, index);
    auto* widget = answer_widget<question_widgets::ChoiceWidget>(page, index);
    QTest::mouseClick(ilvor::testing::option_buttons(*widget).at(option), Qt::LeftButton);
}

void type_into(ExamPage* page, int index, const QString& text)
{
    show_question(page, index);
    auto* widget = answer_widget<question_widgets::FillBlankWidget>(page, index);
    QLineEdit* box = ilvor::testing::entry<QLineEdit>(*widget);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// One turn of the page's one-second timer, as the event loop would give it.
void tick(QWidget* page)
{
    auto* ticker = page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(ticker, nullptr);
    ASSERT_TRUE(ticker->isActive());
    QMetaObject::invokeMethod(ticker, "timeout");
}

// Holds the text thread's shaping until let go, as a long text on a slow
// machine would hold it; from then on nothing is held. The hook runs on the
// text thread, which may still be in it as the test ends: what it waits on is
// shared with it, never the test's own. The bound only ends a failing test
// that would otherwise never let it go.
class HeldShaping {
public:
    HeldShaping()
        : previous_(text_thread::set_before_shaping([let_go = let_go_] {
              if (let_go->tryAcquire(1, ilvor::testing::WhenShown::BOUND_MS)) let_go->release();
          }))
    {
    }
    ~HeldShaping()
    {
        let_go();
        text_thread::set_before_shaping(previous_);
    }
    HeldShaping(const HeldShaping&) = delete;
    HeldShaping& operator=(const HeldShaping&) = delete;

    void let_go()
    {
        if (!let_go_->available()) let_go_->release();
    }

private:
    std::shared_ptr<QSemaphore> let_go_ = std::make_shared<QSemaphore>();
    std::function<void()> previous_;
};

// Holds the decoding of a question's pictures, as a very large picture or a
// slow disk would hold it, until let go; from then on nothing is held. The
// bound only ends a failing test that would otherwise never let it go.
// Decoding ahead on the pool is over before the hold goes.
class HeldDecoding {
public:
    HeldDecoding()
        : previous_(picture_file::set_before_decoding([this](const QString&) {
              if (let_go_.tryAcquire(1, ilvor::testing::WhenShown::BOUND_MS)) let_go_.release();
          }))
    {
    }
    ~HeldDecoding()
    {
        let_go();
        QThreadPool::globalInstance()->waitForDone();
        picture_file::set_before_decoding(previous_);
    }
    HeldDecoding(const HeldDecoding&) = delete;
    HeldDecoding& operator=(const HeldDecoding&) = delete;

    // On the window's thread.
    void let_go()
    {
        if (!let_go_.available()) let_go_.release();
    }

private:
    QSemaphore let_go_;
    picture_file::BeforeDecoding previous_;
};

class ExamPageTest : public ::testing::Test {
protected:
    ExamPageTest()
    {
        previous_factory_ = speech::set_engine_factory(
            [voice = voice] { return std::make_unique<ilvor::testing::FakeSpeechEngine>(voice); });
        clock::set_monotonic([this] { return now; });
        child = db->add_student(QStringLiteral("Asha"), 3);
        // Closing the window in a test must not end the application.
        QApplication::setQuitOnLastWindowClosed(false);
        window = std::make_unique<MainWindow>(db);
        window->show();
    }
    ~ExamPageTest() override
    {
        window.reset();
        QApplication::setQuitOnLastWindowClosed(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clock::set_monotonic({});
        speech::set_engine_factory(previous_factory_);
    }

    // Loads a paper document written into the data folder and registers it, so
    // that the result page can open it.
    paper::LoadedPaper install(const Json& data, const QString& name = QStringLiteral("paper.json"))
    {
        QDir().mkpath(places::papers_dir());
        const QString path = QDir(places::papers_dir()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json::dump_pretty(data));
        file.close();
        auto loaded = paper::load_paper(path);
        db->register_paper(loaded.paper, path, storage::ORIGIN_PURCHASED);
        return loaded;
    }

    // A paper document written beside a copy of the fixture's pictures in a
    // folder of the papers folder named `name`, loaded and registered.
    paper::LoadedPaper install_with_pictures(const Json& data, const QString& name)
    {
        const QString copy = ilvor::testing::copy_paper_to_papers_folder(FIXTURE, name);
        const QString path = ilvor::testing::write_paper_file(QFileInfo(copy).path(), data);
        QFile::remove(copy);
        auto loaded = paper::load_paper(path);
        db->register_paper(loaded.paper, path, storage::ORIGIN_PURCHASED);
        return loaded;
    }

    // The fixture paper, with its pictures, installed in the papers folder.
    paper::LoadedPaper all_types() { return ilvor::testing::register_paper_copy(*db, FIXTURE); }

    ExamPage* start(const paper::LoadedPaper& loaded, const QString& mode = storage::MODE_TEST)
    {
        const std::size_t before = db->list_attempts(child.id, false).size();
        window->show_exam(child, loaded.paper, loaded.key, mode);
        // The window shows its new page and paints it; the event loop's next
        // turn starts the clock, as it would at once on screen.
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        auto* page = qobject_cast<ExamPage*>(window->page());
        EXPECT_NE(page, nullptr);
        // The page has started one new attempt: the newest of the child's.
        const auto attempts = db->list_attempts(child.id, false);
        EXPECT_EQ(attempts.size(), before + 1);
        attempt_id = attempts.empty() ? 0 : attempts.front().id;
        return page;
    }

    // Whether the attempt of the page started last is stored as handed in.
    bool submitted() const
    {
        const auto attempt = db->get_attempt(attempt_id);
        EXPECT_TRUE(attempt);
        return attempt && attempt->submitted_at.has_value();
    }

    storage::StoredAnswer stored(qint64 attempt, const QString& qid)
    {
        const auto answers = db->get_responses(attempt);
        const auto found = answers.find(qid);
        return found == answers.end() ? storage::StoredAnswer{Json(), {}, {}, {}, {}} : found->second;
    }

    bool on_result_page() const { return qobject_cast<pages::ResultPage*>(window->page()) != nullptr; }

    ilvor::testing::TempDataDir data_dir;
    std::shared_ptr<storage::Database> db = std::make_shared<storage::Database>(library::open_database());
    std::shared_ptr<ilvor::testing::SpeechLog> voice = std::make_shared<ilvor::testing::SpeechLog>();
    double now = 5000.0;
    ilvor::testing::Answering answers;
    storage::Student child;
    std::unique_ptr<MainWindow> window;
    // The attempt the page started last writes.
    qint64 attempt_id = 0;

private:
    speech::EngineFactory previous_factory_;
};

// --- building -------------------------------------------------------------

TEST_F(ExamPageTest, StartsAnAttemptWithQuestionOneOnScreen)
{
    const auto loaded = all_types();
    for (const QString& mode : {storage::MODE_TEST, storage::MODE_PRACTICE}) {
        SCOPED_TRACE(mode.toStdString());
        ExamPage* page = start(loaded, mode);
        const bool practice = mode == storage::MODE_PRACTICE;

        EXPECT_EQ(window->page_title_text(),
                  practice ? QStringLiteral("Every Kind of Question  (practice)") : QStringLiteral("Every Kind of Question"));
        EXPECT_EQ(label_named(page, QStringLiteral("Section"))->text(), QStringLiteral("Every Kind of Question"));
        EXPECT_FALSE(window->home_button_visible());

        const auto attempt = db->get_attempt(attempt_id);
        ASSERT_TRUE(attempt);
        EXPECT_EQ(attempt->status, storage::IN_PROGRESS);
        EXPECT_EQ(attempt->mode, mode);
        EXPECT_TRUE(db->get_responses(attempt_id).empty());

        EXPECT_EQ(progress_text(page), QStringLiteral("Question 1 of 19"));
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("Prompt"))->text(), QStringLiteral("1.  Which number is even?"));
        EXPECT_EQ(section_text(page), QStringLiteral("Section A: Classic questions"));
        EXPECT_EQ(marks_text(page), QStringLiteral("1 mark"));
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("Timer"))->text(),
                  practice ? QStringLiteral("Time  00:00") : QStringLiteral("Time left  30:00"));

        const auto palette = palette_of(page);
        ASSERT_EQ(palette.size(), 19u);
        for (std::size_t i = 0; i < palette.size(); ++i) EXPECT_EQ(palette[i]->text(), QString::number(i + 1));
        EXPECT_EQ(palette[0]->objectName(), QStringLiteral("PaletteCurrent"));
        EXPECT_EQ(palette_names(page).count(QStringLiteral("Palette")), 18);

        EXPECT_FALSE(find_button(*page, QStringLiteral("\u25C0  Back"))->isEnabled());
        EXPECT_EQ(find_button(*page, QStringLiteral("Check my answer"))->isVisible(), practice);
        EXPECT_FALSE(feedback_of(page)->isVisible());
        EXPECT_TRUE(find_button(*page, QStringLiteral("\U0001F50A  Read aloud")));
    }
    // Leaving a test and starting the paper again gives a second attempt; the
    // first stays unfinished.
    const auto attempts = db->list_attempts(child.id, false);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].status, storage::IN_PROGRESS);
    EXPECT_EQ(attempts[1].status, storage::IN_PROGRESS);
}

TEST_F(ExamPageTest, ReadsTheQuestionOnScreenAloud)
{
    const auto loaded = all_types();
    ExamPage* page = start(loaded);
    QTest::mouseClick(palette_of(page)[2], Qt::LeftButton);
    click(page, QStringLiteral("\U0001F50A  Read aloud"));
    ASSERT_FALSE(voice->said.empty());
    EXPECT_EQ(voice->said.back(), speech::spoken_text(loaded.paper.questions()[2]));

    // With automatic reading every question shown is read; without a voice
    // there is no button and nothing is said.
    settings::set(*db, settings::TTS_AUTO, true);
    page = start(loaded);
    EXPECT_EQ(voice->said.back(), speech::spoken_text(loaded.paper.questions()[0]));
    click(page, QStringLiteral("Next  \u25B6"));
    EXPECT_EQ(voice->said.back(), speech::spoken_text(loaded.paper.questions()[1]));

    speech::set_engine_factory([] { return std::unique_ptr<speech::SpeechEngine>(); });
    voice->said.clear();
    page = start(loaded);
    EXPECT_EQ(find_button(*page, QStringLiteral("\U0001F50A  Read aloud")), nullptr);
    EXPECT_TRUE(voice->said.empty());
    EXPECT_TRUE(answers.errors.empty());
}

// --- saving and the palette ---------------------------------------------------

TEST_F(ExamPageTest, SavesEveryChangeForItsOwnQuestion)
{
    ExamPage* page = start(all_types());
    const qint64 attempt = attempt_id;

    QTest::mouseClick(palette_of(page)[2], Qt::LeftButton);
    type_into(page, 2, QStringLiteral("kit"));
    EXPECT_EQ(stored(attempt, QStringLiteral("fill_blank")).response, Json("kit"));
    QTest::keyClicks(ilvor::testing::entry<QLineEdit>(*answer_widget<question_widgets::FillBlankWidget>(page, 2)), QStringLiteral("ten"));
    EXPECT_EQ(stored(attempt, QStringLiteral("fill_blank")).response, Json("kitten"));
    EXPECT_EQ(palette_of(page)[2]->objectName(), QStringLiteral("PaletteCurrent"));

    // Each change is saved for the question it belongs to; the answers given
    // stay with their questions as the child moves on.
    choose(page, 1, 0);
    EXPECT_EQ(stored(attempt, QStringLiteral("true_false")).response, Json::array({"true"}));
    EXPECT_EQ(stored(attempt, QStringLiteral("mcq")).response, Json());
    show_question(page, 0);
    EXPECT_EQ(palette_names(page).mid(0, 4),
              (QStringList{"PaletteCurrent", "PaletteAnswered", "PaletteAnswered", "Palette"}));
    show_question(page, 2);
    EXPECT_EQ(ilvor::testing::entry<QLineEdit>(*answer_widget<question_widgets::FillBlankWidget>(page, 2))->text(), QStringLiteral("kitten"));

    // Clearing an answer saves the empty value; its button turns plain again.
    type_into(page, 2, QString());
    EXPECT_EQ(stored(attempt, QStringLiteral("fill_blank")).response, Json(""));
    show_question(page, 3);
    EXPECT_EQ(palette_of(page)[2]->objectName(), QStringLiteral("Palette"));
    EXPECT_EQ(db->get_attempt(attempt)->status, storage::IN_PROGRESS);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ExamPageTest, MovesBetweenQuestions)
{
    ExamPage* page = start(all_types());
    QPushButton* back = find_button(*page, QStringLiteral("\u25C0  Back"));
    QPushButton* next = find_button(*page, QStringLiteral("Next  \u25B6"));
    QPushButton* finish = find_button(*page, QStringLiteral("Finish test"));

    click(page, QStringLiteral("Next  \u25B6"));
    click(page, QStringLiteral("Next  \u25B6"));
    click(page, QStringLiteral("Next  \u25B6"));
    EXPECT_EQ(shown_index(page), 3);
    EXPECT_EQ(progress_text(page), QStringLiteral("Question 4 of 19"));
    EXPECT_EQ(marks_text(page), QStringLiteral("2 marks"));
    EXPECT_EQ(qobject_cast<question_widgets::QuestionWidget*>(stack_of(page)->currentWidget())->question().number, 4);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(finish->objectName().isEmpty());
    click(page, QStringLiteral("\u25C0  Back"));
    EXPECT_EQ(shown_index(page), 2);
    // A question's widget is built when it is first shown, and only then.
    EXPECT_EQ(stack_of(page)->findChildren<question_widgets::QuestionWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
              4);

    // The second section, a picture above a spelling question, and none above
    // the picture types that show it themselves.
    QTest::mouseClick(palette_of(page)[17], Qt::LeftButton);
    EXPECT_EQ(section_text(page), QStringLiteral("Section B: Pictures and puzzles"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("Prompt"))->text(), QStringLiteral("18.  Spell the animal that barks."));
    ASSERT_TRUE(picture_label(page)->isVisible());
    EXPECT_EQ(picture_label(page)->pixmap().height(), 220);
    QTest::mouseClick(palette_of(page)[11], Qt::LeftButton);
    EXPECT_FALSE(picture_label(page)->isVisible());
    EXPECT_TRUE(picture_label(page)->pixmap().isNull());

    // The last question: no Next, Finish is the primary button.
    QTest::mouseClick(palette_of(page)[18], Qt::LeftButton);
    EXPECT_FALSE(next->isVisible());
    EXPECT_EQ(finish->objectName(), QStringLiteral("Primary"));
    EXPECT_EQ(marks_text(page), QStringLiteral("3 marks"));
    QTest::mouseClick(palette_of(page)[0], Qt::LeftButton);
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(finish->objectName().isEmpty());
    EXPECT_FALSE(back->isEnabled());
}

TEST_F(ExamPageTest, EachQuestionOpensAtTheTopOfTheCard)
{
    // Tall written questions after a short one, in the program's look and the
    // smallest window.
    Json data = small_paper(1, Json());
    const Json written = fixture_json()["sections"][1]["questions"].back();
    ASSERT_EQ(written["type"], "short_answer");
    for (int i = 0; i < 3; ++i) {
        Json question = written;
        question["id"] = "written" + std::to_string(i);
        question["answer_lines"] = 12;
        data["sections"][0]["questions"].push_back(question);
    }
    data["total_marks"] = 10;
    ilvor::testing::ThemedApp look;
    window->resize(window->minimumSize());
    ExamPage* page = start(install(data));
    auto* card_area = qobject_cast<QScrollArea*>(card_of(page)->parentWidget()->parentWidget());
    ASSERT_NE(card_area, nullptr);
    QScrollBar* bar = card_area->verticalScrollBar();

    for (int from = 1; from < 3; ++from) {
        SCOPED_TRACE(from);
        show_question(page, from);
        QApplication::processEvents();
        ASSERT_GT(bar->maximum(), 100);  // tall enough to scroll
        bar->setValue(bar->maximum());   // the child scrolls down to write
        QApplication::processEvents();
        click(page, QStringLiteral("Next  \u25B6"));
        QApplication::processEvents();
        EXPECT_GT(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 0);
    }
    // Back to the short first question, and again to a tall one.
    show_question(page, 0);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    show_question(page, 3);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);

    // Every kind of question, one after the other as Next gives them.
    page = start(all_types());
    bar = qobject_cast<QScrollArea*>(card_of(page)->parentWidget()->parentWidget())->verticalScrollBar();
    for (int i = 1; i < 19; ++i) {
        click(page, QStringLiteral("Next  \u25B6"));
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), 0) << "question " << i + 1;
    }
}

TEST_F(ExamPageTest, EveryKindOfAnswerSitsRightUnderItsQuestion)
{
    // The gap between the card's last text (or picture) and the answer
    // widget's first visible part, for each kind of question, in the smallest
    // window and the usual one.
    ilvor::testing::ThemedApp look;
    const auto loaded = all_types();
    for (const QSize size : {window->minimumSize(), QSize(1100, 780)}) {
        window->resize(size);
        ExamPage* page = start(loaded);
        for (int i = 0; i < 19; ++i) {
            show_question(page, i);
            QApplication::processEvents();
            QWidget* card = card_of(page);
            int above = 0;
            for (QLabel* label : card_labels(page))
                if (label->isVisible()) above = std::max(above, label->geometry().bottom());
            // The first row of the answer widget with anything painted on it.
            QWidget* answer = stack_of(page)->currentWidget();
            const QImage image = answer->grab().toImage();
            const QRgb background = image.pixel(0, 0);
            int first = image.height();
            for (int y = 0; y < image.height() && first == image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != background) {
                        first = y;
                        break;
                    }
            const int gap = answer->mapTo(card, QPoint(0, first)).y() - above;
            // Room for a drawing's own margins, not for a widget floating down.
            EXPECT_LE(gap, 60) << qobject_cast<question_widgets::QuestionWidget*>(answer)->question().type.toStdString()
                               << " at " << size.width() << "x" << size.height();
        }
    }
}

// A word wider than the card (a 400-letter option, a long word in the prompt
// or the paper's title) breaks inside the card instead of widening it into a
// sideways scroll; the texts themselves stay as written.
TEST_F(ExamPageTest, WordsWiderThanTheCardWrapInsideIt)
{
    ilvor::testing::ThemedApp look;
    const QString option(400, u'W');
    const QString word = QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis").repeated(4);
    Json data = small_paper(2, 30, QStringLiteral("Title") + word);
    data["sections"][0]["questions"][0]["prompt"] = ("Which is it? " + word).toStdString();
    data["sections"][0]["questions"][0]["options"][1]["text"] = option.toStdString();
    const auto loaded = install(data);
    window->resize(1024, 600);
    ExamPage* page = start(loaded);
    QApplication::processEvents();

    QScrollArea* card_area = nullptr;
    for (auto* area : page->findChildren<QScrollArea*>())
        if (area->widget() == card_of(page)) card_area = area;
    ASSERT_NE(card_area, nullptr);
    for (auto* area : page->findChildren<QAbstractScrollArea*>())
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_LE(card_of(page)->width(), card_area->viewport()->width());

    QPushButton* long_option = find_button(*page, QStringLiteral("  B.   ") + option);
    ASSERT_NE(long_option, nullptr);
    EXPECT_LE(long_option->geometry().right(), card_of(page)->width());
    EXPECT_GE(long_option->height(), 3 * long_option->fontMetrics().height());  // several lines
    QLabel* prompt = page->findChild<QLabel*>(QStringLiteral("Prompt"));
    EXPECT_EQ(prompt->text(), QStringLiteral("1.  Which is it? ") + word);
    EXPECT_LE(prompt->mapTo(card_of(page), QPoint(prompt->width(), 0)).x(), card_of(page)->width());

    // The long option is still chosen with a click, and the title bar of the
    // page keeps the window's width.
    QTest::mouseClick(long_option, Qt::LeftButton);
    EXPECT_TRUE(long_option->isChecked());
    EXPECT_LE(page->width(), window->width());
}

// Mended: the matching cards' keyboard ring was cut at the scroll area's
// edge. On a small screen the ring round the card the keys are on is seen
// whole as the focus comes in and after every move.
TEST_F(ExamPageTest, TheMatchingRingIsSeenWholeAtEveryCardOnASmallScreen)
{
    ilvor::testing::ThemedApp look;
    // Six pairs: more cards than a small screen shows at once.
    Json data = fixture_json();
    Json match;
    for (const auto& section : data["sections"])
        for (const auto& question : section["questions"])
            if (question["type"] == "match") match = question;
    match["left"] = match["right"] = Json::array();
    match["answer"]["pairs"] = Json::object();
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        match["left"].push_back(Json{{"id", "l" + n}, {"text", "Left " + n}});
        match["right"].push_back(Json{{"id", "r" + n}, {"text", "Right " + n}});
        match["answer"]["pairs"]["l" + n] = "r" + n;
    }
    data["sections"] = Json::array({data["sections"][0]});
    data["sections"][0]["questions"] = Json::array({match});
    data["total_marks"] = match["marks"];
    const auto loaded = install_with_pictures(data, QStringLiteral("pairs"));
    window->resize(1024, 540);
    ExamPage* page = start(loaded);
    QApplication::processEvents();
    auto* cards = answer_widget<question_widgets::MatchWidget>(page, 0);
    ASSERT_NE(cards, nullptr);
    QWidget* viewport = card_of(page)->parentWidget();
    const auto ring_seen = [&](const QString& side, const QString& id) {
        // The ring is drawn 5 pixels round the card with a 3-pixel pen.
        const QRectF card = cards->card_rect({side, id});
        EXPECT_FALSE(card.isEmpty()) << id.toStdString();
        const QRectF ring = card.adjusted(-7, -7, 7, 7);
        const QRect place(cards->mapTo(viewport, ring.topLeft().toPoint()), ring.size().toSize());
        return viewport->rect().contains(place);
    };
    // The focus comes back to the cards by Shift+Tab from the buttons below,
    // the page scrolled to its foot.
    QApplication::setActiveWindow(window.get());
    find_button(*page, QStringLiteral("Finish test"))->setFocus(Qt::TabFocusReason);
    QScrollArea* area = qobject_cast<QScrollArea*>(viewport->parentWidget());
    ASSERT_NE(area, nullptr);
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the question fits: nothing to scroll";
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    cards->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return cards->hasFocus(); }, "the keyboard on the cards"));
    EXPECT_TRUE(ring_seen(QStringLiteral("L"), QStringLiteral("l1")));
    const struct {
        Qt::Key key;
        const char* side;
        const char* id;
    } moves[] = {{Qt::Key_Down, "L", "l2"}, {Qt::Key_Down, "L", "l3"}, {Qt::Key_Down, "L", "l4"},
                 {Qt::Key_Down, "L", "l5"}, {Qt::Key_Down, "L", "l6"}, {Qt::Key_Right, "R", "r6"},
                 {Qt::Key_Up, "R", "r5"}, {Qt::Key_Up, "R", "r4"}, {Qt::Key_Up, "R", "r3"},
                 {Qt::Key_Up, "R", "r2"}, {Qt::Key_Up, "R", "r1"}, {Qt::Key_Left, "L", "l1"}};
    for (const auto& move : moves) {
        QTest::keyClick(cards, move.key);
        EXPECT_TRUE(ring_seen(QString::fromLatin1(move.side), QString::fromLatin1(move.id))) << move.id;
    }
    // By the page's own Tab and Shift+Tab: the keys on the lowest card, out of
    // the cards and back in, the ring is seen there.
    for (int i = 0; i < 5; ++i) QTest::keyClick(cards, Qt::Key_Down);
    QTest::keyClick(cards, Qt::Key_Tab);
    ASSERT_FALSE(cards->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(cards->hasFocus());
    EXPECT_TRUE(ring_seen(QStringLiteral("L"), QStringLiteral("l6"))) << "back in by Shift+Tab";
}

// Mended: a labelled picture opened scrolled past its question, its first
// control brought into view on a 1024x600 screen. Each kind first on its
// paper: the page opens with the question's prompt in view.
TEST_F(ExamPageTest, EveryKindOpensWithItsPromptInViewOnASmallScreen)
{
    ilvor::testing::ThemedApp look;
    const Json fixture = fixture_json();
    std::vector<Json> every;
    for (const auto& section : fixture["sections"])
        for (const auto& question : section["questions"]) every.push_back(question);
    window->resize(1024, 540);  // a 1024x600 screen less its panel and the title bar
    for (std::size_t i = 0; i < every.size(); ++i) {
        const std::string kind = every[i]["type"].get<std::string>();
        SCOPED_TRACE(kind);
        Json data = fixture;
        data["paper_id"] = "first-" + std::to_string(i);
        data["sections"] = Json::array({data["sections"][0]});
        data["sections"][0]["questions"] = Json::array({every[i]});
        data["total_marks"] = every[i]["marks"];
        const auto loaded = install_with_pictures(data, QString::number(i));
        ExamPage* page = start(loaded);
        // The window gives the page's first control the focus.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->isAncestorOf(QApplication::focusWidget()); }, 20000))
            << "the keyboard never came to the page";
        QLabel* prompt = page->findChild<QLabel*>(QStringLiteral("Prompt"));
        QWidget* viewport = prompt->parentWidget()->parentWidget();
        const QRect place(prompt->mapTo(viewport, QPoint(0, 0)), prompt->size());
        EXPECT_GE(place.top(), 0);
        EXPECT_LE(place.top() + prompt->fontMetrics().height(), viewport->height());
    }
}

// Every kind of question with each of its texts (options, cards, items,
// groups, labels, the words of a sentence) one 400-letter word: the answer
// stays inside the card, without a sideways scroll, at the smallest window.
TEST_F(ExamPageTest, EveryKindOfAnswerKeepsAnUnbrokenWordInTheCard)
{
    ilvor::testing::ThemedApp look;
    const QString word(400, u'W');
    Json data = fixture_json();
    for (auto& section : data["sections"])
        for (auto& question : section["questions"]) {
            for (const char* list : {"options", "left", "right", "items", "groups", "labels"})
                if (question.contains(list))
                    for (auto& entry : question[list])
                        if (entry.contains("text")) entry["text"] = word.toStdString();
            if (question["type"] == "make_sentence") {
                const std::string sentence = "The " + word.left(390).toStdString() + " sat.";  // 400 at most
                question["sentence"] = sentence;
                question["answer"]["accepted"] = Json::array({sentence});
            }
        }
    const auto loaded = install_with_pictures(data, QStringLiteral("long"));
    window->resize(1024, 600);
    ExamPage* page = start(loaded);
    QScrollArea* card_area = nullptr;
    for (auto* area : page->findChildren<QScrollArea*>())
        if (area->widget() == card_of(page)) card_area = area;
    ASSERT_NE(card_area, nullptr);

    for (int i = 0; i < int(loaded.paper.questions().size()); ++i) {
        show_question(page, i);
        QApplication::processEvents();
        QApplication::processEvents();  // a scroll bar shows or hides a turn after its range changes
        auto* answer = qobject_cast<question_widgets::QuestionWidget*>(stack_of(page)->currentWidget());
        ASSERT_NE(answer, nullptr);
        const std::string kind = answer->question().type.toStdString();
        for (auto* area : page->findChildren<QAbstractScrollArea*>())
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << kind;
        EXPECT_LE(card_of(page)->width(), card_area->viewport()->width()) << kind;
        // No button of the answer reaches past the card's right edge, and one
        // carrying the long word shows it on several lines.
        for (auto* button : answer->findChildren<QAbstractButton*>()) {
            if (!button->isVisible()) continue;
            EXPECT_LE(button->mapTo(card_of(page), QPoint(button->width(), 0)).x(), card_of(page)->width()) << kind;
            if (button->text().contains(word) && qobject_cast<QPushButton*>(button)) {
                EXPECT_GE(button->height(), 3 * button->fontMetrics().height()) << kind;
            }
        }
        // A matching card is as tall as its lines, never clipped at its foot.
        if (auto* match = qobject_cast<question_widgets::MatchWidget*>(answer)) {
            QFont card_font = match->font();
            card_font.setPixelSize(19);
            card_font.setBold(true);
            const QRectF card = match->card_rect({QStringLiteral("L"), match->question().left.front().id});
            EXPECT_GE(card.height(), wrapped_text::height_for(word, card_font, int(card.width()) - 24)) << kind;
            EXPECT_LE(card.bottom(), match->height());
        }
    }
}

TEST_F(ExamPageTest, ShowsMarksAndSectionsAsWritten)
{
    Json data = small_paper(3, Json());
    data["sections"][0]["title"] = "";
    data["sections"][0]["questions"][0]["marks"] = 1.0;
    data["sections"][0]["questions"][1]["marks"] = 0.5;
    data["sections"][0]["questions"][2]["marks"] = 1.5;
    data["total_marks"] = 3.0;
    ExamPage* page = start(install(data));
    const QStringList expected = {"1 mark", "0.5 marks", "1.5 marks"};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(palette_of(page)[static_cast<std::size_t>(i)], Qt::LeftButton);
        EXPECT_EQ(marks_text(page), expected[i]);
        EXPECT_EQ(section_text(page), QString());
    }
}

TEST_F(ExamPageTest, ALongPaperWrapsItsPaletteIntoReadableRows)
{
    // Fifty questions of every type, pictures included.
    Json data = fixture_json();
    Json all = Json::array();
    for (const auto& section : data["sections"])
        for (const auto& question : section["questions"]) all.push_back(question);
    Json questions = Json::array();
    double marks = 0;
    for (std::size_t i = 0; i < 50; ++i) {
        Json question = all[i % all.size()];
        question["id"] = question["id"].get<std::string>() + std::to_string(i);
        marks += question["marks"].get<double>();
        questions.push_back(question);
    }
    data["sections"] = Json::array({data["sections"][0]});
    data["sections"][0]["questions"] = questions;
    data["total_marks"] = marks;
    const auto loaded = paper::paper_from_dict(data, QStringLiteral(ILVOR_FIXTURES_DIR));
    // In the program's own look, whose palette buttons are round and 34 px wide.
    struct Look {
        Look() { qApp->setStyleSheet(theme::STYLESHEET()); }
        ~Look() { qApp->setStyleSheet(QString()); }
    } look;
    window->resize(1100, 780);
    ExamPage* page = start(loaded);
    QCoreApplication::processEvents();

    const auto palette = palette_of(page);
    ASSERT_EQ(palette.size(), 50u);
    // Side by side, then on in further rows: none squeezed, none over another,
    // none beyond the page's edge.
    int rows = 1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const QRect place(palette[i]->mapTo(page, QPoint(0, 0)), palette[i]->size());
        EXPECT_TRUE(page->rect().contains(place)) << i;
        EXPECT_GE(palette[i]->width(), palette[i]->sizeHint().width()) << "button squeezed at " << i;
        if (i == 0) continue;
        const QRect before(palette[i - 1]->mapTo(page, QPoint(0, 0)), palette[i - 1]->size());
        if (place.y() == before.y())
            EXPECT_GT(place.x(), before.right()) << "buttons overlap at " << i;
        else if (place.y() > before.bottom())
            ++rows;
        else
            ADD_FAILURE() << "button " << i << " is neither beside nor below the one before";
    }
    EXPECT_GE(rows, 2);
    // The card is as tall as the question on screen, not as the tallest
    // question: a short multiple-choice question needs no scrolling.
    auto* card_area = qobject_cast<QScrollArea*>(card_of(page)->parentWidget()->parentWidget());
    ASSERT_NE(card_area, nullptr);
    EXPECT_EQ(card_area->verticalScrollBar()->maximum(), 0);

    // The last question's button marks it as the one on screen.
    QTest::mouseClick(palette.back(), Qt::LeftButton);
    EXPECT_EQ(palette.back()->objectName(), QStringLiteral("PaletteCurrent"));
    EXPECT_EQ(shown_index(page), 49);
    EXPECT_TRUE(answers.errors.empty());
}

// --- the clock ---------------------------------------------------------------

TEST_F(ExamPageTest, ClockCountsDownOrUp)
{
    struct Case {
        Json duration;
        QString mode;
        double after;  // seconds since the page was built
        QString text;
        bool red;
    } const cases[] = {
        {30, storage::MODE_TEST, 0, "Time left  30:00", false},
        {30, storage::MODE_TEST, 1739.9, "Time left  01:01", false},
        {30, storage::MODE_TEST, 1740.2, "Time left  01:00", true},
        {30, storage::MODE_TEST, 1795, "Time left  00:05", true},
        {120, storage::MODE_TEST, 0, "Time left  120:00", false},
        {Json(), storage::MODE_TEST, 727.5, "Time  12:07", false},
        {0, storage::MODE_TEST, 4000, "Time  66:40", false},
        {-5, storage::MODE_TEST, 60, "Time  01:00", false},
        {30, storage::MODE_PRACTICE, 3600, "Time  60:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.text + QStringLiteral(" ") + c.mode).toStdString());
        now = 5000.0;
        ExamPage* page = start(install(small_paper(2, c.duration)), c.mode);
        now += c.after;
        tick(page);
        QLabel* clock = page->findChild<QLabel*>(QStringLiteral("Timer"));
        EXPECT_EQ(clock->text(), c.text);
        EXPECT_EQ(clock->styleSheet(), c.red ? QStringLiteral("color: #B91C1C;") : QString());
        EXPECT_FALSE(submitted());
    }
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(ExamPageTest, CountdownSubmitsWhatWasAnsweredWhenTimeRunsOut)
{
    ExamPage* page = start(install(small_paper(3, 1)));
    QPointer<ExamPage> alive = page;
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("Timer"))->styleSheet(), QStringLiteral("color: #B91C1C;"));
    choose(page, 0, 1);
    choose(page, 1, 1);
    now += 60.4;
    tick(page);

    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("Timer"))->text(), QStringLiteral("Time's up!"));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().title, QStringLiteral("Time's up!"));
    EXPECT_EQ(answers.last().text, TIME_UP);
    const auto attempt = db->get_attempt(attempt_id);
    EXPECT_EQ(attempt->status, storage::GRADED);
    EXPECT_EQ(attempt->score, 1.0);  // 4 is even; "false" is wrong
    EXPECT_EQ(attempt->time_taken_s, 60);
    EXPECT_EQ(stored(attempt_id, QStringLiteral("mcq")).score, 1.0);
    EXPECT_TRUE(on_result_page());
    EXPECT_FALSE(page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly)->isActive());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(answers.errors.empty());
}

// The child's clock starts when question 1 and its answers are first painted:
// the time the page takes to be built, laid out and painted is not the
// child's (not even the painting of answers below the question, as slow as
// it may be), and nothing runs out or is submitted before.
TEST_F(ExamPageTest, TheClockStartsWhenTheQuestionIsOnScreen)
{
    const auto loaded = install(small_paper(2, 30));
    window->show_exam(child, loaded.paper, loaded.key, storage::MODE_TEST);
    auto* page = qobject_cast<ExamPage*>(window->page());
    ASSERT_NE(page, nullptr);
    QLabel* timer = page->findChild<QLabel*>(QStringLiteral("Timer"));
    EXPECT_EQ(timer->text(), QStringLiteral("Time left  30:00"));

    // Built but not yet painted: an hour goes by.
    now += 3600;
    tick(page);
    EXPECT_EQ(timer->text(), QStringLiteral("Time left  30:00"));
    EXPECT_EQ(window->page(), page);
    EXPECT_TRUE(answers.messages.empty());

    // Painting each answer of question 1 takes ten minutes.
    struct SlowPaint : QObject {
        double& now;
        explicit SlowPaint(double& clock) : now(clock) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) now += 600;
            return false;
        }
    } slow(now);
    auto* answer = answer_widget<question_widgets::QuestionWidget>(page, 0);
    ASSERT_NE(answer, nullptr);
    for (QWidget* part : answer->findChildren<QWidget*>()) part->installEventFilter(&slow);

    // On the screen, the clock runs from there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), ilvor::testing::WhenShown::BOUND_MS))
        << "the window never came on the screen";
    QCoreApplication::processEvents();
    for (QWidget* part : answer->findChildren<QWidget*>()) part->removeEventFilter(&slow);
    now += 65;
    tick(page);
    EXPECT_EQ(timer->text(), QStringLiteral("Time left  28:55"));
    const auto attempts = db->list_attempts(child.id, false);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts.front().status, storage::IN_PROGRESS);
}

// A question's words or its answers' with many colour pictures are shaped on
// the text thread and stay blank until they come: the child's clock starts
// only once they are on the screen. The shaping is held, as a long text on a
// slow machine holds it, while ten minutes pass.
TEST_F(ExamPageTest, TheClockWaitsForTheQuestionsTextsFromTheTextThread)
{
    QString flags;
    for (int i = 0; i < 70; ++i)
        flags += (i % 2 ? QStringLiteral("\U0001F1EE\U0001F1F3") : QStringLiteral("\U0001F1EF\U0001F1F5"))
                 + (i % 7 == 6 ? QStringLiteral(" \u0645\u0631\u062D\u0628\u0627 123 ") : QString());
    const struct {
        const char* what;
        bool prompt;
        bool option;
    } cases[] = {{"the prompt", true, false}, {"an option", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json data = small_paper(2, 30);
        Json& question = data["sections"][0]["questions"][0];
        ASSERT_EQ(question["type"], "mcq");
        // Texts of their own, none shaped before.
        const QString own = ilvor::testing::fresh_text(flags + QString::fromUtf8(c.what));
        if (c.prompt) question["prompt"] = (QStringLiteral("Which flag? ") + own).toStdString();
        if (c.option) question["options"][1]["text"] = own.toStdString();

        HeldShaping held;
        ExamPage* page = start(install(data));
        QLabel* timer = page->findChild<QLabel*>(QStringLiteral("Timer"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), ilvor::testing::WhenShown::BOUND_MS))
            << "the window never came on the screen";
        ASSERT_TRUE(ilvor::testing::wait_until([] { return text_thread::pending(); },
                                               "the question's texts asked of the text thread"));
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        now += 600;
        tick(page);
        EXPECT_EQ(timer->text(), QStringLiteral("Time left  30:00"));

        // Once its texts have come and are painted, the clock runs from there:
        // a second a turn until it shows.
        held.let_go();
        ilvor::testing::wait_until(
            [&] {
                now += 1;
                tick(page);
                return timer->text() != QStringLiteral("Time left  30:00");
            },
            "the clock started once the question's texts had come");
        EXPECT_FALSE(text_thread::pending());
        EXPECT_EQ(timer->text(), QStringLiteral("Time left  29:59"));
        now += 64;
        tick(page);
        EXPECT_EQ(timer->text(), QStringLiteral("Time left  28:55"));
        EXPECT_TRUE(answers.errors.empty());
    }
}

// A text of many colour pictures still shaped for something else (a label
// of another window here) holds nothing: the clock starts as soon as the
// question's own words and options are painted.
TEST_F(ExamPageTest, TheClockStartsWhileTextsOwedElsewhereAreShaped)
{
    QString flags;
    for (int i = 0; i < 70; ++i) flags += QStringLiteral("\U0001F1EF\U0001F1F5");
    const HeldShaping held;
    wrapped_text::WrappedLabel elsewhere(ilvor::testing::fresh_text(flags + QStringLiteral(" elsewhere")));
    elsewhere.sizeHint();
    ASSERT_TRUE(text_thread::pending()) << "the other label's text was not asked of the text thread";

    ExamPage* page = start(install(small_paper(2, 30)));
    QLabel* timer = page->findChild<QLabel*>(QStringLiteral("Timer"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), ilvor::testing::WhenShown::BOUND_MS))
        << "the window never came on the screen";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        now += 1;
        tick(page);
        return timer->text() != QStringLiteral("Time left  30:00");
    }, ilvor::testing::WhenShown::BOUND_MS)) << "the clock never started while another widget's text was shaped";
    EXPECT_TRUE(text_thread::pending());
    EXPECT_EQ(timer->text(), QStringLiteral("Time left  29:59"));
    EXPECT_TRUE(answers.errors.empty());
}

// --- practice -----------------------------------------------------------------

TEST_F(ExamPageTest, PracticeGivesASecondTry)
{
    ExamPage* page = start(all_types(), storage::MODE_PRACTICE);
    QLabel* feedback = feedback_of(page);
    QPushButton* check = find_button(*page, QStringLiteral("Check my answer"));
    auto* mcq = answer_widget<question_widgets::ChoiceWidget>(page, 0);
    const auto colour = [&] { return feedback->styleSheet().section(QLatin1Char(';'), 0, 0); };

    // Nothing given: a grey note that counts for nothing and is not read.
    click(page, QStringLiteral("Check my answer"));
    EXPECT_EQ(feedback->text(), QStringLiteral("Answer the question first, then check."));
    EXPECT_EQ(colour(), QStringLiteral("color: #6B6880"));
    EXPECT_TRUE(voice->said.empty());

    // A wrong first try: a hint, still open.
    choose(page, 0, 0);
    click(page, QStringLiteral("Check my answer"));
    EXPECT_EQ(feedback->text(), QStringLiteral("Not quite - have another try!  Hint: Even numbers end in 0, 2, 4, 6 or 8."));
    EXPECT_EQ(feedback->styleSheet(), QStringLiteral("color: #B45309; font-size: 22px; font-weight: 700; padding: 6px;"));
    EXPECT_TRUE(feedback->isVisible());
    EXPECT_TRUE(mcq->isEnabled());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_EQ(voice->said, QStringList{feedback->text()});

    // A wrong second try: the explanation, locked.
    choose(page, 0, 2);
    click(page, QStringLiteral("Check my answer"));
    EXPECT_EQ(feedback->text(),
              QStringLiteral("Good try! Let's go on to the next one.  4 can be split into two equal groups."));
    EXPECT_EQ(colour(), QStringLiteral("color: #B91C1C"));
    EXPECT_FALSE(mcq->isEnabled());
    EXPECT_FALSE(check->isEnabled());

    // Another question starts afresh; coming back shows the judgement again.
    click(page, QStringLiteral("Next  \u25B6"));
    EXPECT_FALSE(feedback->isVisible());
    EXPECT_TRUE(check->isEnabled());
    choose(page, 1, 0);
    click(page, QStringLiteral("Check my answer"));
    EXPECT_EQ(feedback->text(), QStringLiteral("\u2713  Well done, that's right!"));
    EXPECT_EQ(colour(), QStringLiteral("color: #15803D"));
    EXPECT_FALSE(answer_widget<question_widgets::ChoiceWidget>(page, 1)->isEnabled());
    click(page, QStringLiteral("\u25C0  Back"));
    EXPECT_TRUE(feedback->text().startsWith(QStringLiteral("Good try!")));
    EXPECT_FALSE(check->isEnabled());

    // Right at the second try, on a question without a hint.
    QTest::mouseClick(palette_of(page)[2], Qt::LeftButton);
    type_into(page, 2, QStringLiteral("puppy"));
    click(page, QStringLiteral("Check my answer"));
    EXPECT_EQ(feedback->text(), QStringLiteral("Not quite - have another try!"));
    type_into(page, 2, QStringLiteral("Kitten"));
    click(page, QStringLiteral("Check my answer"));
    EXPECT_EQ(feedback->text(), QStringLiteral("\u2713  Well done, that's right!"));

    // The answers were saved as given; the tries are not part of the attempt.
    EXPECT_EQ(stored(attempt_id, QStringLiteral("mcq")).response, Json::array({"c"}));
    EXPECT_EQ(stored(attempt_id, QStringLiteral("fill_blank")).response, Json("Kitten"));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ExamPageTest, PracticeJudgesPartAndWrittenAnswers)
{
    ExamPage* page = start(all_types(), storage::MODE_PRACTICE);
    QLabel* feedback = feedback_of(page);

    // Half the marks of a two-blank question count as a wrong try.
    QTest::mouseClick(palette_of(page)[3], Qt::LeftButton);
    auto* blanks = answer_widget<question_widgets::MultiBlankWidget>(page, 3);
    QTest::keyClicks(blanks->findChildren<QLineEdit*>().at(0), QStringLiteral("red"));
    QTest::keyClicks(blanks->findChildren<QLineEdit*>().at(1), QStringLiteral("green"));
    click(page, QStringLiteral("Check my answer"));
    EXPECT_TRUE(feedback->text().startsWith(QStringLiteral("Not quite")));

    // A written answer is never judged here, however often the child asks.
    QTest::mouseClick(palette_of(page)[18], Qt::LeftButton);
    auto* written = answer_widget<question_widgets::ShortAnswerWidget>(page, 18);
    QTest::keyClicks(ilvor::testing::entry<QPlainTextEdit>(*written), QStringLiteral("To stay healthy."));
    for (int i = 0; i < 3; ++i) {
        click(page, QStringLiteral("Check my answer"));
        EXPECT_EQ(feedback->text(), QStringLiteral("A grown-up will mark this one."));
    }
    EXPECT_TRUE(written->isEnabled());
    EXPECT_TRUE(find_button(*page, QStringLiteral("Check my answer"))->isEnabled());
    // Coming back after a grey note shows nothing.
    click(page, QStringLiteral("\u25C0  Back"));
    click(page, QStringLiteral("Next  \u25B6"));
    EXPECT_FALSE(feedback->isVisible());
}

// --- finishing -------------------------------------------------------------------

TEST_F(ExamPageTest, FinishingMarksAndStoresTheAttempt)
{
    ExamPage* page = start(all_types());
    QPointer<ExamPage> alive = page;
    choose(page, 0, 1);  // right
    choose(page, 1, 1);  // wrong
    type_into(page, 2, QStringLiteral("kitten"));
    now += 95.7;

    // Return alone answers No: nothing happens, the clock goes on.
    answers.next_key(Qt::Key_Return);
    click(page, QStringLiteral("Finish test"));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().title, QStringLiteral("Finish test"));
    EXPECT_EQ(answers.last().text,
              QStringLiteral("You have not answered questions 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19."
                             "\n\n")
                  + FINISH_ALL);
    EXPECT_FALSE(submitted());
    EXPECT_EQ(db->get_attempt(attempt_id)->status, storage::IN_PROGRESS);
    tick(page);

    // Yes: marked from the widgets, stored in one step, on to the result page.
    answers.next_button(QMessageBox::Yes);
    click(page, QStringLiteral("Finish test"));
    ASSERT_TRUE(alive);
    const auto attempt = db->get_attempt(attempt_id);
    EXPECT_EQ(attempt->status, storage::GRADED);
    EXPECT_EQ(attempt->score, 2.0);
    EXPECT_EQ(attempt->max_score, 26.0);
    EXPECT_EQ(attempt->time_taken_s, 95);
    const auto stored_answers = db->get_responses(attempt_id);
    EXPECT_EQ(stored_answers.size(), 19u);
    EXPECT_EQ(stored_answers.at(QStringLiteral("true_false")).score, 0.0);
    EXPECT_EQ(stored_answers.at(QStringLiteral("fill_blank")).score, 1.0);
    // The questions never shown are stored as their untouched widgets give them.
    for (const paper::Question& q : paper::load_paper(FIXTURE).paper.questions()) {
        if (q.number <= 3) continue;
        EXPECT_EQ(stored_answers.at(q.id).response, question_widgets::widget_for(q)->value()) << q.id.toStdString();
    }
    EXPECT_TRUE(on_result_page());
    EXPECT_EQ(answers.messages.size(), 2u);  // no "Time's up!" after a confirmed finish
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ExamPageTest, FinishQuestionNamesTheMissingAnswers)
{
    struct Case {
        std::vector<int> answered;  // positions answered before finishing
        QString text;
    } const cases[] = {
        {{0, 1, 2}, FINISH_ALL},
        {{0, 2}, QStringLiteral("You have not answered question 2.\n\n") + FINISH_ALL},
        {{}, QStringLiteral("You have not answered questions 1, 2, 3.\n\n") + FINISH_ALL},
    };
    for (const auto& c : cases) {
        ExamPage* page = start(install(small_paper(3, Json())));
        for (int i : c.answered) {
            if (i == 2)
                type_into(page, 2, QStringLiteral("cat"));
            else
                choose(page, i, 0);
        }
        click(page, QStringLiteral("Finish test"));
        EXPECT_EQ(answers.last().text, c.text);
        EXPECT_FALSE(submitted());
    }
}

// The keys of the badges the page hands over with its finished attempt,
// filled when it finishes; kept as long as the page.
const QStringList& handed_over(ExamPage* page)
{
    auto* keys = new QStringList;
    QObject::connect(page, &QObject::destroyed, [keys] { delete keys; });
    QObject::connect(page, &ExamPage::finished, page,
                     [keys](qint64, const std::vector<rewards::Badge>& badges) {
                         for (const auto& badge : badges) *keys << badge.key;
                     });
    return *keys;
}

TEST_F(ExamPageTest, ASubmittedPageThatStaysKeepsItsMarkedAnswers)
{
    // The paper is not registered, so the result page cannot be found and the
    // submitted exam page stays on screen.
    const auto loaded = paper::load_paper(FIXTURE);
    ExamPage* page = start(loaded);
    const qint64 attempt = attempt_id;
    const QStringList& earned = handed_over(page);
    choose(page, 0, 1);
    answers.next_button(QMessageBox::Yes);
    click(page, QStringLiteral("Finish test"));

    EXPECT_EQ(answers.last().text, QStringLiteral("This result could not be found."));
    EXPECT_EQ(window->page(), page);
    EXPECT_TRUE(submitted());
    EXPECT_EQ(db->get_attempt(attempt)->status, storage::GRADED);
    EXPECT_TRUE(earned.contains(QStringLiteral("first")));

    // A further change does not rewrite the marked answer: the child's click
    // is refused, and a change a widget reports anyway is not saved.
    choose(page, 0, 0);
    auto* mcq = answer_widget<question_widgets::ChoiceWidget>(page, 0);
    mcq->set_value(Json::array({"a"}));
    emit mcq->changed();
    EXPECT_EQ(stored(attempt, QStringLiteral("mcq")).response, Json::array({"b"}));
    EXPECT_EQ(stored(attempt, QStringLiteral("mcq")).score, 1.0);
    // A question first shown now cannot be answered either.
    show_question(page, 2);
    EXPECT_FALSE(ilvor::testing::entry<QLineEdit>(*answer_widget<question_widgets::FillBlankWidget>(page, 2))->isEnabled());

    // Finishing again stores nothing; closing the window asks nothing.
    answers.next_button(QMessageBox::Yes);
    click(page, QStringLiteral("Finish test"));
    EXPECT_EQ(answers.last().title, QStringLiteral("Finish test"));
    const std::size_t shown = answers.messages.size();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(answers.messages.size(), shown);
    EXPECT_EQ(db->list_attempts(child.id).size(), 1u);
    EXPECT_EQ(stored(attempt, QStringLiteral("mcq")).score, 1.0);
}

TEST_F(ExamPageTest, OnlyBadgesThisTestEarnedAreHandedOver)
{
    const auto loaded = paper::load_paper(FIXTURE);  // not registered: the page stays
    for (int round = 0; round < 2; ++round) {
        ExamPage* page = start(loaded);
        const QStringList& earned = handed_over(page);
        answers.next_button(QMessageBox::Yes);
        click(page, QStringLiteral("Finish test"));
        EXPECT_EQ(earned.contains(QStringLiteral("first")), round == 0) << round;
    }
}

// --- a database that cannot write ------------------------------------------------

// Runs one SQL statement on the page's database: the triggers below make a
// write fail as a full disk would, until they are dropped.
void run_sql(storage::Database& db, const char* sql)
{
    ilvor::testing::DatabasePeek(db).statement(sql).run();
}

const char* const FINISH_FAILS = "CREATE TRIGGER full_disk BEFORE UPDATE OF submitted_at ON attempts "
                                 "BEGIN SELECT RAISE(ABORT, 'disk is full'); END";

// The page as the child left it before finishing: on screen, clock going,
// answers open, nothing marked.
void expect_unfinished(ExamPage* page, qint64 attempt_id, MainWindow& window, storage::Database& db)
{
    EXPECT_FALSE(db.get_attempt(attempt_id)->submitted_at.has_value());
    EXPECT_EQ(window.page(), page);
    EXPECT_TRUE(page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly)->isActive());
    EXPECT_TRUE(stack_of(page)->isEnabled());
    EXPECT_EQ(db.get_attempt(attempt_id)->status, storage::IN_PROGRESS);
}

TEST_F(ExamPageTest, AFinishThatCannotBeStoredCanBeTriedAgain)
{
    ExamPage* page = start(install(small_paper(3, 30)));
    choose(page, 0, 1);
    run_sql(*db, FINISH_FAILS);
    answers.next_button(QMessageBox::Yes);
    click(page, QStringLiteral("Finish test"));
    EXPECT_EQ(answers.last().title, QStringLiteral("Finish test"));
    EXPECT_EQ(answers.last().text, NOT_STORED);
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    expect_unfinished(page, attempt_id, *window, *db);

    // The child can go on answering; the next Finish stores the test once.
    choose(page, 1, 0);
    EXPECT_EQ(stored(attempt_id, QStringLiteral("true_false")).response, Json::array({"true"}));
    run_sql(*db, "DROP TRIGGER full_disk");
    now += 10;
    answers.next_button(QMessageBox::Yes);
    click(page, QStringLiteral("Finish test"));
    EXPECT_TRUE(on_result_page());
    const auto attempts = db->list_attempts(child.id);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].status, storage::GRADED);
    EXPECT_EQ(attempts[0].time_taken_s, 10);
    EXPECT_EQ(stored(attempts[0].id, QStringLiteral("true_false")).score, 1.0);
    EXPECT_EQ(answers.messages.size(), 3u);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ExamPageTest, ATestTheClockFinishedIsStoredAtTheFirstTickThatCan)
{
    ExamPage* page = start(install(small_paper(3, 1)));
    choose(page, 0, 1);
    run_sql(*db, FINISH_FAILS);
    now += 60.4;
    tick(page);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().title, QStringLiteral("Time's up!"));
    EXPECT_EQ(answers.last().text, TIME_UP_NOT_STORED);
    expect_unfinished(page, attempt_id, *window, *db);

    // Tried again at every tick, and said only once.
    now += 1;
    tick(page);
    EXPECT_EQ(answers.messages.size(), 1u);
    expect_unfinished(page, attempt_id, *window, *db);

    run_sql(*db, "DROP TRIGGER full_disk");
    now += 1;
    tick(page);
    EXPECT_EQ(answers.last().text, TIME_UP);
    EXPECT_TRUE(on_result_page());
    const auto attempts = db->list_attempts(child.id);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].status, storage::GRADED);
    EXPECT_EQ(attempts[0].score, 1.0);
    EXPECT_EQ(attempts[0].time_taken_s, 62);
    EXPECT_EQ(answers.messages.size(), 2u);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ExamPageTest, AnswersThatCannotBeSavedStayOnThePageAndAreSavedLater)
{
    ExamPage* page = start(install(small_paper(3, Json())));
    const qint64 attempt = attempt_id;
    const auto answer_writes_fail = [&](bool fail) {
        for (const char* event : {"INSERT", "UPDATE"}) {
            const std::string name = std::string("full_disk_") + event;
            const std::string sql = fail ? "CREATE TRIGGER " + name + " BEFORE " + event +
                                               " ON responses BEGIN SELECT RAISE(ABORT, 'disk is full'); END"
                                         : "DROP TRIGGER " + name;
            run_sql(*db, sql.c_str());
        }
    };
    answer_writes_fail(true);
    type_into(page, 2, QStringLiteral("cat"));  // three changes, three failed writes
    choose(page, 0, 1);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().text, NOT_AUTOSAVED);
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_TRUE(db->get_responses(attempt).empty());
    show_question(page, 1);
    EXPECT_EQ(palette_names(page), (QStringList{"PaletteAnswered", "PaletteCurrent", "PaletteAnswered"}));

    // The next change writes every answer kept on the page.
    answer_writes_fail(false);
    choose(page, 1, 0);
    EXPECT_EQ(stored(attempt, QStringLiteral("mcq")).response, Json::array({"b"}));
    EXPECT_EQ(stored(attempt, QStringLiteral("true_false")).response, Json::array({"true"}));
    EXPECT_EQ(stored(attempt, QStringLiteral("fill_blank")).response, Json("cat"));

    // Failing again later in the same test says nothing more; finishing
    // stores what is on the page.
    answer_writes_fail(true);
    type_into(page, 2, QStringLiteral("dog"));
    EXPECT_EQ(stored(attempt, QStringLiteral("fill_blank")).response, Json("cat"));
    answer_writes_fail(false);
    answers.next_button(QMessageBox::Yes);
    click(page, QStringLiteral("Finish test"));
    EXPECT_TRUE(on_result_page());
    EXPECT_EQ(stored(attempt, QStringLiteral("fill_blank")).response, Json("dog"));
    EXPECT_EQ(answers.texts(), (std::vector<QString>{NOT_AUTOSAVED, FINISH_ALL}));
    EXPECT_TRUE(answers.errors.empty());
}

// --- the clock running out while a box of the page is open -----------------------

class ClockInsideABox : public ExamPageTest {
protected:
    ClockInsideABox()
    {
        auto hook = std::make_unique<BoxHook>();
        hook_ = hook.get();
        interaction::set_interaction(std::move(hook));
    }
    ~ClockInsideABox() override { interaction::set_interaction(hook_->release()); }

    // While the box titled `title` is open: time runs out, and the page's own
    // timer fires inside the box's event loop until the test is submitted.
    void run_out_inside(const QString& title, ExamPage* page)
    {
        QPointer<ExamPage> alive = page;
        hook_->hook_title = title;
        hook_->hook = [this, alive] {
            now += 31 * 60;
            ASSERT_TRUE(ilvor::testing::wait_until([&] { return !alive || submitted(); }, "the test handed in"));
            inside.alive = !alive.isNull();
            if (!alive) return;
            inside.status = db->get_attempt(attempt_id)->status;
            inside.still_current = window->page() == alive.data();
            inside.messages = answers.messages.size();
            now += 500;  // the child takes a while to answer the box
        };
    }

    struct Inside {
        bool alive = false;
        bool still_current = false;
        QString status;
        std::size_t messages = 0;
    } inside;

private:
    BoxHook* hook_ = nullptr;
};

TEST_F(ClockInsideABox, FinishBoxSubmitsOnceAndKeepsThePageUntilItReturns)
{
    for (auto button : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(button == QMessageBox::Yes ? "Yes" : "No");
        answers.messages.clear();
        ExamPage* page = start(install(small_paper(3, 30)));
        QPointer<ExamPage> alive = page;
        choose(page, 0, 1);
        run_out_inside(QStringLiteral("Finish test"), page);
        answers.next_button(button);
        click(page, QStringLiteral("Finish test"));

        EXPECT_TRUE(inside.alive);
        EXPECT_TRUE(inside.still_current);
        EXPECT_EQ(inside.status, storage::GRADED);
        EXPECT_EQ(inside.messages, 0u);  // no "Time's up!" box over the open finish box

        ASSERT_TRUE(alive);
        EXPECT_EQ(answers.texts().size(), 2u);
        EXPECT_EQ(answers.last().text, TIME_UP);
        const auto attempt = db->get_attempt(attempt_id);
        EXPECT_EQ(attempt->time_taken_s, 31 * 60);
        EXPECT_EQ(attempt->score, 1.0);
        EXPECT_TRUE(on_result_page());
        EXPECT_EQ(db->list_attempts(child.id).size(), button == QMessageBox::Yes ? 1u : 2u);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ClockInsideABox, LeaveBoxSubmitsAndThenLetsTheChildGoOrStay)
{
    for (auto button : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(button == QMessageBox::Yes ? "Yes" : "No");
        answers.messages.clear();
        window->show();
        ExamPage* page = start(install(small_paper(3, 30)));
        run_out_inside(QStringLiteral("Leave the test?"), page);
        answers.next_button(button);
        const bool closed = window->close();

        EXPECT_TRUE(inside.alive);
        EXPECT_TRUE(inside.still_current);
        EXPECT_EQ(inside.status, storage::GRADED);
        if (button == QMessageBox::Yes) {
            EXPECT_TRUE(closed);
            EXPECT_EQ(answers.texts().size(), 1u);  // the window closes: no further box
        } else {
            EXPECT_FALSE(closed);
            EXPECT_EQ(answers.last().text, TIME_UP);
            EXPECT_TRUE(on_result_page());
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

// --- leaving ----------------------------------------------------------------------

TEST_F(ExamPageTest, LeavingAsksAndKeepsTheAttemptUnmarked)
{
    ExamPage* page = start(all_types());
    choose(page, 0, 1);
    QTimer* ticker = page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);

    // Return alone keeps the child in the test.
    answers.next_key(Qt::Key_Return);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(answers.last().title, QStringLiteral("Leave the test?"));
    EXPECT_EQ(answers.last().text,
              QStringLiteral("The test is not finished. If you leave now it will not be marked.\n\nLeave anyway?"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ticker->isActive());

    const int stops = voice->stops;
    answers.next_button(QMessageBox::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(ticker->isActive());
    EXPECT_GT(voice->stops, stops);
    const auto attempt = db->get_attempt(attempt_id);
    EXPECT_EQ(attempt->status, storage::IN_PROGRESS);
    EXPECT_EQ(attempt->score, std::nullopt);
    EXPECT_EQ(stored(attempt_id, QStringLiteral("mcq")).response, Json::array({"b"}));
    EXPECT_EQ(stored(attempt_id, QStringLiteral("mcq")).score, std::nullopt);
}

// --- papers from outside -------------------------------------------------------------

TEST_F(ExamPageTest, MissingPicturesLeaveTheQuestionsUsable)
{
    // The fixture paper in a folder without its pictures.
    const auto loaded = install(fixture_json(), QStringLiteral("lonely.json"));
    ASSERT_FALSE(QDir(data_dir.file(QStringLiteral("assets"))).exists());
    ExamPage* page = start(loaded);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(shown_index(page), i);
        EXPECT_FALSE(picture_label(page)->isVisible()) << i;
        if (i < 18) click(page, QStringLiteral("Next  \u25B6"));
    }
    EXPECT_EQ(shown_index(page), 18);
    answers.next_button(QMessageBox::Yes);
    click(page, QStringLiteral("Finish test"));
    EXPECT_TRUE(on_result_page());
    EXPECT_TRUE(answers.errors.empty());
}

// A picture file that is a named pipe, or a small file that claims more
// pixels than any picture may have, is refused at once: the question is shown
// without it, and the card says why.
TEST_F(ExamPageTest, RefusedPicturesAreToldAndTheQuestionsStayUsable)
{
    const auto loaded = all_types();
    const QDir assets(*loaded.paper.base_dir + QStringLiteral("/assets"));
    ASSERT_TRUE(QFile::remove(assets.filePath(QStringLiteral("dog.png"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(assets.filePath(QStringLiteral("dog.png"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(assets.filePath(QStringLiteral("map.png"))));
    ilvor::testing::write_png_claiming(assets.filePath(QStringLiteral("map.png")), 100000, 100000);

    ExamPage* page = start(loaded);
    for (int i = 0; i < 19; ++i) {
        const QString id = loaded.paper.questions()[std::size_t(i)].id;
        QStringList refused;
        for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("PictureRefused")))
            if (label->isVisibleTo(page)) refused << label->text();
        SCOPED_TRACE(id.toStdString());
        if (id == QStringLiteral("spell_word")) {
            // The card's own picture: a pipe, told on the card.
            EXPECT_FALSE(picture_label(page)->isVisible());
            ASSERT_EQ(refused.size(), 1);
            EXPECT_TRUE(refused[0].startsWith(QStringLiteral("The picture of this question cannot be shown. This is a named pipe, not a file: ")));
        } else if (id == QStringLiteral("tap_picture")) {
            ASSERT_EQ(refused.size(), 1);
            EXPECT_TRUE(refused[0].contains(QStringLiteral("more pixels than a question's picture can have")));
        } else if (id == QStringLiteral("picture_choice") || id == QStringLiteral("sort_groups")) {
            ASSERT_EQ(refused.size(), 1);  // the dog's picture; the others are shown
            EXPECT_TRUE(refused[0].contains(QStringLiteral("named pipe")));
        } else {
            EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
        }
        if (i < 18) click(page, QStringLiteral("Next  \u25B6"));
    }
    answers.next_button(QMessageBox::Yes);
    click(page, QStringLiteral("Finish test"));
    EXPECT_TRUE(on_result_page());
    EXPECT_TRUE(answers.errors.empty());
}

// A question's pictures are decoded on a worker, never on the window's thread:
// the next question's while the child is on this one (a picture changed after
// that is shown as it was read), and a question jumped to behind the busy bar
// when its pictures take long (a phone's photo of 108 megapixels), the
// window's events running meanwhile.
TEST_F(ExamPageTest, QuestionPicturesAreDecodedOffTheWindowsThread)
{
    const auto loaded = all_types();
    const QDir assets(*loaded.paper.base_dir + QStringLiteral("/assets"));
    const auto questions = loaded.paper.questions();
    const auto index_of = [&](const QString& id) {
        for (std::size_t i = 0; i < questions.size(); ++i)
            if (questions[i].id == id) return int(i);
        return -1;
    };
    const int spelling = index_of(QStringLiteral("spell_word"));
    const int labelling = index_of(QStringLiteral("label_picture"));
    ASSERT_GT(spelling, 0);
    ASSERT_GT(labelling, 1);
    const auto replace = [&](const QString& name, const QByteArray& bytes) {
        QFile::remove(assets.filePath(name));
        QFile file(assets.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };

    ExamPage* page = start(loaded);
    show_question(page, spelling - 1);
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(replace(QStringLiteral("dog.png"), "no longer a picture"));
    click(page, QStringLiteral("Next  \u25B6"));
    ASSERT_EQ(shown_index(page), spelling);
    EXPECT_TRUE(picture_label(page)->isVisible());
    EXPECT_EQ(picture_label(page)->pixmap().height(), 220);
    for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("PictureRefused")))
        EXPECT_FALSE(label->isVisibleTo(page)) << label->text().toStdString();

    // Its decoding held until the bar shows, as a machine slower than this one would hold it.
    ASSERT_TRUE(replace(QStringLiteral("plant.png"), ilvor::testing::flat_jpeg(12000, 9000)));
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    ticking.start(5);
    const ilvor::testing::IndicatorWatch watch;
    {
        HeldDecoding held;
        const ilvor::testing::AtIndicator bar_shown(QEvent::Show, [&] { held.let_go(); });
        show_question(page, labelling);
    }
    ticking.stop();
    EXPECT_EQ(watch.words, QStringList{QStringLiteral("Opening the question's pictures\u2026")});
    EXPECT_GE(ticks, 1);
    ASSERT_EQ(shown_index(page), labelling);
    for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("PictureRefused")))
        EXPECT_FALSE(label->isVisibleTo(page)) << label->text().toStdString();
    EXPECT_TRUE(answers.errors.empty());
}

// A question whose pictures are not ready at once waits behind the busy bar,
// not yet on the screen: the child's clock stands still from the click until
// the question is painted, and the time stored is the time the questions were
// on the screen. The pictures' decoding is held until the bar shows, as a
// very large picture or a slow disk would hold it; ten minutes pass meanwhile.
TEST_F(ExamPageTest, AQuestionWaitingForItsPicturesIsNotOnTheClock)
{
    const auto loaded = all_types();
    const auto questions = loaded.paper.questions();
    int spelling = -1;
    for (std::size_t i = 0; i < questions.size(); ++i)
        if (questions[i].id == QStringLiteral("spell_word")) spelling = int(i);
    ASSERT_GT(spelling, 1);
    ExamPage* page = start(loaded);
    QLabel* timer = page->findChild<QLabel*>(QStringLiteral("Timer"));
    QThreadPool::globalInstance()->waitForDone();

    HeldDecoding held;
    const ilvor::testing::IndicatorWatch watch;
    {
        const ilvor::testing::AtIndicator bar_shown(QEvent::Show, [&] {
            now += 600;
            tick(page);
            held.let_go();
        });
        show_question(page, spelling);
    }
    EXPECT_EQ(watch.words, QStringList{QStringLiteral("Opening the question's pictures\u2026")});
    EXPECT_EQ(timer->text(), QStringLiteral("Time left  30:00"));

    // Shown but not yet painted; then on the screen, where the clock runs on.
    now += 30;
    tick(page);
    EXPECT_EQ(timer->text(), QStringLiteral("Time left  30:00"));
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    now += 65;
    tick(page);
    EXPECT_EQ(timer->text(), QStringLiteral("Time left  28:55"));

    answers.next_button(QMessageBox::Yes);
    click(page, QStringLiteral("Finish test"));
    ASSERT_TRUE(on_result_page());
    EXPECT_EQ(db->get_attempt(attempt_id)->time_taken_s, 65);
    EXPECT_TRUE(answers.errors.empty());
}

// The next question's picture decoded ahead on a worker that outlives its
// page is not kept once the page has gone: it would stay in memory until
// some page next showed that file. The decoding is held until the page has
// gone, as a very large picture or a slow disk would hold it.
TEST_F(ExamPageTest, PicturesDecodedAheadAfterThePageHasGoneAreNotKept)
{
    const QString picture = QDir(places::papers_dir()).filePath(QStringLiteral("assets/next.jpg"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(picture).path()));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ilvor::testing::flat_jpeg(40, 30));
    }
    Json data = small_paper(2, 30);
    data["sections"][0]["questions"][1]["image"] = "assets/next.jpg";

    QSemaphore entered;
    QSemaphore let_go;
    struct Hold {
        QSemaphore& let_go;
        picture_file::BeforeDecoding previous;
        ~Hold()
        {
            let_go.release();
            QThreadPool::globalInstance()->waitForDone();
            picture_file::set_before_decoding(previous);
        }
    } hold{let_go, picture_file::set_before_decoding([&](const QString&) {
               entered.release();
               if (let_go.tryAcquire(1, 30000)) let_go.release();
           })};
    QPointer<ExamPage> page = start(install(data));
    ASSERT_EQ(shown_index(page), 0);
    ASSERT_TRUE(entered.tryAcquire(1, ilvor::testing::WhenShown::BOUND_MS))
        << "the next question's picture was never decoded ahead";

    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page.isNull());
    let_go.release();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)) << "the decoding ahead never ended";

    // Kept, it would be shown in place of the file as it is now.
    const QString file = QFileInfo(picture).canonicalFilePath();
    ASSERT_TRUE(QFile::remove(picture));
    const picture_file::Shown shown = picture_file::show(file, QSize(0, 220));
    EXPECT_TRUE(shown.image.isNull());
    EXPECT_FALSE(shown.refused.isEmpty());
}

// A phone's photo as a question's picture is read at the size the card shows
// it; a file that gives no picture is told where the picture would stand.
TEST_F(ExamPageTest, LargePhotosAreShownAndFilesThatGiveNoPictureAreTold)
{
    const auto loaded = all_types();
    const QString dog = *loaded.paper.base_dir + QStringLiteral("/assets/dog.png");
    const QString dog_file = QFileInfo(dog).canonicalFilePath();
    const auto questions = loaded.paper.questions();
    int spelling = -1;
    for (std::size_t i = 0; i < questions.size(); ++i)
        if (questions[i].id == QStringLiteral("spell_word")) spelling = int(i);
    ASSERT_GE(spelling, 0);
    const auto replace = [&](const QByteArray& bytes) {
        QFile::remove(dog);
        QFile file(dog);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const auto card_notes = [](ExamPage* page) {
        QStringList notes;
        for (QLabel* label : card_of(page)->findChildren<QLabel*>(QStringLiteral("PictureRefused")))
            if (label->isVisibleTo(page)) notes << label->text();
        return notes;
    };
    const QString refused = QStringLiteral("The picture of this question cannot be shown. ");

    // A photo of 48 megapixels (8000 x 6000), shown 220 pixels high.
    ASSERT_TRUE(replace(ilvor::testing::flat_jpeg(8000, 6000)));
    ExamPage* page = start(loaded);
    show_question(page, spelling);
    ASSERT_TRUE(picture_label(page)->isVisible());
    EXPECT_EQ(picture_label(page)->pixmap().size(), QSize(293, 220));
    EXPECT_EQ(picture_label(page)->pixmap().toImage().pixelColor(100, 100).rgb(), QColor(128, 128, 128).rgb());
    EXPECT_EQ(card_notes(page), QStringList());

    // Words that are no picture, and a socket.
    ASSERT_TRUE(replace("just some words"));
    page = start(loaded);
    show_question(page, spelling);
    EXPECT_FALSE(picture_label(page)->isVisible());
    EXPECT_EQ(card_notes(page), QStringList{refused + "This file is not a picture, or not one of a kind this program "
                                                      "opens (PNG, JPEG, BMP, GIF): " + dog_file});

    QFile::remove(dog);
    ASSERT_TRUE(ilvor::testing::make_unix_socket(dog));
    QString socket_words;
    try {
        outside_file::check(dog_file, assets::PICTURE_FILE);
    } catch (const FileError& failed) {
        socket_words = failed.message();
    }
    ASSERT_FALSE(socket_words.isEmpty());
    page = start(loaded);
    show_question(page, spelling);
    EXPECT_FALSE(picture_label(page)->isVisible());
    EXPECT_EQ(card_notes(page), QStringList{refused + socket_words});
}

TEST_F(ExamPageTest, PaperTextsAreShownAsWrittenNotAsMarkup)
{
    Json data = small_paper(2, 30, QStringLiteral("<b>&"));
    data["sections"][0]["title"] = "<i>Tricks</i> & <u>traps</u>";
    data["sections"][0]["questions"][0]["prompt"] = "Is 3 < 5 & 7 > 2? <img src='x.png'>";
    data["sections"][0]["questions"][0]["hint"] = "<b>Look</b> & see";
    const auto loaded = install(data);
    for (const QString& mode : {storage::MODE_TEST, storage::MODE_PRACTICE}) {
        ExamPage* page = start(loaded, mode);
        EXPECT_TRUE(window->page_title_text().startsWith(QStringLiteral("<b>&")));
        EXPECT_EQ(label_named(page, QStringLiteral("Section"))->text(), QStringLiteral("<b>&"));
        EXPECT_EQ(section_text(page), QStringLiteral("Section A: <i>Tricks</i> & <u>traps</u>"));
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("Prompt"))->text(),
                  QStringLiteral("1.  Is 3 < 5 & 7 > 2? <img src='x.png'>"));
        if (mode == storage::MODE_PRACTICE) {
            choose(page, 0, 0);
            click(page, QStringLiteral("Check my answer"));
            EXPECT_EQ(feedback_of(page)->text(), QStringLiteral("Not quite - have another try!  Hint: <b>Look</b> & see"));
        }
        // No label of the page outside the answer widgets takes its text as markup.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (stack_of(page)->isAncestorOf(label)) continue;
            EXPECT_TRUE(label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()))
                << label->text().toStdString();
        }
    }
}

}  // namespace

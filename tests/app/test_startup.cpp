// Start-up: which arguments count, the program built in the data folder, and
// the self-test's steps (the built program's own run is the CTest "self_test").
#include "app/startup.h"

#include "core/library/library.h"
#include "core/base/places.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "core/storage/storage.h"
#include "support/package_builder.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"
#include "support/version_1_database.h"
#include "support/ui/answering.h"
#include "support/ui/indicator_watch.h"
#include "ui/window/main_window.h"
#include "ui/pages/home_page.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/dialogs/privacy.h"
#include "ui/base/brand.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QProgressDialog>
#include <QDir>
#include <QSplashScreen>
#include <QFile>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::testing::IndicatorWatch;
using namespace ilvor::startup;

namespace {

// Turns a brace list of UTF-8 literals into the QStringList the start-up functions take, in the
// order given.
QStringList args(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list) out << QString::fromUtf8(a);
    return out;
}

// The switch is matched as a whole argument with its case, wherever it stands. The last list holds
// two near misses at once, so neither may count.
TEST(Startup, SelfTestSwitchCountsOnlyWhenWrittenExactly)
{
    EXPECT_TRUE(is_self_test(args({"ilvor-prax", "--self-test"})));
    EXPECT_TRUE(is_self_test(args({"ilvor-prax", "maths.ilvor", "--self-test"})));
    EXPECT_TRUE(is_self_test(args({"--self-test"})));  // any place, the program's own too
    EXPECT_FALSE(is_self_test(args({"ilvor-prax", "--SELF-TEST"})));
    EXPECT_FALSE(is_self_test(args({"ilvor-prax", "--self-test=1", "-self-test"})));
}

// The first entry is the program's own path and is skipped even though /opt/Paper.ilvor ends in
// the extension. Of the seven after it three stay, spelt as given: the ending is compared without
// regard to case, a.ilvor.bak and x.ilvorx end otherwise, and a bare "ilvor" has no dot.
TEST(Startup, PaperFilesAreTheLaterArgumentsEndingInTheExtensionInOrder)
{
    EXPECT_EQ(paper_files(args({"/opt/Paper.ilvor", "b.ilvor", "--style", "A.ILVOR", "a.ilvor.bak", "x.ilvorx",
                                "Sums.Ilvor", "ilvor"})),
              args({"b.ilvor", "A.ILVOR", "Sums.Ilvor"}));
    EXPECT_TRUE(paper_files(args({"ilvor-prax"})).isEmpty());
    // An empty list has no program name to skip and must still give an empty result.
    EXPECT_TRUE(paper_files({}).isEmpty());
}

TEST(Startup, ArgumentsOfKeepsTheCommandLineAsGiven)
{
    // Writable arrays, because argv holds char* and a string literal does not convert to that.
    char program[] = "ilvor-prax";
    char file[] = "Z\xc3\xbc" "ge.ilvor";  // UTF-8, as the command line gives it
    char* argv[] = {program, file};
    EXPECT_EQ(arguments_of(2, argv), (QStringList{QStringLiteral("ilvor-prax"), QStringLiteral("Z\u00fcge.ilvor")}));
}

// The first page shows no paper: the samples are offered once it is up.
TEST(Startup, BuildsTheDatabaseAndAHiddenWindowOnTheHomePageThenOffersTheSamples)
{
    // Declared before the program so that it is destroyed after it: the data folder outlasts the
    // database and window that build_program makes.
    ilvor::testing::TempDataDir data;
    ilvor::testing::Answering answers;
    Program program = build_program();
    EXPECT_EQ(QDir(program.db->path()).absolutePath(), QDir(data.file(QStringLiteral("ilvor.db"))).absolutePath());
    EXPECT_TRUE(program.db->list_papers().empty());
    // sample_offer only returns a callable; the second pair of parentheses runs it. Its result
    // lists the samples that failed, so an empty list goes with the count rising from 0 to 9.
    EXPECT_TRUE(sample_offer(program.db)().isEmpty());
    EXPECT_EQ(program.db->list_papers().size(), 9u);
    ASSERT_NE(program.window, nullptr);
    EXPECT_FALSE(program.window->isVisible());
    EXPECT_NE(dynamic_cast<pages::HomePage*>(program.window->page()), nullptr);
    program.db->add_student(QStringLiteral("Mia"), 3);  // the window's pages show the program's database
    program.window->show_students();
    QStringList children;
    for (auto* button : program.window->page()->findChildren<QAbstractButton*>()) children << button->text();
    // filter keeps the texts that contain the name, so a button may show more than "Mia", but
    // exactly one button may mention her.
    EXPECT_EQ(children.filter(QStringLiteral("Mia")).size(), 1);
    EXPECT_TRUE(answers.errors.empty());
}


// An older database is brought up to date at start-up with the words and a bar
// that ends full; its rows are kept. An up-to-date or a new one shows nothing.
TEST(Startup, OlderDatabaseIsUpdatedShowingItsProgress)
{
    ilvor::testing::TempDataDir data;
    ilvor::testing::Answering answers;
    {
        // The inner block closes this database before build_program opens the same file.
        storage::Database db(places::database_path());
        const qint64 child = db.add_student(QStringLiteral("Mia"), 3).id;
        // Writes three graded attempts, on 2024-01-01, 02 and 03: %1 is the child's id and %2,
        // used twice, is n + 1.
        for (int n = 0; n < 3; ++n)
            ilvor::testing::sql_exec(
                db, QStringLiteral("INSERT INTO attempts (student_id, paper_id, paper_version, started_at, "
                                   "submitted_at, status, score, max_score) VALUES (%1, 'p', 1, "
                                   "'2024-01-0%2T09:00:00+00:00', '2024-01-0%2T09:10:00+00:00', 'graded', 3, 4)")
                        .arg(child)
                        .arg(n + 1)
                        .toUtf8()
                        .constData());
        // Comes last in the block, so the rows are written while the schema is still the current
        // one and the file is left at version 3 for build_program to bring up to date.
        ilvor::testing::take_back_to_version(db, 3);
    }
    {
        // Must exist before build_program, because the update runs and reports its progress inside
        // that call.
        IndicatorWatch watch;
        Program program = build_program();
        EXPECT_EQ(watch.words, QStringList{QStringLiteral("Updating your family's records ...")});
        ASSERT_FALSE(watch.values.empty());
        EXPECT_EQ(watch.values.back(), watch.maximum);
        // Equal neighbours pass, so the bar may pause but may not go back.
        EXPECT_TRUE(std::is_sorted(watch.values.begin(), watch.values.end()));
        EXPECT_EQ(ilvor::testing::sql_int(*program.db, "PRAGMA user_version"), storage::SCHEMA_VERSION);
        ASSERT_EQ(program.db->list_students().size(), 1u);
        EXPECT_EQ(program.db->count_attempts(program.db->list_students().front().id), 3);
        // The indicator may still exist as a hidden widget after the update; it only must not be
        // left on screen.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("BusyIndicator")) {
                EXPECT_FALSE(window->isVisible());
            }
        }
    }
    // A fresh watch covers both builds that follow: first the database just updated above, then
    // one in a new folder. One word shown by either would fail the check at the end.
    IndicatorWatch watch;
    build_program();
    {
        const ilvor::testing::TempDataDir first_start;  // a new database has nothing to update
        build_program();
    }
    EXPECT_TRUE(watch.words.isEmpty());
    EXPECT_TRUE(answers.errors.empty());
}

// --- reveal: the window shown, the first-run checks, the paper files, the samples' warning ---

const QString NOTICE = QStringLiteral("Ilvor Prax - Privacy notice");
// The title by which the tests recognise the PIN dialog in answers.dialogs, as NOTICE is for the
// privacy notice.
const QString GATE = QStringLiteral("Parent PIN");
const QStringList PROBLEMS = {QStringLiteral("broken.json: Expecting value"),
                              QStringLiteral("odd.json: Invalid question paper:\n- no questions")};
// PROBLEMS as the message box shows them: a heading, a blank line, then the problems joined by
// line breaks. The second problem has a line break of its own, so the two take three lines. Change
// both constants together.
const QString SAMPLES_WARNING = QStringLiteral(
    "Some sample papers could not be loaded:\n\nbroken.json: Expecting value\nodd.json: Invalid question "
    "paper:\n- no questions");

// Member order matters here. The data folder has to be in place before db opens the database in
// it, and db has to be set before window is built from it; destruction then runs the other way
// round. The tests share this one database with the window, so they can prepare settings before
// reveal and look at papers after it.
class Reveal : public ::testing::Test {
protected:
    Reveal() : db(std::make_shared<storage::Database>(library::open_database())), window(db) {}

    // A parent has accepted the notice and set a PIN before: no first-run dialog.
    void set_up_family()
    {
        // The stored value is the accepted notice version, a bar and the time of acceptance. It
        // uses the current PRIVACY_VERSION, so the notice is not shown again.
        settings::set(*db, settings::PRIVACY_ACCEPTED, privacy::PRIVACY_VERSION + QStringLiteral("|2025-01-06T09:00:00+01:00"));
        settings::set(*db, settings::PARENT_PIN_HASH, security::hash_secret(QStringLiteral("2468")));
    }

    // The samples' offer of these tests: PROBLEMS, once the window is shown.
    std::function<QStringList()> problems()
    {
        // The checks inside run when reveal calls the function, not here, which is how the order
        // is tested: window first, then the samples, then any dialog.
        return [this] {
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(answers.dialogs.empty());  // before the first-run checks
            return PROBLEMS;
        };
    }
    static QStringList no_problems() { return {}; }

    ilvor::testing::TempDataDir data;
    ilvor::testing::Answering answers;
    std::shared_ptr<storage::Database> db;
    main_window::MainWindow window;
};

// The queued answers are used in order, one for each file's PIN dialog. Cancelling the first
// leaves no message. The second passes the gate, but no such file was written to the data folder,
// so it gives the first message, and the samples' warning comes last.
TEST_F(Reveal, ChecksPassedAddsEachPaperFileInTurnThenWarnsAboutTheSamples)
{
    set_up_family();
    QSplashScreen splash(brand::splash_pixmap(), Qt::WindowStaysOnTopHint);
    splash.show();
    // Each file asks for the PIN; the first is cancelled, the second is
    // opened but cannot be installed.
    answers.next_dialog([](QDialog&) { return QDialog::Rejected; });
    answers.next_dialog([](QDialog&) { return QDialog::Accepted; });
    reveal(window, &splash, {QStringLiteral("first.ilvor"), data.file(QStringLiteral("SECOND.ILVOR"))}, problems());

    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(splash.isVisible());
    // Two gates and no NOTICE: the settings from set_up_family satisfied the first-run checks.
    EXPECT_EQ(answers.dialogs, (std::vector<QString>{GATE, GATE}));
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_TRUE(answers.messages[0].text.startsWith(QStringLiteral("This paper file could not be added.\n\n")));
    EXPECT_EQ(answers.messages[1].kind, interaction::Box::Warning);
    EXPECT_EQ(answers.messages[1].title, QStringLiteral("Ilvor Prax"));
    EXPECT_EQ(answers.messages[1].text, SAMPLES_WARNING);
    EXPECT_TRUE(answers.errors.empty());
}

// A paper file that is refused is told with its reason, as the Papers tab tells
// it, and the files named after it are still added.
TEST_F(Reveal, ARefusedPaperFileIsToldWithItsReasonAndTheNextIsStillAdded)
{
    set_up_family();
    // A readable package whose paper.json is an array rather than an object, so the refusal comes
    // from the paper's content.
    const QString refused =
        ilvor::testing::PackageBuilder().add(QStringLiteral("paper.json"), "[]").write(data.file("in/list.ilvor"));
    const QString good = ilvor::testing::PackageBuilder()
                             .add_paper(ilvor::testing::sample_paper(QStringLiteral("sky")))
                             .write(data.file("in/sky.ilvor"));
    answers.next_dialog([](QDialog&) { return QDialog::Accepted; });
    answers.next_dialog([](QDialog&) { return QDialog::Accepted; });
    // The splash is optional: a null pointer means there is none to close.
    reveal(window, nullptr, {refused, good}, no_problems);

    EXPECT_EQ(answers.dialogs, (std::vector<QString>{GATE, GATE}));
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[0].kind, interaction::Box::Warning);
    EXPECT_EQ(answers.messages[0].text,
              QStringLiteral("This paper file could not be added.\n\nA question paper must be a JSON object"));
    EXPECT_EQ(answers.messages[1].kind, interaction::Box::Information);
    EXPECT_TRUE(db->get_paper(QStringLiteral("sky"), 1));
    EXPECT_TRUE(answers.errors.empty());
}

// set_up_family is left out on purpose, so the notice appears. The only dialog is NOTICE: without
// acceptance no PIN is asked for and the file is not tried. The samples were offered before that,
// and their warning is still shown after the window has closed.
TEST_F(Reveal, DeclinedNoticeAddsNoFileYetStillWarnsAboutTheSamples)
{
    // No answer: the notice is declined, and the window closes.
    reveal(window, nullptr, {QStringLiteral("maths.ilvor")}, problems());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(answers.dialogs, std::vector<QString>{NOTICE});
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, SAMPLES_WARNING);
    EXPECT_TRUE(answers.errors.empty());
}

// With the family set up, a PIN is asked for because of a paper file and not for starting the
// program.
TEST_F(Reveal, WithoutFilesOrProblemsNothingIsAsked)
{
    set_up_family();
    reveal(window, nullptr, {}, no_problems);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.errors.empty());
}

// The text written to a stream by body.
template <class Body>
QString captured(Body&& body)
{
    // A temporary file that the system removes once it is closed.
    std::FILE* out = std::tmpfile();
    body(out);
    // A stream must be repositioned between writing and reading; this also takes it back to the
    // start of what body wrote.
    std::rewind(out);
    QByteArray bytes;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) bytes.append(buffer, qsizetype(n));
    std::fclose(out);
    // Decoded only once all the bytes are together, since a letter of several bytes may be split
    // between two 256-byte reads.
    return QString::fromUtf8(bytes);
}

TEST(SelfTest, ShowsEveryPaperAndPrintsItsLine)
{
    ilvor::testing::TempDataDir data;
    ilvor::testing::Answering answers;
    // Starts at a value other than success, so the 0 below can only come from self_test_steps.
    int result = -1;
    const QString line = captured([&](std::FILE* out) { result = detail::self_test_steps(out, places::SAMPLE_PAPERS); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(line, QStringLiteral("SELF-TEST OK: Ilvor Prax 1.1, 9 papers\n"));
    // Opens the database the self-test left in the temporary data folder, to see the one child it
    // added.
    storage::Database db(library::open_database());
    const auto children = db.list_students();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].name, QStringLiteral("Test"));
    EXPECT_EQ(children[0].grade, 1);
    EXPECT_TRUE(answers.errors.empty());
    EXPECT_TRUE(answers.messages.empty());
}

TEST(SelfTest, FailsWithoutItsLineWhenASamplePaperCannotBeLoaded)
{
    ilvor::testing::TempDataDir data;
    ilvor::testing::Answering answers;
    QTemporaryDir samples;
    QFile broken(samples.filePath(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ \"paper_id\": ");
    // Closing flushes the buffered text, so the self-test reads the cut-off JSON and not an empty
    // file.
    broken.close();

    QString message;
    const QString line = captured([&](std::FILE* out) {
        try {
            detail::self_test_steps(out, samples.path());
            ADD_FAILURE() << "the self-test passed";
        } catch (const SelfTestError& e) {
            message = e.message();
        }
    });
    // The failure travels only in the exception; nothing may reach the stream, where a line would
    // look like a result.
    EXPECT_EQ(line, QString());
    // Only the start is compared, leaving the wording of the JSON error after the file name open.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Some sample papers could not be loaded:\nbroken.json: "))) << message.toStdString();
}

}  // namespace

// Installed paper versions: registering again, newer versions, the list filters
// and their order, hiding and removing.
#include "core/base/clock.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "support/database_peek.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::storage::Database;
using ilvor::storage::PaperRecord;

namespace {

// The version defaults to 1, so a test passes it only to register a newer version under the same
// id. Every paper gets 10 marks unless the caller changes the returned copy.
paper::Paper make_paper(const char* id, int grade, const char* subject, const char* title, long long version = 1)
{
    paper::Paper paper;
    paper.paper_id = QString::fromLatin1(id);
    paper.version = version;
    paper.title = QString::fromLatin1(title);
    paper.grade = grade;
    paper.subject = QString::fromLatin1(subject);
    paper.total_marks = 10;
    return paper;
}

// Reduces a list to its paper ids in order, so one comparison checks both which papers came back
// and how they were sorted. A paper listed once for each of its versions would show up as a
// repeated id.
QStringList ids(const std::vector<PaperRecord>& papers)
{
    QStringList result;
    for (const PaperRecord& paper : papers) result << paper.paper_id;
    return result;
}

// The query plan of each statement `read` runs, its lines joined.
std::vector<QString> plans_of(const Database& db, const std::function<void()>& read)
{
    // The log lives only in the inner block, around read() alone, so its statements are copied out
    // here before it ends and the EXPLAIN statements below run after it is gone.
    std::vector<std::string> run;
    {
        const ilvor::testing::DatabasePeek::StatementLog log(db);
        read();
        run = log.statements;
    }
    std::vector<QString> plans;
    for (const std::string& sql : run) {
        // SQLite answers EXPLAIN QUERY PLAN with one row for each step of the plan, without
        // running the statement itself. Column 3 holds the readable text of the step.
        auto plan = ilvor::testing::DatabasePeek(db).statement("EXPLAIN QUERY PLAN " + sql);
        QStringList lines;
        while (plan.step()) lines << QString::fromUtf8(plan.get_utf8(3));
        plans.push_back(lines.join(u'\n'));
    }
    return plans;
}

// GoogleTest builds a new fixture for each test, so no paper carries over from one to the next.
// The order of the members matters: db takes its path from dir, and being declared last it is
// destroyed first, before the folder it lives in.
struct StoragePapers : ::testing::Test {
    ilvor::testing::TempDataDir dir;
    Database db{dir.file(QStringLiteral("ilvor.db"))};
};

}  // namespace

TEST_F(StoragePapers, RegisteringAgainRefreshesOnlyWhatTheFileSays)
{
    {
        // Each registration runs under its own fixed time, a month apart, so a second write of
        // installed_at would show in the check below.
        clock::FixedClock now(QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC));
        db.register_paper(make_paper("p", 2, "english", "Old title"), QStringLiteral("/a/paper.json"),
                          storage::ORIGIN_SAMPLE, 7);
    }
    // Hidden between the two registrations, so that the second one has a flag to keep that differs
    // from the one a new paper starts with.
    db.set_paper_active(QStringLiteral("p"), false);
    {
        clock::FixedClock now(QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC));
        paper::Paper changed = make_paper("p", 3, "evs", "New title");
        changed.total_marks = 12.5;
        // Same id and version, but another origin and no student. Both differ from the first call,
        // so the test can tell kept values from overwritten ones.
        db.register_paper(changed, QStringLiteral("/b/paper.json"), storage::ORIGIN_PURCHASED);
    }
    // Title, grade, subject, marks and path come from the second call. Origin "sample", the hidden
    // flag and student 7 stay from the first.
    EXPECT_EQ(db.get_paper(QStringLiteral("p"), 1),
              (PaperRecord{"p", 1, "New title", 3, "evs", 12.5, "sample", "/b/paper.json", false, 7}));
    EXPECT_EQ(ilvor::testing::sql_text(db, "SELECT installed_at FROM papers"), "2025-02-01T08:00:00+00:00");
    // The second call updated the row in place and added none.
    EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT COUNT(*) FROM papers"), 1);
}

TEST_F(StoragePapers, NewVersionReplacesTheOldInListsOnly)
{
    db.register_paper(make_paper("p", 2, "english", "First"), QStringLiteral("v1"), storage::ORIGIN_PURCHASED);
    // With its only version hidden the paper leaves the default list, which shows active papers
    // only.
    db.set_paper_active(QStringLiteral("p"), false);
    EXPECT_TRUE(db.list_papers().empty());

    db.register_paper(make_paper("p", 2, "english", "Second", 2), QStringLiteral("v2"), storage::ORIGIN_PURCHASED);
    const auto listed = db.list_papers();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].version, 2);
    EXPECT_TRUE(listed[0].is_active);  // a new version starts shown
    // The older version is out of the lists but can still be read by its exact number. Version 3
    // was not registered and gives an empty optional.
    EXPECT_EQ(db.get_paper(QStringLiteral("p"), 1)->title, "First");
    EXPECT_EQ(db.get_paper(QStringLiteral("p"), 3), std::nullopt);
}

TEST_F(StoragePapers, FiltersApplyToTheLatestVersionInAFixedOrder)
{
    struct Entry {
        paper::Paper paper;
        QString origin;
        // The student a generated paper was made for. Without a value it belongs to no single
        // student, and the cases below expect "genall" for student 5 as well.
        std::optional<qint64> created_for;
    };
    const std::vector<Entry> entries = {
        {make_paper("gen6", 3, "mathematics", "B"), storage::ORIGIN_GENERATED, 6},
        {make_paper("gen5", 3, "mathematics", "A"), storage::ORIGIN_GENERATED, 5},
        {make_paper("genall", 4, "english", "C"), storage::ORIGIN_GENERATED, std::nullopt},
        {make_paper("maths-lower", 2, "mathematics", "add"), storage::ORIGIN_PURCHASED, std::nullopt},
        {make_paper("maths-upper", 2, "mathematics", "Adding"), storage::ORIGIN_SAMPLE, std::nullopt},
        {make_paper("eng", 2, "english", "Reading"), storage::ORIGIN_SAMPLE, std::nullopt},
        {make_paper("hidden", 1, "evs", "Plants"), storage::ORIGIN_SAMPLE, std::nullopt},
        {make_paper("moved", 2, "evs", "Water"), storage::ORIGIN_SAMPLE, std::nullopt},
        {make_paper("moved", 3, "evs", "Water", 2), storage::ORIGIN_SAMPLE, std::nullopt},
    };
    // Registered in the order written, so "moved" gets version 1 in grade 2 first and then version
    // 2 in grade 3.
    for (const Entry& entry : entries)
        db.register_paper(entry.paper, QStringLiteral("x"), entry.origin, entry.created_for);
    db.set_paper_active(QStringLiteral("hidden"), false);

    struct Case {
        // An empty optional means no filter on the grade, and likewise for the student below.
        std::optional<int> grade;
        bool active_only;
        std::optional<qint64> student;
        bool include_generated;
        QStringList expected;
    };
    // Generated papers come first, then grade, subject and title decide. Titles compare by
    // character code, so "Adding" stands before "add". Grade 2 leaves "moved" out, because its
    // latest version is in grade 3. Student 5 sees "gen5" and "genall" but not "gen6", and
    // include_generated = false drops even the student's own.
    const std::vector<Case> cases = {
        {{}, true, {}, true, {"gen5", "gen6", "genall", "eng", "maths-upper", "maths-lower", "moved"}},
        {2, true, {}, true, {"eng", "maths-upper", "maths-lower"}},
        {3, true, {}, true, {"gen5", "gen6", "moved"}},
        {{}, false, {}, false, {"hidden", "eng", "maths-upper", "maths-lower", "moved"}},
        {{}, true, 5, true, {"gen5", "genall", "eng", "maths-upper", "maths-lower", "moved"}},
        {3, true, 6, true, {"gen6", "moved"}},
        {{}, true, 5, false, {"eng", "maths-upper", "maths-lower", "moved"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(db.list_papers(c.grade, c.active_only, c.student, c.include_generated)), c.expected)
            << "grade " << c.grade.value_or(0) << " student " << c.student.value_or(0);

    const auto all = db.list_papers(std::nullopt, false);
    const auto hidden = std::find_if(all.begin(), all.end(), [](const PaperRecord& p) { return p.paper_id == "hidden"; });
    // Stops the test before the end iterator could be dereferenced on the next line.
    ASSERT_NE(hidden, all.end());
    EXPECT_FALSE(hidden->is_active);
}

// The parent's list read a page at a time: pages of any size make up the
// whole list in its order (made tests first, ties by paper id, an older
// version left out), and each page is read through the list's index from
// where the page before ended, without sorting the papers.
TEST_F(StoragePapers, PagesMakeUpTheWholeListReadThroughItsIndex)
{
    // "gen-b" is registered before "gen-a" with the same grade, subject and title, so the order of
    // insertion cannot pass for the tie-break by id.
    const std::pair<paper::Paper, QString> entries[] = {
        {make_paper("gen-b", 3, "mathematics", "Same"), storage::ORIGIN_GENERATED},
        {make_paper("gen-a", 3, "mathematics", "Same"), storage::ORIGIN_GENERATED},
        {make_paper("gen-c", 1, "english", "Zoo"), storage::ORIGIN_GENERATED},
        {make_paper("added", 2, "english", "Same"), storage::ORIGIN_PURCHASED},
        {make_paper("sample", 2, "english", "Same"), storage::ORIGIN_SAMPLE},
        {make_paper("early", 1, "mathematics", "Count"), storage::ORIGIN_SAMPLE},
        {make_paper("moved", 1, "evs", "Water"), storage::ORIGIN_SAMPLE},
        {make_paper("moved", 4, "evs", "Water", 2), storage::ORIGIN_SAMPLE},
    };
    for (const auto& [paper, origin] : entries) db.register_paper(paper, QStringLiteral("x"), origin);
    // A hidden paper must still turn up in the pages, as it does in the full list they are
    // compared with.
    db.set_paper_active(QStringLiteral("gen-a"), false);
    const std::vector<PaperRecord> all = db.list_papers(std::nullopt, false);
    ASSERT_EQ(ids(all), (QStringList{"gen-c", "gen-a", "gen-b", "early", "added", "sample", "moved"}));

    // Seven papers are listed, so these sizes cover single rows, an uneven last page (3, 3, 1), a
    // page that fits exactly and one larger than the list.
    for (const int size : {1, 2, 3, 7, 100}) {
        std::vector<PaperRecord> read;
        // Size 1 needs the most turns, seven full pages and an empty one. The bound of ten ends
        // the loop even if no page ever came back empty.
        for (int page = 0; page < 10; ++page) {
            // The last record read marks where the next page starts, and null starts at the
            // beginning. The pointer into read is used only during this call, before the insert
            // below may move the records.
            const std::vector<PaperRecord> next = db.list_papers_after(read.empty() ? nullptr : &read.back(), size);
            ASSERT_LE(int(next.size()), size);
            if (next.empty()) break;
            read.insert(read.end(), next.begin(), next.end());
        }
        // Compares whole records, not just their ids.
        EXPECT_EQ(read, all) << "pages of " << size;
    }
    EXPECT_TRUE(db.list_papers_after(nullptr, 0).empty());
    // SQLite takes a negative LIMIT as no limit, so a negative size has to give an empty page
    // rather than the whole list.
    EXPECT_TRUE(db.list_papers_after(nullptr, -1).empty());
    EXPECT_TRUE(db.list_papers_after(&all.back(), 5).empty());

    // A page from the last made test on reads the rest of the made tests (none)
    // and the other papers from their first.
    const std::vector<QString> plans = plans_of(db, [&] {
        // all[2] is "gen-b", the last of the generated papers.
        EXPECT_EQ(ids(db.list_papers_after(&all[2], 2)), (QStringList{"early", "added"}));
    });
    // One statement for the generated papers and one for the others.
    ASSERT_EQ(plans.size(), 2u);
    for (const QString& plan : plans) {
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX papers_listed"))) << plan.toStdString();
        // SQLite names a temporary B-tree in the plan when it has to sort rows itself. Its absence
        // shows that the rows already come out of the index in order.
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
    }
    // The children's lists keep reading the table: walking this index row by
    // row for them is slower than sorting the papers they show.
    for (const QString& plan : plans_of(db, [&] {
             // Both forms are checked, with a grade and without one.
             db.list_papers(2, true, 1);
             db.list_papers(std::nullopt, true, 1);
         }))
        EXPECT_FALSE(plan.contains(QStringLiteral("papers_listed"))) << plan.toStdString();
}

TEST_F(StoragePapers, RemovingKeepsThePastAttempts)
{
    const auto child = db.add_student(QStringLiteral("Asha"), 2);
    const paper::Paper p1 = make_paper("p", 2, "english", "Words");
    db.register_paper(p1, QStringLiteral("v1"), storage::ORIGIN_SAMPLE);
    db.register_paper(make_paper("p", 2, "english", "Words", 2), QStringLiteral("v2"), storage::ORIGIN_SAMPLE);
    db.register_paper(make_paper("q", 2, "english", "Other"), QStringLiteral("q"), storage::ORIGIN_SAMPLE);
    // The attempt belongs to version 1, which the removal below takes away.
    const qint64 attempt = db.start_attempt(child.id, p1);

    // Removal goes by id alone and takes both versions with it, while "q" stays.
    db.remove_paper(QStringLiteral("p"));
    EXPECT_EQ(db.get_paper(QStringLiteral("p"), 1), std::nullopt);
    EXPECT_EQ(db.get_paper(QStringLiteral("p"), 2), std::nullopt);
    // Hidden papers are asked for too, so "p" is really gone and not just hidden.
    EXPECT_EQ(ids(db.list_papers(std::nullopt, false)), QStringList{"q"});
    EXPECT_TRUE(db.get_attempt(attempt));

    // Unknown paper ids change nothing and raise nothing.
    db.remove_paper(QStringLiteral("nope"));
    db.set_paper_active(QStringLiteral("nope"), false);
    EXPECT_EQ(ids(db.list_papers()), QStringList{"q"});
}

TEST_F(StoragePapers, AnyNonZeroActiveFlagReadsAsShown)
{
    db.register_paper(make_paper("p", 2, "english", "Words"), QStringLiteral("v1"), storage::ORIGIN_SAMPLE);
    // Written straight into the table, since set_paper_active takes only true or false. Reading
    // has to test for non-zero and not for exactly 1.
    ilvor::testing::sql_exec(db, "UPDATE papers SET is_active = 2");
    EXPECT_TRUE(db.get_paper(QStringLiteral("p"), 1)->is_active);
    db.set_paper_active(QStringLiteral("p"), false);
    EXPECT_FALSE(db.get_paper(QStringLiteral("p"), 1)->is_active);
}

// A backup whose paper rows name what no database of this program names (a
// named pipe, a device, a folder) is no backup: the
// check refuses it at once and reads none of those files. Rows naming paper
// files here, or files of another computer, pass.
TEST_F(StoragePapers, ABackupNamingOtherFilesAsPapersIsRefusedByTheCheck)
{
    const QTemporaryDir outside;  // backups are kept outside the data folder
    db.add_student(QStringLiteral("Asha"), 2);
    const QString own = dir.file(QStringLiteral("papers/p/v1/paper.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(own).path()));
    {
        // The inner block closes the file, and so writes out its contents, before the paper is
        // registered.
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    db.register_paper(make_paper("p", 2, "english", "Own"), own, storage::ORIGIN_PURCHASED);
    db.register_paper(make_paper("q", 2, "english", "Old laptop"),
                      QStringLiteral("/nowhere/Ilvor Prax/papers/q/v1/paper.json"), storage::ORIGIN_PURCHASED);
    const QString good = outside.filePath(QStringLiteral("good.ilvorbackup"));
    db.backup_to(good);
    // The result matches the one student added above, not the two papers.
    EXPECT_EQ(Database::check_backup(good), 1);

    const QString pipe = dir.file(QStringLiteral("pipe"));
    // Opening a pipe for reading waits for a writer, and /dev/zero never ends, so a check that
    // read these files would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QStringLiteral("/dev/zero"), dir.file(QStringLiteral("papers"))}) {
        SCOPED_TRACE(path.toStdString());
        // The same id and version each turn, so the new path replaces the last one and every
        // backup names just one bad file.
        db.register_paper(make_paper("x", 2, "english", "Crafted"), path, storage::ORIGIN_PURCHASED);
        const QString crafted = outside.filePath(QStringLiteral("crafted.ilvorbackup"));
        db.backup_to(crafted);
        // The bytes are taken before the check, and the file is closed again when the lambda
        // returns.
        const QByteArray before = [&] {
            QFile file(crafted);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        try {
            Database::check_backup(crafted);
            // Reached only when the check returns without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const ValueError& refusal) {
            EXPECT_EQ(refusal.message(), QStringLiteral("This is not an Ilvor Prax backup file.\n\nIt was changed outside "
                                                        "Ilvor Prax: it names a paper file where Ilvor Prax keeps none."));
        }
        QFile file(crafted);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The refused backup must be left exactly as it was, byte for byte.
        EXPECT_EQ(file.readAll(), before);
    }
}

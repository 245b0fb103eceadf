// The data folder, the resources folder, the sample papers and opening
// registered papers.
#include "core/base/errors.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/paper_files.h"
#include "support/database_peek.h"
#include "support/package_builder.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::testing::sample_paper;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is taken in the member initialisers, before the body changes anything, so the
    // destructor can put it back. nullopt removes the variable, which is not the same as setting
    // it to an empty value. The change holds for the whole process, not just the calling test.
    ScopedEnv(const char* name, std::optional<QByteArray> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Runs on every way out of the scope, a failed ASSERT included, so no later test sees the
    // changed variable. Several of these in one scope are undone in reverse order.
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    // Needed beside previous_ because an unset variable and one set to an empty value both read
    // back as empty bytes. Without it the destructor could not tell whether to set or to unset.
    bool had_;
    QByteArray previous_;
};

// Creates the parent folders and replaces whatever the file held. It returns nothing because
// ASSERT_TRUE can only be used in a void function; a failure there ends this helper, not the test
// that called it. The bytes are on disk when it returns, since the QFile closes at the end of the
// scope, so callers can read the path at once.
void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The ids are sorted, so the tests compare which papers are registered and do not depend on the
// order list_papers gives. With active_only false, papers switched off are included as well.
QStringList paper_ids(const storage::Database& db, bool active_only = true)
{
    QStringList ids;
    for (const auto& record : db.list_papers(std::nullopt, active_only)) ids << record.paper_id;
    ids.sort();
    return ids;
}

}  // namespace

// ILVOR_DATA_DIR is taken as it stands, relative paths included. Otherwise "Ilvor Prax" is added
// to LOCALAPPDATA, so "/local/app" gives "/local/app/Ilvor Prax". With neither variable set, the
// generic data location of Qt is used, with the same folder name added.
TEST(DataFolder, FollowsTheEnvironment)
{
    QTemporaryDir home;
    // Must come before fallback is worked out and stay in force through the loop: QStandardPaths
    // reads XDG_DATA_HOME on each call, and the expected and actual paths must both come from the
    // temporary folder.
    ScopedEnv xdg("XDG_DATA_HOME", home.filePath("xdg").toUtf8());
    const QString fallback = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                 .filePath("Ilvor Prax");
    struct Case {
        std::optional<QByteArray> ilvor, local;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QByteArray("/srv/ilvor data"), QByteArray("/local"), "/srv/ilvor data"},
        {QByteArray("relative/folder"), std::nullopt, "relative/folder"},
        {QByteArray(""), QByteArray("/local/app"), "/local/app/Ilvor Prax"},
        {std::nullopt, QByteArray("/local/app"), "/local/app/Ilvor Prax"},
        {QByteArray(""), QByteArray(""), fallback},
        {std::nullopt, std::nullopt, fallback},
    };
    for (const Case& c : cases) {
        // Both variables are set afresh for each case and restored at the end of the round, so no
        // case inherits from the one before. This also shows that data_dir reads the environment
        // at each call instead of remembering its first answer.
        ScopedEnv ilvor("ILVOR_DATA_DIR", c.ilvor);
        ScopedEnv local("LOCALAPPDATA", c.local);
        EXPECT_EQ(places::data_dir(), c.expected) << c.expected.toStdString();
        EXPECT_EQ(places::papers_dir(), c.expected + "/papers");
    }
    // Shows that the fallback really lies in the temporary folder, so the cases that rely on it
    // did not depend on the home folder of whoever runs the tests.
    EXPECT_TRUE(fallback.startsWith(home.filePath("xdg")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("xdg")));  // nothing created
}

TEST(DataFolder, OpenDatabaseCreatesTheFolderAndFile)
{
    ilvor::testing::TempDataDir data;
    // Two levels that do not exist yet, so opening the database has to create the parent as well
    // as the folder itself.
    const QString folder = data.file("nested/data");
    ScopedEnv ilvor("ILVOR_DATA_DIR", folder.toUtf8());
    // Declared after the folder and the variable, so the database is closed before the variable is
    // restored and the folder goes away.
    storage::Database db = library::open_database();
    EXPECT_EQ(db.path(), folder + "/ilvor.db");
    EXPECT_TRUE(QFileInfo(folder + "/ilvor.db").isFile());
    EXPECT_TRUE(db.is_open());
}

// The candidate folders are created from the lowest rank to the highest, and each lookup must
// switch to the newest one. Created the other way round, the first would keep winning and the
// order would go untested.
TEST(Resources, LookedUpBesideTheExecutableInOrder)
{
    QTemporaryDir tmp;
    const QString bin = tmp.filePath("install/bin");
    QDir().mkpath(bin);
    // Nothing found: the folder beside the executable, which does not exist.
    EXPECT_EQ(places::detail::find_resources(bin), bin + "/resources");

    // The lowest rank: share/ilvor-prax/resources next to bin. Once install/resources exists too,
    // that one wins, although this folder is still there.
    QDir().mkpath(tmp.filePath("install/share/ilvor-prax/resources"));
    EXPECT_EQ(places::detail::find_resources(bin), tmp.filePath("install/share/ilvor-prax/resources"));
    QDir().mkpath(tmp.filePath("install/resources"));
    EXPECT_EQ(places::detail::find_resources(bin), tmp.filePath("install/resources"));
    // A link is resolved.
    ASSERT_TRUE(QFile::link(tmp.filePath("install/resources"), bin + "/resources"));
    // The link sits at bin/resources, but the answer is the folder it points to, not the path of
    // the link.
    EXPECT_EQ(places::detail::find_resources(bin), tmp.filePath("install/resources"));
}

// The lookup starts from the folder of the executable and gives an absolute path, so starting the
// program from another folder, or changing the working folder later, does not change where
// resources are read.
TEST(Resources, FoundFromTheRunningProgramNotTheWorkingFolder)
{
    EXPECT_EQ(places::detail::executable_folder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(places::RESOURCES, places::detail::find_resources(QCoreApplication::applicationDirPath()));
    EXPECT_TRUE(QFileInfo(places::RESOURCES).isAbsolute());
    EXPECT_EQ(places::SAMPLE_PAPERS, places::RESOURCES + "/papers");
}

// GoogleTest builds a new fixture for each test, so each one starts with its own database and an
// empty samples folder. The order of the members matters: they are destroyed from last to first,
// so the database closes before the folders holding its files are removed.
class SampleRegistration : public ::testing::Test {
protected:
    ilvor::testing::TempDataDir data;
    QTemporaryDir samples;
    // Optional because the database is opened in SetUp and not in the member list; the tests reach
    // it with *db or db->.
    std::optional<storage::Database> db;

    void SetUp() override { db.emplace(library::open_database()); }
    QString sample(const QString& name) const { return samples.filePath(name); }
    // The file name and the paper id are independent, so a test can give a file any name and still
    // know which id should be registered.
    void write_paper(const QString& name, const QString& id, int version = 1)
    {
        write_file(sample(name), json::dump_pretty(sample_paper(id, version)));
    }
};

// Seven entries end in three ways: B.json, a.json and C.JSON are registered, the two bad files and
// the folder are reported, and d.json.txt is passed over without a word. One bad file does not
// stop those after it.
TEST_F(SampleRegistration, RegistersEveryJsonFileAndReportsTheRest)
{
    write_paper("B.json", "b");
    write_paper("a.json", "a");
    write_paper("C.JSON", "c");
    write_paper("d.json.txt", "not-a-sample");
    // The text is 13 characters long and breaks off where a value should start, which is why the
    // message below names column 14.
    write_file(sample("a-broken.json"), "{\"paper_id\": ");
    // Two mistakes in one paper, a grade of 0 and no title. They come back as a single entry in
    // problems that lists both, not as two entries.
    json::Json invalid = sample_paper("x");
    invalid["grade"] = 0;
    invalid.erase("title");
    write_file(sample("B-invalid.json"), json::dump_pretty(invalid));
    // A folder whose name ends in .json is reported as a problem, not skipped like a file with
    // another ending.
    QDir().mkpath(sample("folder.json"));

    const QStringList problems = library::install_sample_papers(*db, samples.path());

    ASSERT_EQ(problems.size(), 3) << problems.join("\n").toStdString();
    // Taken in the order of their lower-cased names.
    EXPECT_EQ(problems[0], "a-broken.json: The text has a mistake at line 1, column 14: unexpected end of the text; "
                           "expected '[', '{', or a literal.");
    // Second only because case is ignored in the order: compared by character code,
    // "B-invalid.json" would come before "a-broken.json".
    EXPECT_EQ(problems[1], "B-invalid.json: Invalid question paper:\n- 'title' is missing or invalid\n"
                           "- 'grade' must be between 1 and 12");
    // Only the file name is checked, since the rest of the message is not fixed by this test.
    EXPECT_TRUE(problems[2].startsWith("folder.json: ")) << problems[2].toStdString();

    EXPECT_EQ(paper_ids(*db), QStringList({"a", "b", "c"}));
    const auto record = db->get_paper("c", 1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->origin, storage::ORIGIN_SAMPLE);
    // The path keeps the file's own spelling; lower-casing serves the ordering and the match of
    // the ending, not what is stored.
    EXPECT_EQ(record->package_path, sample("C.JSON"));
    EXPECT_EQ(record->created_for, std::nullopt);
}

// A folder that does not exist gives the same result as an empty one: no problem is reported and
// nothing is registered. The last check includes inactive papers, so a row added but switched off
// would show up too.
TEST_F(SampleRegistration, AMissingOrEmptyFolderRegistersNothing)
{
    EXPECT_EQ(library::install_sample_papers(*db, samples.filePath("missing")), QStringList());
    EXPECT_EQ(library::install_sample_papers(*db, samples.path()), QStringList());
    EXPECT_EQ(paper_ids(*db, false), QStringList());
}

// The second call stands for a later start, after three things changed in between: a was switched
// off, b was removed and c came in from elsewhere. Each must come through in its own way.
TEST_F(SampleRegistration, EveryStartUpdatesTheRowsOfTheFirst)
{
    write_paper("a.json", "a");
    write_paper("b.json", "b");
    library::install_sample_papers(*db, samples.path());
    db->set_paper_active("a", false);
    db->remove_paper("b");
    // A paper added from a package with the same id and version keeps its origin.
    const QString installed = data.file("papers/c/v1/paper.json");
    write_file(installed, json::dump_pretty(sample_paper("c")));
    // Registered from the data folder before the sample exists, so the next call meets a row with
    // the same id and version but another origin and path.
    db->register_paper(paper::load_paper(installed).paper, installed, storage::ORIGIN_PURCHASED);
    write_paper("c.json", "c");

    EXPECT_EQ(library::install_sample_papers(*db, samples.path()), QStringList());

    // Still three rows: the sample c updated the purchased row instead of adding a second one for
    // the same id and version.
    EXPECT_EQ(db->list_papers(std::nullopt, false).size(), 3u);
    EXPECT_FALSE(db->get_paper("a", 1)->is_active);  // stays inactive
    EXPECT_TRUE(db->get_paper("b", 1).has_value());  // registered again
    const auto c = db->get_paper("c", 1);
    EXPECT_EQ(c->origin, storage::ORIGIN_PURCHASED);
    // Only the origin is kept. The path now names the sample file, so that is the file opened from
    // here on.
    EXPECT_EQ(c->package_path, sample("c.json"));
}

// A start that finds the samples registered as their files say writes nothing;
// a file that says something else about itself is registered again.
TEST_F(SampleRegistration, OnlyWhatChangedIsWrittenAgain)
{
    write_paper("a.json", "a");
    write_paper("b.json", "b");
    library::install_sample_papers(*db, samples.path());
    // A switched-off paper still matches its file. If the active flag counted as a difference, the
    // next start would write to the row.
    db->set_paper_active("b", false);
    {
        // Lives in its own block, so it covers just the one call that should change nothing and
        // not the edits further down.
        const ilvor::testing::DatabasePeek::StatementLog log(*db);
        EXPECT_EQ(library::install_sample_papers(*db, samples.path()), QStringList());
        // BEGIN and SAVEPOINT are in the list so that even a transaction with nothing in it counts
        // as a write.
        for (const char* write : {"INSERT", "UPDATE", "DELETE", "BEGIN", "SAVEPOINT"})
            EXPECT_EQ(log.count(write), 0) << write;
    }
    EXPECT_FALSE(db->get_paper("b", 1)->is_active);

    struct Edit {
        const char* what;
        std::function<void(json::Json&)> edit;
    };
    // Each edit touches something the row or the kept questions must follow. The id and version
    // stay "a" and 1 throughout, so the same row has to be updated each time.
    const Edit edits[] = {
        {"title", [](json::Json& d) { d["title"] = "Cloud questions"; }},
        {"grade", [](json::Json& d) { d["grade"] = 3; }},
        {"subject", [](json::Json& d) { d["subject"] = "english"; }},
        {"marks",
         [](json::Json& d) {
             // The question's marks and the total change together, so that the paper stays valid
             // and is registered rather than reported.
             d["sections"][0]["questions"][0]["marks"] = 2;
             d["total_marks"] = 2;
         }},
        {"a question's topic", [](json::Json& d) { d["sections"][0]["questions"][0]["topic"] = "Weather"; }},
        {"a question's id", [](json::Json& d) { d["sections"][0]["questions"][0]["id"] = "q9"; }},
    };
    for (const Edit& edit : edits) {
        // Starts from a fresh sample each round, so every file also takes back the edit before it.
        // After the grade edit, for example, the title must return to the sample's own.
        json::Json doc = sample_paper("a");
        edit.edit(doc);
        write_file(sample("a.json"), json::dump_pretty(doc));
        EXPECT_EQ(library::install_sample_papers(*db, samples.path()), QStringList()) << edit.what;
        // The expected values are read from the file just written, not repeated here, so one set
        // of checks serves all the edits.
        const paper::Paper file = paper::load_paper(sample("a.json")).paper;
        const auto row = db->get_paper("a", 1);
        ASSERT_TRUE(row) << edit.what;
        EXPECT_EQ(row->title, file.title) << edit.what;
        EXPECT_EQ(row->grade, file.grade) << edit.what;
        EXPECT_EQ(row->subject, file.subject) << edit.what;
        EXPECT_EQ(row->total_marks, file.total_marks) << edit.what;
        // The edits of a topic and of an id leave title, grade, subject and total marks as they
        // were, so for those two only this comparison can show that the change arrived.
        EXPECT_EQ(db->kept_questions("a", 1), storage::question_shapes(file)) << edit.what;
    }
}

TEST_F(SampleRegistration, OpenPaperReadsTheFileEveryTime)
{
    // Registered papers open from the data folder's papers folder.
    const QString folder_path = data.file("papers/a/v1");
    write_file(folder_path + "/paper.json", json::dump_pretty(sample_paper("a")));
    // Used here as a short way to register the paper: the folder holds only paper.json, and the
    // row then points into the papers folder.
    library::install_sample_papers(*db, folder_path);
    // Taken once and used to the end. The file changes underneath it, so every different result
    // below must come from reading the file again.
    const storage::PaperRecord record = *db->get_paper("a", 1);
    // Hides the fixture's function of the same name inside this test: these paths lie in the
    // paper's own folder, not in the samples folder.
    const auto sample = [&](const char* name) { return folder_path + '/' + QLatin1String(name); };

    const paper::LoadedPaper loaded = library::open_paper(record);
    EXPECT_EQ(loaded.paper.paper_id, "a");
    EXPECT_EQ(loaded.paper.base_dir, folder_path);
    const auto [document, folder] = library::paper_data(record);
    EXPECT_EQ(document["paper_id"], "a");
    EXPECT_EQ(folder, folder_path);

    // Edited into an invalid paper: every problem is listed.
    json::Json invalid = sample_paper("a");
    // Two separate mistakes, so that an open_paper which stopped at the first would give one
    // problem instead of two.
    invalid["total_marks"] = 5;
    invalid["schema_version"] = 2;
    write_file(sample("paper.json"), json::dump_pretty(invalid));
    try {
        library::open_paper(record);
        ADD_FAILURE() << "opened an invalid paper";
    } catch (const PaperError& e) {
        EXPECT_EQ(e.problems().size(), 2) << e.message().toStdString();
    }
    // paper_data does not validate, but refuses what is not JSON.
    EXPECT_EQ(library::paper_data(record).first["total_marks"], 5);
    // The bytes before {} are the UTF-8 byte order mark. The rest is valid JSON, so the mark alone
    // is what gets the text refused.
    write_file(sample("paper.json"), "\xEF\xBB\xBF{}");
    EXPECT_THROW(library::paper_data(record), ValueError);

    QFile::remove(sample("paper.json"));
    // A file that is gone is a FileError from both functions, which keeps it apart from a file
    // that is there but cannot be used: PaperError or ValueError above.
    EXPECT_THROW(library::open_paper(record), FileError);
    EXPECT_THROW(library::paper_data(record), FileError);
}

// A registered paper's file opens only as a regular file: a database or a
// backup may name any path. Nothing is waited on, and reading renames nothing.
TEST(PaperFiles, RegisteredPapersOpenOnlyAsRegularFiles)
{
    ilvor::testing::TempDataDir data;
    QTemporaryDir elsewhere;
    const QByteArray paper = json::dump_pretty(sample_paper("a"));
    write_file(data.file("papers/a/v1/paper.json"), paper);
    write_file(elsewhere.filePath("paper.json"), paper);
    // Placed where a real paper would be, so its location is no reason to refuse it. Nothing ever
    // writes to this pipe, so a plain blocking open for reading would hang the test instead of
    // failing it.
    const QString pipe = data.file("papers/p/v1/paper.json");
    QDir().mkpath(QFileInfo(pipe).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Cut off in a swap: only the copy set aside is there.
    write_file(data.file("papers/s/v1.old/paper.json"), paper);
    QDir samples(places::SAMPLE_PAPERS);
    const QStringList sample_files = samples.entryList({QStringLiteral("*.json")}, QDir::Files);
    // Must stop the test here, because first() below may not be called on an empty list.
    ASSERT_FALSE(sample_files.isEmpty());

    // Only the path is filled in, since that is what these checks turn on; no database row is
    // needed.
    const auto record = [](const QString& path) {
        storage::PaperRecord r;
        r.package_path = path;
        return r;
    };
    for (const QString& path : {data.file("papers/a/v1/paper.json"), samples.filePath(sample_files.first())}) {
        EXPECT_NO_THROW(library::open_paper(record(path))) << path.toStdString();
        EXPECT_NO_THROW(library::paper_data(record(path))) << path.toStdString();
        EXPECT_FALSE(paper::names_foreign_paper_file(path)) << path.toStdString();
    }
    // A device, a pipe and a folder: each exists but is not a regular file, so
    // names_foreign_paper_file is true for them and both ways of reading give a FileError.
    const QStringList refused = {QStringLiteral("/dev/zero"), pipe, data.file("papers/a/v1")};
    for (const QString& path : refused) {
        EXPECT_THROW(library::open_paper(record(path)), FileError) << path.toStdString();
        EXPECT_THROW(library::paper_data(record(path)), FileError) << path.toStdString();
        EXPECT_TRUE(paper::names_foreign_paper_file(path)) << path.toStdString();
    }
    // A paper of another computer names nothing here: it opens as a missing file.
    const QString other_computer = QStringLiteral("/nowhere/Ilvor Prax/papers/a/v1/paper.json");
    // A path that leads to nothing is not foreign, unlike the three above, although opening it
    // fails with the same kind of error.
    EXPECT_FALSE(paper::names_foreign_paper_file(other_computer));
    EXPECT_THROW(library::open_paper(record(other_computer)), FileError);

    EXPECT_THROW(library::open_paper(record(data.file("papers/s/v1/paper.json"))), FileError);
    // Both halves matter: the copy set aside is still in place, and no v1 folder has appeared. A
    // read that repaired the swap by renaming would fail one of them.
    EXPECT_TRUE(QFileInfo(data.file("papers/s/v1.old/paper.json")).isFile());
    EXPECT_FALSE(QFileInfo::exists(data.file("papers/s/v1")));
}

// A registered paper opens only where the program keeps papers: the data
// folder's papers folder and the sample papers, judged where its links lead.
// Anywhere else it is a missing file to every screen; its pictures too, since
// they resolve against its folder.
TEST(PaperFiles, OpenOnlyInsideThePapersFolderOrTheSamplePapers)
{
    ilvor::testing::TempDataDir data;
    QTemporaryDir elsewhere;
    const QByteArray paper = json::dump_pretty(sample_paper("a"));
    const QString inside = data.file("papers/a/v1/paper.json");
    write_file(inside, paper);
    write_file(data.file("x/paper.json"), paper);
    // The folder name begins with "papers", so a comparison of the bare text without the separator
    // after it would wrongly let this file in.
    write_file(data.file("papers-other/a/v1/paper.json"), paper);
    write_file(elsewhere.filePath("out/paper.json"), paper);
    // Makes a symbolic link at the given name in the data folder, creating its parent folders
    // first, and returns the path of the link. It uses EXPECT_TRUE because ASSERT_TRUE cannot be
    // used in a function that returns a value.
    const auto link = [&](const QString& target, const QString& name) {
        QDir().mkpath(QFileInfo(data.file(name)).path());
        EXPECT_TRUE(QFile::link(target, data.file(name))) << name.toStdString();
        return data.file(name);
    };
    const QString file_link_out = link(elsewhere.filePath("out/paper.json"), "papers/l/v1/paper.json");
    // Here the folder is the link and paper.json an ordinary file behind it. The path reads as if
    // it were inside the papers folder; only following the link shows that it is not.
    const QString folder_link_out = link(elsewhere.filePath("out"), "papers/m/v1") + "/paper.json";
    const QString link_within = link(inside, "papers/n/v1/paper.json");
    // A link that leads into the papers folder from a folder outside it: its
    // pictures would be read from the folder outside.
    const QString link_in_from_outside = elsewhere.filePath("in.json");
    EXPECT_TRUE(QFile::link(inside, link_in_from_outside));
    const QDir samples(places::SAMPLE_PAPERS);
    // value(0) gives an empty path when there are no samples, and the case that expects a sample
    // to open then fails by name.
    const QString sample = samples.filePath(samples.entryList({QStringLiteral("*.json")}, QDir::Files).value(0));
    // A file of the resources folder beside the sample papers, reached from them.
    const QFileInfoList fonts = QDir(places::RESOURCES + "/fonts").entryInfoList(QDir::Files);
    ASSERT_FALSE(fonts.isEmpty());
    // The path starts with the samples folder and names a file that exists, so it can only be
    // refused for where the .. leads.
    const QString beside_samples = places::SAMPLE_PAPERS + "/../fonts/" + fonts.first().fileName();

    const struct {
        const char* name;
        QString path;
        bool opens;
    } cases[] = {
        {"inside the papers folder", inside, true},
        {"a sample paper", sample, true},
        {"a link to another paper inside", link_within, true},
        {"the same file by a path through ..", data.file("papers/a/../a/v1/paper.json"), true},
        {"outside both folders", elsewhere.filePath("out/paper.json"), false},
        {"leaving the papers folder with ..", data.file("papers/../x/paper.json"), false},
        {"a sibling whose name starts alike", data.file("papers-other/a/v1/paper.json"), false},
        {"a file link leading out", file_link_out, false},
        {"a folder link leading out", folder_link_out, false},
        {"a link leading in from outside", link_in_from_outside, false},
        {"leaving the sample papers with ..", beside_samples, false},
        {"empty", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storage::PaperRecord record;
        record.package_path = c.path;
        // The location check and the two ways of reading must agree for every path, so the check
        // is tested beside them and not on its own.
        EXPECT_EQ(paper::is_paper_location(c.path), c.opens);
        if (c.opens) {
            EXPECT_NO_THROW(library::open_paper(record));
            EXPECT_NO_THROW(library::paper_data(record));
        } else {
            EXPECT_THROW(library::open_paper(record), FileError);
            EXPECT_THROW(library::paper_data(record), FileError);
            // Refused, never removed: reading a paper changes no file.
            EXPECT_TRUE(c.path.isEmpty() || QFileInfo(c.path).exists());
        }
    }
    // The refusal says in plain words where the file is not.
    storage::PaperRecord outside;
    outside.package_path = elsewhere.filePath("out/paper.json");
    try {
        library::open_paper(outside);
        ADD_FAILURE() << "opened";
    } catch (const FileError& e) {
        // Checked word for word, because this text tells the reader which file was refused and
        // why.
        EXPECT_EQ(e.message(), "Not in the papers folder of Ilvor Prax: " + outside.package_path);
    }
}

// Both doors add a paper through add_paper_file: every unusable file is one
// refusal whose words say why, and nothing is registered or left behind.
TEST(AddPaperFile, RegistersAGoodPackageAndRefusesEveryOtherWithItsReason)
{
    // Comes before the database is opened, and so is destroyed after it; all the files of this
    // test are made under this folder.
    ilvor::testing::TempDataDir data;
    storage::Database db = library::open_database();
    json::Json untitled = sample_paper("untitled");
    untitled.erase("title");
    ilvor::testing::ZipMember encrypted;
    encrypted.name = "paper.json";
    encrypted.data = json::dump_pretty(sample_paper("locked"));
    encrypted.encrypted = true;
    // The files are made while the table is being filled: each lambda is called on the spot and
    // leaves the path of the file it wrote. All of them therefore exist before the first one is
    // tried.
    const struct {
        const char* name;
        QString file;
        QString reason;  // the start of it
    } cases[] = {
        {"paper.json an empty list",
         ilvor::testing::PackageBuilder().add(QStringLiteral("paper.json"), "[]").write(data.file("in/a.ilvor")),
         "A question paper must be a JSON object"},
        {"not a zip file", [&] { write_file(data.file("in/b.ilvor"), "hello"); return data.file("in/b.ilvor"); }(),
         "This is not a valid Ilvor Prax paper file. It is not a zip archive, as every paper file is: it is another "
         "kind of file."},
        {"an empty file", [&] { write_file(data.file("in/empty.ilvor"), ""); return data.file("in/empty.ilvor"); }(),
         "This is not a valid Ilvor Prax paper file. The file is empty."},
        {"a paper that is not UTF-8",
         ilvor::testing::PackageBuilder()
             .add(QStringLiteral("paper.json"), "{\n\"title\": \"Sums \xC0\xAF\"}")
             .write(data.file("in/latin.ilvor")),
         "This is not a valid Ilvor Prax paper file. Its paper.json is not UTF-8 (byte 18, at line 2, column 16)."},
        {"a paper with a mistake",
         ilvor::testing::PackageBuilder()
             .add(QStringLiteral("paper.json"), "{\n  \"title\": \"Sums\",\n  \"grade\": 2,\n}")
             .write(data.file("in/comma.ilvor")),
         "This is not a valid Ilvor Prax paper file. Its paper.json has a mistake at line 4, column 1: unexpected "
         "'}'; expected string literal."},
        {"no such file", data.file("in/missing.ilvor"),
         "There is no such file: it may have been moved, renamed or deleted: " + data.file("in/missing.ilvor")},
        {"invalid paper", ilvor::testing::PackageBuilder().add_paper(untitled).write(data.file("in/c.ilvor")),
         "Invalid question paper:\n- 'title' is missing or invalid"},
        {"escaping paper id",
         ilvor::testing::PackageBuilder().add_paper(sample_paper("../x")).write(data.file("in/d.ilvor")),
         "Unsafe paper id in package: ../x"},
        {"encrypted member", ilvor::testing::PackageBuilder().add_member(encrypted).write(data.file("in/e.ilvor")), ""},
        // Refused at once by what they are, never read or waited on.
        {"a named pipe",
         [&] {
             // No one writes to this pipe, so an attempt to read it would wait; the refusal has to
             // come from looking at what kind of file it is.
             EXPECT_EQ(::mkfifo(QFile::encodeName(data.file("in/pipe.ilvor")).constData(), 0600), 0);
             return data.file("in/pipe.ilvor");
         }(),
         "This is a named pipe, not a file: " + data.file("in/pipe.ilvor")},
        {"a folder", [&] { QDir().mkpath(data.file("in/folder.ilvor")); return data.file("in/folder.ilvor"); }(),
         "This is a folder, not a file: " + data.file("in/folder.ilvor")},
        {"larger than a package can be",
         [&] {
             const QString heavy =
                 ilvor::testing::PackageBuilder().add_paper(sample_paper("heavy")).write(data.file("in/heavy.ilvor"));
             // Grown from a good package to one byte over the limit, so size is the reason that
             // must be given. The cast keeps the sum in 64 bits.
             EXPECT_TRUE(QFile(heavy).resize(qint64(package::MAX_FILE_SIZE) + 1));
             return heavy;
         }(),
         "Package is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            library::add_paper_file(db, c.file);
            ADD_FAILURE() << "added";
        } catch (const library::PaperFileRefused& refusal) {
            // Only this type is caught: a zip, JSON or file error that got through unchanged would
            // end the test as a failure.
            EXPECT_TRUE(refusal.reason().startsWith(c.reason)) << refusal.reason().toStdString();
            EXPECT_FALSE(refusal.reason().isEmpty());
            EXPECT_EQ(refusal.message(), "This paper file could not be added.\n\n" + refusal.reason());
        }
    }
    // Checked once after all the cases, so a row or folder left by any of them shows. The papers
    // folder must not even have been created.
    EXPECT_TRUE(db.list_papers(std::nullopt, false).empty());
    EXPECT_FALSE(QFileInfo::exists(data.file("papers")));

    // The long step runs where the caller says; the paper is registered after it.
    int ran = 0;
    // The third argument is handed the long step as a function and decides where to run it. This
    // one runs it at once and counts the calls, which must come to exactly one.
    const paper::Paper added = library::add_paper_file(
        db, ilvor::testing::PackageBuilder().add_paper(sample_paper("good")).write(data.file("in/good.ilvor")),
        [&](const std::function<void()>& work) {
            ++ran;
            work();
        });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(added.paper_id, "good");
    const auto record = db.get_paper("good", 1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->origin, storage::ORIGIN_PURCHASED);
    EXPECT_FALSE(record->created_for);
    // Opens the paper from the path that was registered, which shows that the file was put where
    // open_paper accepts it and not merely entered in the database.
    EXPECT_EQ(library::open_paper(*record).paper.paper_id, "good");
}

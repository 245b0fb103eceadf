// The data folder, the resources folder, the sample papers and opening
// registered papers.
#include "core/errors.h"
#include "core/library.h"
#include "support/package_builder.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::testing::sample_paper;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};

void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QStringList paper_ids(const storage::Database& db, bool active_only = true)
{
    QStringList ids;
    for (const auto& record : db.list_papers(std::nullopt, active_only)) ids << record.paper_id;
    ids.sort();
    return ids;
}

}  // namespace

TEST(DataFolder, FollowsTheEnvironment)
{
    QTemporaryDir home;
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
        ScopedEnv ilvor("ILVOR_DATA_DIR", c.ilvor);
        ScopedEnv local("LOCALAPPDATA", c.local);
        EXPECT_EQ(library::data_dir(), c.expected) << c.expected.toStdString();
        EXPECT_EQ(library::papers_dir(), c.expected + "/papers");
    }
    EXPECT_TRUE(fallback.startsWith(home.filePath("xdg")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("xdg")));  // nothing created
}

TEST(DataFolder, OpenDatabaseCreatesTheFolderAndFile)
{
    ilvor::testing::TempDataDir data;
    const QString folder = data.file("nested/data");
    ScopedEnv ilvor("ILVOR_DATA_DIR", folder.toUtf8());
    storage::Database db = library::open_database();
    EXPECT_EQ(db.path(), folder + "/ilvor.db");
    EXPECT_TRUE(QFileInfo(folder + "/ilvor.db").isFile());
    EXPECT_TRUE(db.is_open());
}

TEST(Resources, LookedUpBesideTheExecutableInOrder)
{
    QTemporaryDir tmp;
    const QString bin = tmp.filePath("install/bin");
    QDir().mkpath(bin);
    // Nothing found: the folder beside the executable, which does not exist.
    EXPECT_EQ(library::detail::find_resources(bin), bin + "/resources");

    QDir().mkpath(tmp.filePath("install/share/ilvor-prax/resources"));
    EXPECT_EQ(library::detail::find_resources(bin), tmp.filePath("install/share/ilvor-prax/resources"));
    QDir().mkpath(tmp.filePath("install/resources"));
    EXPECT_EQ(library::detail::find_resources(bin), tmp.filePath("install/resources"));
    // A link is resolved.
    ASSERT_TRUE(QFile::link(tmp.filePath("install/resources"), bin + "/resources"));
    EXPECT_EQ(library::detail::find_resources(bin), tmp.filePath("install/resources"));
}

TEST(Resources, FoundFromTheRunningProgramNotTheWorkingFolder)
{
    EXPECT_EQ(library::detail::executable_folder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(library::RESOURCES, library::detail::find_resources(QCoreApplication::applicationDirPath()));
    EXPECT_TRUE(QFileInfo(library::RESOURCES).isAbsolute());
    EXPECT_EQ(library::SAMPLE_PAPERS, library::RESOURCES + "/papers");
}

class SampleRegistration : public ::testing::Test {
protected:
    ilvor::testing::TempDataDir data;
    QTemporaryDir samples;
    std::optional<storage::Database> db;

    void SetUp() override { db.emplace(library::open_database()); }
    QString sample(const QString& name) const { return samples.filePath(name); }
    void write_paper(const QString& name, const QString& id, int version = 1)
    {
        write_file(sample(name), json::dump_pretty(sample_paper(id, version)));
    }
};

TEST_F(SampleRegistration, RegistersEveryJsonFileAndReportsTheRest)
{
    write_paper("B.json", "b");
    write_paper("a.json", "a");
    write_paper("C.JSON", "c");
    write_paper("d.json.txt", "not-a-sample");
    write_file(sample("a-broken.json"), "{\"paper_id\": ");
    json::Json invalid = sample_paper("x");
    invalid["grade"] = 0;
    invalid.erase("title");
    write_file(sample("B-invalid.json"), json::dump_pretty(invalid));
    QDir().mkpath(sample("folder.json"));

    const QStringList problems = library::install_sample_papers(*db, samples.path());

    ASSERT_EQ(problems.size(), 3) << problems.join("\n").toStdString();
    // Taken in the order of their lower-cased names.
    EXPECT_TRUE(problems[0].startsWith("a-broken.json: ")) << problems[0].toStdString();
    EXPECT_EQ(problems[1], "B-invalid.json: Invalid question paper:\n- 'title' is missing or invalid\n"
                           "- 'grade' must be between 1 and 12");
    EXPECT_TRUE(problems[2].startsWith("folder.json: ")) << problems[2].toStdString();

    EXPECT_EQ(paper_ids(*db), QStringList({"a", "b", "c"}));
    const auto record = db->get_paper("c", 1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->origin, storage::ORIGIN_SAMPLE);
    EXPECT_EQ(record->package_path, sample("C.JSON"));
    EXPECT_EQ(record->created_for, std::nullopt);
}

TEST_F(SampleRegistration, AMissingOrEmptyFolderRegistersNothing)
{
    EXPECT_EQ(library::install_sample_papers(*db, samples.filePath("missing")), QStringList());
    EXPECT_EQ(library::install_sample_papers(*db, samples.path()), QStringList());
    EXPECT_EQ(paper_ids(*db, false), QStringList());
}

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
    db->register_paper(paper::load_paper(installed).paper, installed, storage::ORIGIN_PURCHASED);
    write_paper("c.json", "c");

    EXPECT_EQ(library::install_sample_papers(*db, samples.path()), QStringList());

    EXPECT_EQ(db->list_papers(std::nullopt, false).size(), 3u);
    EXPECT_FALSE(db->get_paper("a", 1)->is_active);  // stays inactive
    EXPECT_TRUE(db->get_paper("b", 1).has_value());  // registered again
    const auto c = db->get_paper("c", 1);
    EXPECT_EQ(c->origin, storage::ORIGIN_PURCHASED);
    EXPECT_EQ(c->package_path, sample("c.json"));
}

TEST_F(SampleRegistration, OpenPaperReadsTheFileEveryTime)
{
    write_paper("a.json", "a");
    library::install_sample_papers(*db, samples.path());
    const storage::PaperRecord record = *db->get_paper("a", 1);

    const paper::LoadedPaper loaded = library::open_paper(record);
    EXPECT_EQ(loaded.paper.paper_id, "a");
    EXPECT_EQ(loaded.paper.base_dir, samples.path());
    const auto [document, folder] = library::paper_data(record);
    EXPECT_EQ(document["paper_id"], "a");
    EXPECT_EQ(folder, samples.path());

    // Edited into an invalid paper: every problem is listed.
    json::Json invalid = sample_paper("a");
    invalid["total_marks"] = 5;
    invalid["schema_version"] = 2;
    write_file(sample("a.json"), json::dump_pretty(invalid));
    try {
        library::open_paper(record);
        ADD_FAILURE() << "opened an invalid paper";
    } catch (const PaperError& e) {
        EXPECT_EQ(e.problems().size(), 2) << e.message().toStdString();
    }
    // paper_data does not validate, but refuses what is not JSON.
    EXPECT_EQ(library::paper_data(record).first["total_marks"], 5);
    write_file(sample("a.json"), "\xEF\xBB\xBF{}");
    EXPECT_THROW(library::paper_data(record), ValueError);

    QFile::remove(sample("a.json"));
    EXPECT_THROW(library::open_paper(record), FileError);
    EXPECT_THROW(library::paper_data(record), FileError);
}

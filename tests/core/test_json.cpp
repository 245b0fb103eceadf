// How deep a parsed document may nest, for every document read from a file or
// the database: a paper file and a stored answer nested a million deep are
// refused as the invalid text they are, not a crash.
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"

#include <QFile>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using json::MAX_DEPTH;

namespace {

QByteArray nested(const char* open, const char* close, int depth, const QByteArray& inner = "1")
{
    return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
}

}  // namespace

TEST(JsonDepth, RefusesNestingBeyondTheLimit)
{
    struct Case {
        const char* label;
        QByteArray text;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"lists at the limit", nested("[", "]", MAX_DEPTH), true},
        {"objects at the limit", nested("{\"a\":", "}", MAX_DEPTH), true},
        {"lists one deeper", nested("[", "]", MAX_DEPTH + 1), false},
        {"objects one deeper", nested("{\"a\":", "}", MAX_DEPTH + 1), false},
        {"a million deep", nested("[", "]", 1000000), false},
        {"unclosed a million deep", QByteArray(1000000, '['), false},
        // Brackets inside texts, escaped quotes included, are no nesting.
        {"brackets in a text", "[\"" + QByteArray(5000, '[') + "\\\"" + QByteArray(5000, '{') + "\"]", true},
    };
    for (const Case& c : cases) {
        if (c.accepted)
            EXPECT_NO_THROW(json::parse(c.text)) << c.label;
        else
            EXPECT_THROW(json::parse(c.text), ValueError) << c.label;
    }
}

// How many entries the lists and objects of a document may hold, counted
// before anything is built; commas inside texts are no entries.
TEST(JsonEntries, RefusesListsAndDocumentsOfMoreEntriesThanTheLimits)
{
    const auto list = [](qsizetype entries, const QByteArray& entry = "{}") {
        return "[" + (entry + ",").repeated(entries - 1) + entry + "]";
    };
    const qsizetype lists = json::MAX_TOTAL_ENTRIES / json::MAX_ENTRIES + 1;
    struct Case {
        const char* label;
        QByteArray text;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"a list at the limit", list(json::MAX_ENTRIES), true},
        {"a list one longer", list(json::MAX_ENTRIES + 1), false},
        {"an object one longer", "{" + QByteArray("\"k\":0,").repeated(json::MAX_ENTRIES) + "\"k\":0}", false},
        {"many lists at the limit", list(lists, list(json::MAX_ENTRIES, "0")), false},
        {"commas in a text", "[\"" + QByteArray(json::MAX_ENTRIES * 2, ',') + "\"]", true},
    };
    for (const Case& c : cases) {
        if (c.accepted)
            EXPECT_NO_THROW(json::parse(c.text)) << c.label;
        else
            EXPECT_THROW(json::parse(c.text), ValueError) << c.label;
    }
}

// A document file is read only when it is a regular file and no larger than a
// document can be: a named pipe or a device is never waited on.
TEST(JsonFile, ReadsOnlyRegularFilesOfADocumentsSize)
{
    ilvor::testing::TempDataDir dir;
    const QString pipe = dir.file(QStringLiteral("pipe.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString large = dir.file(QStringLiteral("large.json"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(json::MAX_FILE_BYTES + 1));  // sparse: no disk is used
    }
    for (const QString& path : {pipe, QStringLiteral("/dev/zero"), large, dir.path(), dir.file("missing.json")})
        EXPECT_THROW(json::parse_file(path), FileError) << path.toStdString();

    const QString good = dir.file(QStringLiteral("good.json"));
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"a\": [1, 2]}");
    }
    EXPECT_EQ(json::parse_file(good), json::Json::parse(R"({"a": [1, 2]})"));
}

TEST(JsonDepth, AStoredAnswerNestedTooDeepIsUnreadable)
{
    ilvor::testing::TempDataDir dir;
    storage::Database db(dir.file(QStringLiteral("ilvor.db")));
    const qint64 child = db.add_student(QStringLiteral("Asha"), 2).id;
    paper::Paper paper;
    paper.paper_id = QStringLiteral("maths-1");
    paper.title = QStringLiteral("Maths");
    paper.subject = QStringLiteral("mathematics");
    paper.total_marks = 1;
    db.register_paper(paper, QStringLiteral("/papers/maths-1/v1/paper.json"), storage::ORIGIN_SAMPLE);
    const qint64 attempt = db.start_attempt(child, paper);
    db.save_response(attempt, QStringLiteral("q1"), json::Json("3"));
    EXPECT_EQ(db.get_responses(attempt).at(QStringLiteral("q1")).response, json::Json("3"));

    // A backup can carry any text in the answer column.
    ilvor::testing::DatabasePeek(db).statement("UPDATE responses SET response_json = ?")
        .bind(1, QString::fromLatin1(nested("[", "]", 1000000)))
        .run();
    const auto stored = db.get_responses(attempt).at(QStringLiteral("q1"));
    EXPECT_TRUE(stored.unreadable);
    EXPECT_EQ(stored.response, json::Json());
}

TEST(JsonDepth, APaperFileNestedTooDeepIsNotJson)
{
    ilvor::testing::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("paper.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"paper_id\": " + nested("[", "]", 1000000) + "}");
    file.close();
    try {
        paper::load_paper(path);
        FAIL() << "loaded";
    } catch (const PaperError&) {
        FAIL() << "read as a paper";
    } catch (const ValueError&) {
    }
}

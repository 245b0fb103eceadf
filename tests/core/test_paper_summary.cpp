// The summary of a paper file as the papers list shows it, kept while the file
// is unchanged: every change of the file on disk shows the next time it is asked for.
// A list's summaries read on several threads come back in the list's order.
#include "core/library/paper_summary.h"

#include "core/base/places.h"

#include "support/package_builder.h"
#include "support/paper_file.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace ilvor;

namespace {

class PaperSummary : public ::testing::Test {
protected:
    ilvor::testing::TempDataDir data;  // papers are opened only from its papers folder
    storage::PaperRecord record;

    // Writes the document over the paper file, dated `seconds` after a fixed
    // moment, so that two versions differ only where the test says.
    void write(const json::Json& document, int seconds)
    {
        record.package_path = ilvor::testing::write_paper_file(places::papers_dir() + QStringLiteral("/sky"), document);
        QFile file(record.package_path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(seconds),
                                     QFileDevice::FileModificationTime));
    }
    // The title the summary shows, or what kept the file from being read.
    QString title() const
    {
        const paper_summary::Opened opened = paper_summary::summary_of(record);
        return opened.summary ? opened.summary->title : QStringLiteral("(not read) ") + opened.problem;
    }
    static json::Json titled(const char* title)
    {
        json::Json doc = ilvor::testing::sample_paper(QStringLiteral("sky"));
        doc["title"] = title;
        return doc;
    }
};

TEST_F(PaperSummary, TellsWhatTheCardShows)
{
    json::Json doc = ilvor::testing::sample_paper(QStringLiteral("sky"));
    json::Json& questions = doc["sections"][0]["questions"];
    for (const char* id : {"q2", "q3"}) {
        json::Json more = questions[0];
        more["id"] = id;
        questions.push_back(more);
    }
    doc["total_marks"] = 3;
    doc["duration_minutes"] = 20;
    doc["subject"] = "mathematics";
    write(doc, 0);
    const paper_summary::Opened opened = paper_summary::summary_of(record);
    ASSERT_TRUE(opened.summary) << opened.problem.toStdString();
    EXPECT_EQ(opened.summary->title, "Sky questions");
    EXPECT_EQ(opened.summary->grade, 2);
    EXPECT_EQ(opened.summary->subject_name, "Mathematics");
    EXPECT_EQ(opened.summary->questions, 3);
    EXPECT_EQ(opened.summary->total_marks, 3.0);
    EXPECT_EQ(opened.summary->duration_minutes, 20);
}

// Each step changes the file on disk; the summary asked for after it is the
// file's new state. A rewrite of the same size tells itself by its new date.
TEST_F(PaperSummary, FollowsEveryChangeOfTheFile)
{
    write(titled("Sums"), 0);
    EXPECT_EQ(title(), "Sums");
    EXPECT_EQ(title(), "Sums");

    write(titled("Sumz"), 1);  // the same size
    EXPECT_EQ(title(), "Sumz");

    write(json::Json{{"paper_id", "sky"}}, 2);
    paper_summary::Opened opened = paper_summary::summary_of(record);
    EXPECT_FALSE(opened.summary);
    EXPECT_TRUE(opened.problem.startsWith("Invalid question paper:")) << opened.problem.toStdString();
    EXPECT_EQ(paper_summary::summary_of(record).problem, opened.problem);

    ASSERT_TRUE(QFile::remove(record.package_path));
    opened = paper_summary::summary_of(record);
    EXPECT_FALSE(opened.summary);
    EXPECT_FALSE(opened.problem.isEmpty());

    write(titled("Sums again"), 3);
    EXPECT_EQ(title(), "Sums again");

    // Removed, then put back with the size and date it had: read afresh.
    ASSERT_TRUE(QFile::remove(record.package_path));
    EXPECT_TRUE(title().startsWith("(not read)"));
    write(titled("Sumz again"), 3);
    EXPECT_EQ(title(), "Sumz again");

    // A folder in the file's place is no paper, and never waited on.
    ASSERT_TRUE(QFile::remove(record.package_path));
    ASSERT_TRUE(QDir().mkpath(record.package_path));
    opened = paper_summary::summary_of(record);
    EXPECT_FALSE(opened.summary);
    EXPECT_FALSE(opened.problem.isEmpty());
}

// Many files, good and broken in turn, read on several threads: each summary
// is handed over once, in the list's order, and is the one its own file gives.
TEST_F(PaperSummary, AListsSummariesComeInTheListsOrder)
{
    std::vector<storage::PaperRecord> records;
    for (int i = 0; i < 60; ++i) {
        storage::PaperRecord one;
        const QString folder = places::papers_dir() + QStringLiteral("/p%1").arg(i);
        json::Json doc = titled("");
        doc["title"] = QStringLiteral("Paper %1").arg(i).toStdString();
        one.package_path = ilvor::testing::write_paper_file(folder, doc);
        if (i % 5 == 1) {
            ASSERT_TRUE(QFile::remove(one.package_path));  // cannot be read
        }
        if (i % 5 == 3) {  // no JSON document
            QFile file(one.package_path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{ not json");
        }
        records.push_back(one);
    }

    std::vector<std::size_t> order;
    paper_summary::summaries_of(records, [&](std::size_t i, const paper_summary::Opened& opened) {
        order.push_back(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(opened, paper_summary::summary_of(records[i]));
        if (i % 5 == 1 || i % 5 == 3) {
            EXPECT_FALSE(opened.summary);
            EXPECT_FALSE(opened.problem.isEmpty());
        } else {
            ASSERT_TRUE(opened.summary) << opened.problem.toStdString();
            EXPECT_EQ(opened.summary->title, QStringLiteral("Paper %1").arg(i));
        }
    });
    std::vector<std::size_t> expected(records.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(order, expected);

    bool none = true;
    paper_summary::summaries_of({}, [&](std::size_t, const paper_summary::Opened&) { none = false; });
    EXPECT_TRUE(none);
}

// What the caller does with a summary may raise: the reading stops, nothing
// after it is handed over, and the error reaches the caller.
TEST_F(PaperSummary, AnErrorWhileTakingStopsTheReading)
{
    write(titled("Sums"), 0);
    const std::vector<storage::PaperRecord> records(40, record);
    std::size_t taken = 0;
    EXPECT_THROW(paper_summary::summaries_of(records,
                                             [&](std::size_t i, const paper_summary::Opened&) {
                                                 ++taken;
                                                 if (i == 2) throw std::runtime_error("full");
                                             }),
                 std::runtime_error);
    EXPECT_EQ(taken, 3u);
}

}  // namespace

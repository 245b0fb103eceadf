// The summary of a paper file as the papers list shows it, kept while the file
// is unchanged: every change of the file on disk shows the next time it is asked for.
#include "core/paper_summary.h"

#include "core/library.h"

#include "support/package_builder.h"
#include "support/paper_file.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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
        record.package_path = ilvor::testing::write_paper_file(library::papers_dir() + QStringLiteral("/sky"), document);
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

    // A folder in the file's place is no paper, and never waited on.
    ASSERT_TRUE(QFile::remove(record.package_path));
    ASSERT_TRUE(QDir().mkpath(record.package_path));
    opened = paper_summary::summary_of(record);
    EXPECT_FALSE(opened.summary);
    EXPECT_FALSE(opened.problem.isEmpty());
}

}  // namespace

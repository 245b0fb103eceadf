// The progress reads (attempt list, summary, badges) checked against totals worked
// out the plain way, attempt by attempt through get_responses, on a generated family.
#include "core/clock.h"
#include "core/grading.h"
#include "core/insights.h"
#include "core/paper.h"
#include "core/rewards.h"
#include "core/storage.h"
#include "core/test_storage_support.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include "support/qt_printers.h"

using namespace ilvor;
using json::Json;

namespace {

paper::Paper write_paper(ilvor::testing::TempDataDir& dir, const std::string& id, const char* subject, int questions)
{
    Json list = Json::array();
    for (int q = 0; q < questions; ++q)
        list.push_back({{"id", "q" + std::to_string(q)}, {"type", "true_false"}, {"marks", 1 + q % 2},
                        {"prompt", "?"}, {"topic", q % 3 ? "Topic " + std::to_string(q % 3) : "topic 1"},
                        {"answer", {{"value", true}}}});
    const Json doc = {{"schema_version", 1}, {"paper_id", id}, {"version", 1}, {"title", "Paper " + id},
                      {"grade", 3}, {"subject", subject}, {"total_marks", questions * 3 / 2},
                      {"sections", Json::array({{{"title", ""}, {"questions", list}}})}};
    const QString folder = dir.file(QStringLiteral("papers/%1/v1").arg(QString::fromStdString(id)));
    QDir().mkpath(folder);
    QFile file(folder + "/paper.json");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(doc.dump()));
    file.close();
    return paper::load_paper(folder + "/paper.json").paper;
}

// Reads the summary with its answers shared out over `count` connections from the
// first attempt on, then puts the default back.
insights::Insights insights_read_by(std::size_t count, const storage::Database& db, qint64 child, QDate today)
{
    insights::detail::AnswerReaders& readers = insights::detail::answer_readers();
    const insights::detail::AnswerReaders before = readers;
    readers = {1, count};
    try {
        auto summary = insights::insights(db, child, today);
        readers = before;
        return summary;
    } catch (...) {
        readers = before;
        throw;
    }
}

// Every figure of two summaries, areas in their order included.
void expect_same_summary(const insights::Insights& a, const insights::Insights& b)
{
    EXPECT_EQ(std::tie(a.tests, a.practice_tests, a.questions, a.right, a.stars, a.seconds, a.average, a.streak,
                       a.best_streak, a.today_questions, a.marked_answers, a.trend),
              std::tie(b.tests, b.practice_tests, b.questions, b.right, b.stars, b.seconds, b.average, b.streak,
                       b.best_streak, b.today_questions, b.marked_answers, b.trend));
    const auto same_areas = [](const std::vector<insights::Area>& x, const std::vector<insights::Area>& y) {
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(std::tie(x[i].key, x[i].name, x[i].group, x[i].answered, x[i].right),
                      std::tie(y[i].key, y[i].name, y[i].group, y[i].answered, y[i].right));
            EXPECT_EQ(x[i].marks, y[i].marks);
            EXPECT_EQ(x[i].max_marks, y[i].max_marks);
        }
    };
    same_areas(a.subjects, b.subjects);
    same_areas(a.kinds, b.kinds);
    same_areas(a.topics, b.topics);
    ASSERT_EQ(a.recent.size(), b.recent.size());
    for (std::size_t i = 0; i < a.recent.size(); ++i)
        EXPECT_EQ(std::tie(a.recent[i].day, a.recent[i].percent, a.recent[i].subject),
                  std::tie(b.recent[i].day, b.recent[i].percent, b.recent[i].subject));
    ASSERT_EQ(a.week.size(), b.week.size());
    for (std::size_t i = 0; i < a.week.size(); ++i) EXPECT_EQ(a.week[i].answers, b.week[i].answers);
}

}  // namespace

TEST(ProgressReads, MatchTotalsWorkedOutAnswerByAnswer)
{
    ilvor::testing::TempDataDir dir;
    storage::Database db(dir.file("ilvor.db"));
    const qint64 child = db.add_student("Asha", 3).id;
    const qint64 sibling = db.add_student("Ravi", 5).id;
    std::vector<paper::Paper> papers;
    const char* subjects[] = {"mathematics", "english", "evs"};
    for (int i = 0; i < 6; ++i) {
        const std::string id = i == 5 ? "mistakes-1" : "paper-" + std::to_string(i);
        papers.push_back(write_paper(dir, id, subjects[i % 3], 4 + i));
        db.register_paper(papers.back(), dir.file(QStringLiteral("papers/%1/v1/paper.json")
                                                      .arg(QString::fromStdString(id))),
                          storage::ORIGIN_SAMPLE);
    }

    std::mt19937 random(7);
    QDateTime when(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    std::vector<qint64> ids;
    for (int n = 0; n < 80; ++n) {
        const paper::Paper& p = papers[random() % papers.size()];
        const qint64 who = n % 4 == 3 ? sibling : child;
        clock::FixedClock fixed(when = when.addSecs(3600 * (1 + random() % 30)));
        const qint64 id = db.start_attempt(who, p, random() % 3 ? storage::MODE_TEST : storage::MODE_PRACTICE);
        if (n % 13 == 5) continue;  // left in progress
        grading::AttemptResult result;
        for (const auto& question : p.questions()) {
            const double worth = question.marks;
            if (random() % 6 == 0) result.results.push_back({question.id, std::nullopt, worth, grading::QUEUED});
            else result.results.push_back({question.id, double(random() % (int(worth) + 1)), worth, grading::AUTO});
        }
        db.submit_attempt(id, {}, result, 30 + n);
        ids.push_back(id);
    }
    // A parent marks some queued answers; an attempt started earlier than its id says.
    for (const qint64 id : ids)
        for (const auto& [qid, answer] : db.get_responses(id))
            if (answer.status == grading::QUEUED && id % 2) db.override_score(id, qid, *answer.max_score);
    ilvor::testing::sql_exec(db, "UPDATE attempts SET started_at = '2023-12-31T08:00:00+00:00' WHERE id = 40");
    db.remove_paper("paper-1");

    // The attempt list as the plain join reads it.
    sqlite::Statement plain(db.conn(),
                            "SELECT a.id, COALESCE(p.title, a.paper_id), COALESCE(p.subject, ''), a.status, a.mode "
                            "FROM attempts a LEFT JOIN papers p ON p.paper_id = a.paper_id AND p.version = "
                            "a.paper_version WHERE a.student_id = ? ORDER BY a.started_at DESC, a.id DESC");
    plain.bind(1, child);
    const auto listed = db.list_attempts(child, false);
    std::size_t row = 0;
    for (; plain.step(); ++row) {
        ASSERT_LT(row, listed.size());
        EXPECT_EQ(listed[row].id, plain.get_int(0));
        EXPECT_EQ(listed[row].paper_title, plain.get_text(1));
        EXPECT_EQ(listed[row].subject, plain.get_text(2));
        EXPECT_EQ(listed[row].status, plain.get_text(3));
        EXPECT_EQ(listed[row].mode, plain.get_text(4));
    }
    EXPECT_EQ(row, listed.size());

    // The summary's totals and areas, answer by answer.
    int tests = 0, questions = 0, right = 0, counted_answers = 0, perfect = 0, practice = 0;
    std::map<QString, std::pair<int, double>> by_subject;  // answered, marks
    std::map<QString, int> by_topic;
    std::set<QString> paper_ids;
    for (const storage::Attempt& attempt : db.list_attempts(child)) {
        for (const auto& [qid, answer] : db.get_responses(attempt.id)) counted_answers += answer.max_score.has_value();
        if (!attempt.max_score || *attempt.max_score == 0) continue;
        ++tests;
        practice += attempt.mode == storage::MODE_PRACTICE;
        perfect += attempt.score.value_or(0) >= *attempt.max_score;
        paper_ids.insert(attempt.paper_id);
        const auto version = db.get_paper(attempt.paper_id, attempt.paper_version);
        for (const auto& [qid, answer] : db.get_responses(attempt.id)) {
            if (answer.status == grading::QUEUED || !answer.max_score || *answer.max_score == 0) continue;
            ++questions;
            right += answer.score.value_or(0) >= *answer.max_score;
            auto& subject = by_subject[attempt.subject];
            subject.first += 1;
            subject.second += answer.score.value_or(0);
            if (version) {
                const paper::Paper& p = *std::find_if(papers.begin(), papers.end(),
                                                      [&](const auto& x) { return x.paper_id == attempt.paper_id; });
                by_topic[p.question(qid).topic.toLower()] += 1;
            }
        }
    }
    const auto summary = insights::insights(db, child, QDate(2024, 3, 1));
    EXPECT_EQ(summary.tests, tests);
    EXPECT_EQ(summary.practice_tests, practice);
    EXPECT_EQ(summary.questions, questions);
    EXPECT_EQ(summary.right, right);
    ASSERT_EQ(summary.subjects.size(), by_subject.size());
    for (const insights::Area& area : summary.subjects) {
        EXPECT_EQ(area.answered, by_subject[area.key].first) << area.key.toStdString();
        EXPECT_DOUBLE_EQ(area.marks, by_subject[area.key].second) << area.key.toStdString();
    }
    ASSERT_EQ(summary.topics.size(), by_topic.size());
    for (const insights::Area& area : summary.topics) EXPECT_EQ(area.answered, by_topic[area.key]);

    // Read over several connections at once, each a run of the attempts, the summary
    // is the same to the last figure: with the attempts in id order, and with one
    // started before attempts made earlier (so that they are counted in start order).
    for (const std::size_t count : {2u, 3u, 7u}) {
        SCOPED_TRACE(count);
        expect_same_summary(insights_read_by(count, db, child, QDate(2024, 3, 1)), summary);
    }
    {
        ilvor::testing::sql_exec(db, "UPDATE attempts SET started_at = submitted_at WHERE id = 40");
        const auto in_order = insights_read_by(1, db, child, QDate(2024, 3, 1));
        expect_same_summary(insights_read_by(3, db, child, QDate(2024, 3, 1)), in_order);
        ilvor::testing::sql_exec(db, "UPDATE attempts SET started_at = '2023-12-31T08:00:00+00:00' WHERE id = 40");
    }
    // Changes this connection has not committed yet, which other connections cannot
    // see, are counted all the same.
    {
        ilvor::testing::sql_exec(db, "BEGIN");
        ilvor::testing::sql_exec(db, "UPDATE responses SET score = max_score WHERE grading_status = 'auto'");
        const auto uncommitted = insights_read_by(3, db, child, QDate(2024, 3, 1));
        ilvor::testing::sql_exec(db, "ROLLBACK");
        EXPECT_EQ(uncommitted.right, summary.questions);
        EXPECT_LT(summary.right, summary.questions);
    }
    // When no other connection can open the file, this one reads every run itself.
    {
        ASSERT_TRUE(QFile::rename(dir.file("ilvor.db"), dir.file("moved.db")));
        const auto alone = insights_read_by(3, db, child, QDate(2024, 3, 1));
        ASSERT_TRUE(QFile::rename(dir.file("moved.db"), dir.file("ilvor.db")));
        expect_same_summary(alone, summary);
    }

    const auto badges = rewards::badges(db, child);
    const auto progress = [&](const char* key) {
        return std::find_if(badges.begin(), badges.end(), [&](const auto& b) { return b.key == key; })->progress;
    };
    EXPECT_EQ(progress("first"), tests);
    EXPECT_EQ(progress("perfect"), perfect);
    EXPECT_EQ(progress("explorer"), int(paper_ids.size()));
    EXPECT_EQ(progress("practice"), practice);
    EXPECT_EQ(progress("century"), counted_answers);
    EXPECT_GT(progress("fixer"), 0);

    // The dashboard's badges take the answer count from the summary: the same badges.
    const auto from_summary = rewards::badges(db, child, summary);
    ASSERT_EQ(from_summary.size(), badges.size());
    for (std::size_t i = 0; i < badges.size(); ++i) {
        EXPECT_EQ(from_summary[i].key, badges[i].key);
        EXPECT_EQ(from_summary[i].progress, badges[i].progress) << badges[i].key.toStdString();
        EXPECT_EQ(from_summary[i].earned, badges[i].earned) << badges[i].key.toStdString();
    }
}

// The days read for many stamps in a row are the days QDateTime gives, through
// daylight-saving changes (whole and half hours), a skipped date, stamps with
// other offsets, and the moments on either side of where the fast reading stops.
TEST(ProgressReads, StampDaysMatchQDateTime)
{
    const char* const zones[] = {"Europe/London", "America/St_Johns", "Australia/Lord_Howe", "Pacific/Apia",
                                 "CET-1CEST,M3.5.0,M10.5.0/3"};
    std::vector<QString> stamps;
    for (const char* offset : {"+00:00", "+05:30", "-03:30"}) {
        // Every 97 minutes over five years: each change of the clocks falls within 49 minutes of one.
        for (QDateTime at(QDate(2009, 6, 1), QTime(0, 0), Qt::UTC); at.date().year() < 2014; at = at.addSecs(97 * 60))
            stamps.push_back(at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1String(offset));
    }
    for (const char* edge : {"1969-12-31T23:59:59+00:00", "1970-01-01T00:00:00+00:00", "1970-01-01T01:00:00+02:00",
                             "2037-12-31T23:59:59+00:00", "2038-01-01T00:00:00+00:00", "2038-01-19T03:14:08+00:00",
                             "1900-07-01T12:00:00+00:00", "2011-12-30T10:00:00+00:00"})
        stamps.push_back(QString::fromLatin1(edge));
    for (const char* zone : zones) {
        ilvor::testing::ScopedTimeZone fixed(zone);
        const insights::detail::StampDays days;
        int differing = 0;
        for (const QString& stamp : stamps) {
            const QByteArray utf8 = stamp.toUtf8();
            const auto fast = days.local_day_utf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
            const auto plain = clock::parse_stamp(stamp)->toLocalTime().date();
            if (fast != plain && ++differing <= 3)
                ADD_FAILURE() << zone << " " << stamp.toStdString() << ": " << fast.value_or(QDate()).toString().toStdString()
                              << " instead of " << plain.toString().toStdString();
        }
        EXPECT_EQ(differing, 0) << zone;
    }
}

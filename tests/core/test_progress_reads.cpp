// The progress reads (attempt list, summary, badges) checked against totals worked
// out the plain way, attempt by attempt through get_responses, on a generated family.
#include "core/clock.h"
#include "core/format.h"
#include "core/grading.h"
#include "core/insights.h"
#include "core/paper.h"
#include "core/rewards.h"
#include "core/storage.h"
#include "support/paper_file.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"

#include <QFile>
#include <QTemporaryDir>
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

// A paper of `questions` questions of three kinds in turn (which kind comes first
// differs between papers), on topics written in two letter cases.
paper::Paper write_paper(ilvor::testing::TempDataDir& dir, const std::string& id, const char* subject, int questions,
                         int turn)
{
    const Json kinds[] = {
        {{"type", "true_false"}, {"answer", {{"value", true}}}},
        {{"type", "numeric"}, {"answer", {{"value", 8}}}},
        {{"type", "clock"}, {"hour", 3}, {"minute", 30}},
    };
    Json list = Json::array();
    for (int q = 0; q < questions; ++q) {
        Json question = kinds[(q + turn) % 3];
        question.update({{"id", "q" + std::to_string(q)}, {"marks", 1 + q % 2}, {"prompt", "?"}});
        if (q % 4 != 3) question["topic"] = q % 3 ? "Topic " + std::to_string((q + turn) % 3) : "topic 1";
        list.push_back(question);
    }
    const Json doc = {{"schema_version", 1}, {"paper_id", id}, {"version", 1}, {"title", "Paper " + id},
                      {"grade", 3}, {"subject", subject}, {"total_marks", questions * 3 / 2},
                      {"sections", Json::array({{{"title", ""}, {"questions", list}}})}};
    const QString folder = dir.file(QStringLiteral("papers/%1/v1").arg(QString::fromStdString(id)));
    return paper::load_paper(ilvor::testing::write_paper_file(folder, doc)).paper;
}

// The summary worked out the plain way, answer by answer through get_responses and
// the papers' questions, for checking the one read from the kept counts.
insights::Insights plain_summary(const storage::Database& db, const std::vector<paper::Paper>& papers, qint64 child,
                                 QDate today)
{
    insights::Insights s;
    std::vector<insights::Area> areas;  // in the order first met
    const auto area = [&](const char* group, const QString& key, const QString& name) -> insights::Area& {
        for (insights::Area& made : areas)
            if (made.group == group && made.key == key) return made;
        return areas.emplace_back(insights::Area{key, name, QString::fromLatin1(group)});
    };
    std::set<QDate> days;
    std::map<QDate, int> answers_on;
    std::vector<int> percents;
    std::vector<storage::Attempt> attempts = db.list_attempts(child);
    std::reverse(attempts.begin(), attempts.end());  // oldest start first
    for (const storage::Attempt& attempt : attempts) {
        const auto responses = db.get_responses(attempt.id);
        for (const auto& [qid, answer] : responses) s.marked_answers += answer.max_score.has_value();
        if (!attempt.max_score || *attempt.max_score == 0) continue;
        ++s.tests;
        s.practice_tests += attempt.mode == storage::MODE_PRACTICE;
        s.stars += grading::stars_for(attempt.score.value_or(0), *attempt.max_score);
        s.seconds += int(attempt.time_taken_s.value_or(0));
        percents.push_back(format::whole_percent(attempt.score.value_or(0), *attempt.max_score));
        const QDate day = clock::parse_stamp(*attempt.submitted_at)->toLocalTime().date();
        days.insert(day);
        s.recent.push_back({day.toString(Qt::ISODate), percents.back(), attempt.subject});
        // The kinds and topics of a version still registered whose file is there.
        const paper::Paper* taken = nullptr;
        if (const auto version = db.get_paper(attempt.paper_id, attempt.paper_version);
            version && QFile::exists(version->package_path))
            for (const paper::Paper& p : papers)
                if (p.paper_id == attempt.paper_id) taken = &p;
        for (const auto& [qid, answer] : responses) {
            if (answer.status == grading::QUEUED || !answer.max_score || *answer.max_score == 0) continue;
            const double got = answer.score.value_or(0), worth = *answer.max_score;
            const auto add = [&](insights::Area& a) {
                a.answered += 1;
                a.right += got >= worth;
                a.marks += got;
                a.max_marks += worth;
            };
            ++s.questions;
            s.right += got >= worth;
            answers_on[day] += 1;
            add(area("subject", attempt.subject, paper::subject_name(attempt.subject)));
            if (!taken) continue;
            const paper::Question& question = taken->question(qid);
            const QString* kind_name = paper::TYPE_NAMES.find(question.type);
            add(area("kind", question.type, kind_name ? *kind_name : question.type));
            if (!question.topic.isEmpty()) add(area("topic", question.topic.toLower(), question.topic));
        }
    }
    if (s.recent.size() > 15) s.recent.erase(s.recent.begin(), s.recent.end() - 15);
    if (!percents.empty()) {
        double sum = 0;
        for (const int p : percents) sum += p;
        s.average = int(format::round_half_even(sum / double(percents.size())));
    }
    s.trend = insights::detail::trend(percents);
    std::tie(s.streak, s.best_streak) = insights::detail::streaks(days, today);
    s.today_questions = answers_on[today];
    for (int back = 6; back >= 0; --back) s.week.push_back({QString(), answers_on[today.addDays(-back)]});
    const auto by_name = [](const insights::Area& a, const insights::Area& b) { return a.name.toUcs4() < b.name.toUcs4(); };
    for (const insights::Area& a : areas)
        (a.group == "subject" ? s.subjects : a.group == "kind" ? s.kinds : s.topics).push_back(a);
    std::stable_sort(s.subjects.begin(), s.subjects.end(), by_name);
    std::stable_sort(s.topics.begin(), s.topics.end(), by_name);
    std::stable_sort(s.kinds.begin(), s.kinds.end(), [](const auto& a, const auto& b) { return a.answered > b.answered; });
    return s;
}

// The badges worked out the plain way from the attempt list and the answers.
std::vector<std::pair<bool, int>> plain_badges(const storage::Database& db, qint64 child)
{
    int tests = 0, perfect = 0, fixer = 0, answers = 0, practice = 0;
    std::set<QString> paper_ids;
    std::map<QString, std::vector<double>> fractions;  // newest first
    const auto attempts = db.list_attempts(child);
    for (const storage::Attempt& attempt : attempts) {
        for (const auto& [qid, answer] : db.get_responses(attempt.id)) answers += answer.max_score.has_value();
        if (!attempt.max_score || *attempt.max_score == 0) continue;
        const double score = attempt.score.value_or(0);
        ++tests;
        perfect += score >= *attempt.max_score;
        fixer += attempt.paper_id.startsWith("mistakes-");
        practice += attempt.mode == storage::MODE_PRACTICE;
        paper_ids.insert(attempt.paper_id);
        fractions[attempt.subject].push_back(score / *attempt.max_score);
    }
    std::vector<storage::Attempt> scorable;
    for (const storage::Attempt& attempt : attempts)
        if (attempt.max_score && *attempt.max_score != 0) scorable.push_back(attempt);
    const int streak = rewards::detail::best_streak(scorable);
    const std::pair<int, int> rules[] = {{tests, 1}, {tests, 5}, {tests, 10}, {tests, 25}, {perfect, 1},
                                         {perfect, 3}, {int(paper_ids.size()), 5}, {fixer, 1}, {answers, 100},
                                         {streak, 3}, {streak, 7}, {practice, 5}};
    std::vector<std::pair<bool, int>> out;
    for (const auto& [count, target] : rules) out.emplace_back(count >= target, count);
    for (const char* subject : {"mathematics", "english", "evs"}) {
        const auto star = rewards::detail::subject_star(fractions[subject]);
        out.emplace_back(star.earned, star.progress);
    }
    return out;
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
            EXPECT_DOUBLE_EQ(x[i].marks, y[i].marks);
            EXPECT_DOUBLE_EQ(x[i].max_marks, y[i].max_marks);
            EXPECT_EQ(x[i].percent(), y[i].percent());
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

// The summary and the badges of a child read from the kept counts, against the plain way.
void expect_plain_reads(const storage::Database& db, const std::vector<paper::Paper>& papers, qint64 child,
                        QDate today)
{
    const auto summary = insights::insights(db, child, today);
    expect_same_summary(summary, plain_summary(db, papers, child, today));
    // The newest few of the attempt list, read on their own (the score chart's read).
    const auto all = db.list_attempts(child);
    EXPECT_EQ(db.count_attempts(child), qint64(all.size()));
    EXPECT_TRUE(db.list_attempts(999, true, 15).empty());  // no such child
    for (const std::size_t limit : {1, 2, 7, 15, 500}) {
        const auto newest = db.list_attempts(child, true, limit);
        ASSERT_EQ(newest.size(), std::min(limit, all.size()));
        for (std::size_t i = 0; i < newest.size(); ++i) EXPECT_EQ(newest[i].id, all[i].id) << limit;
    }
    const auto plain = plain_badges(db, child);
    for (const auto& badges : {rewards::badges(db, child), rewards::badges(db, child, summary)}) {
        ASSERT_EQ(badges.size(), plain.size());
        for (std::size_t i = 0; i < badges.size(); ++i)
            EXPECT_EQ(std::pair(badges[i].earned, badges[i].progress), plain[i]) << badges[i].key.toStdString();
    }
}

// Takes a file back to the schema before the counts were kept.
void make_version_3(const storage::Database& db)
{
    for (const char* sql : {"DROP TABLE paper_questions", "DROP TABLE attempt_counts", "DROP TABLE area_counts",
                            "DROP TABLE day_counts", "DROP TABLE subject_counts", "DROP INDEX attempts_by_paper",
                            "PRAGMA user_version = 3"})
        ilvor::testing::sql_exec(db, sql);
}

// Takes a file back to the schema that kept counts per attempt but not per day.
void make_version_4(const storage::Database& db)
{
    for (const char* sql : {"DROP TABLE day_counts", "DROP TABLE subject_counts", "DROP TABLE attempt_counts",
                            "CREATE TABLE attempt_counts (attempt_id INTEGER PRIMARY KEY REFERENCES attempts(id) ON "
                            "DELETE CASCADE, marked INTEGER NOT NULL, answered INTEGER NOT NULL, right_answers INTEGER "
                            "NOT NULL, marks REAL NOT NULL, max_marks REAL NOT NULL)",
                            "PRAGMA user_version = 4"})
        ilvor::testing::sql_exec(db, sql);
}

}  // namespace

TEST(ProgressReads, MatchTotalsWorkedOutAnswerByAnswer)
{
    ilvor::testing::ScopedTimeZone zone("America/St_Johns");  // days that are not UTC days
    ilvor::testing::TempDataDir dir;
    QTemporaryDir saved;  // backups are kept outside the data folder
    std::vector<paper::Paper> papers;
    std::vector<qint64> ids;
    qint64 child = 0, sibling = 0;
    {
        storage::Database db(dir.file("ilvor.db"));
        child = db.add_student("Asha", 3).id;
        sibling = db.add_student("Ravi", 5).id;
        const char* subjects[] = {"mathematics", "english", "evs"};
        for (int i = 0; i < 6; ++i) {
            const std::string id = i == 5 ? "mistakes-1" : "paper-" + std::to_string(i);
            papers.push_back(write_paper(dir, id, subjects[i % 3], 4 + i, i));
            db.register_paper(papers.back(), dir.file(QStringLiteral("papers/%1/v1/paper.json")
                                                          .arg(QString::fromStdString(id))),
                              storage::ORIGIN_SAMPLE);
        }

        std::mt19937 random(7);
        QDateTime when(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
        for (int n = 0; n < 90; ++n) {
            const paper::Paper& p = papers[random() % papers.size()];
            const qint64 who = n % 4 == 3 ? sibling : child;
            when = when.addSecs(3600 * (1 + random() % 30));
            // Now and then a test started before ones made earlier (its id says later).
            clock::FixedClock started(n % 11 == 4 ? when.addDays(-3) : when);
            const qint64 id = db.start_attempt(who, p, random() % 3 ? storage::MODE_TEST : storage::MODE_PRACTICE);
            if (n % 13 == 5) continue;  // left in progress
            grading::AttemptResult result;
            for (const auto& question : p.questions()) {
                const double worth = n % 17 == 6 ? 0 : question.marks;  // now and then a test worth nothing
                if (random() % 6 == 0) result.results.push_back({question.id, std::nullopt, worth, grading::QUEUED});
                else if (random() % 9 == 0) continue;  // not answered: no row
                else result.results.push_back({question.id, worth * double(random() % 4) / 3, worth, grading::AUTO});
            }
            clock::FixedClock submitted(when.addSecs(600));
            db.submit_attempt(id, {}, result, 30 + n);
            ids.push_back(id);
        }
        // Tests started together and handed in on twelve days running.
        for (int late = 0; late < 12; ++late) {
            const QDateTime start(QDate(2024, 4, 10), QTime(12, 0, late), Qt::UTC);
            clock::FixedClock started(start);
            const qint64 id = db.start_attempt(child, papers[0]);
            clock::FixedClock submitted(start.addDays(late));
            db.submit_attempt(id, {}, grading::AttemptResult{{{"q0", 1.0, 1.0, grading::AUTO}}}, 60);
        }
        expect_plain_reads(db, papers, child, QDate(2024, 3, 1));
        expect_plain_reads(db, papers, child, QDate(2024, 4, 21));
        expect_plain_reads(db, papers, child, QDate(2024, 5, 1));

        // A parent marks some queued answers; some tests are removed.
        for (const qint64 id : ids)
            for (const auto& [qid, answer] : db.get_responses(id))
                if (answer.status == grading::QUEUED && id % 2) db.override_score(id, qid, *answer.max_score / 2);
        for (std::size_t i = 3; i < ids.size(); i += 9) db.delete_attempt(ids[i]);
        expect_plain_reads(db, papers, child, QDate(2024, 3, 1));

        // A paper removed, another one's file gone: their kinds and topics are left out.
        db.remove_paper("paper-1");
        ASSERT_TRUE(QFile::remove(dir.file("papers/paper-2/v1/paper.json")));
        for (const QDate today : {QDate(2024, 3, 1), QDate(2024, 2, 20)}) expect_plain_reads(db, papers, child, today);
        expect_plain_reads(db, papers, sibling, QDate(2024, 3, 1));

        // A removed child leaves no counts behind.
        db.backup_to(saved.filePath("backup.db"));
        db.delete_student(sibling);
        EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT COUNT(*) FROM area_counts WHERE student_id NOT IN "
                                              "(SELECT id FROM students)"),
                  0);
        EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT COUNT(*) FROM attempt_counts WHERE attempt_id NOT IN "
                                              "(SELECT id FROM attempts)"),
                  0);
        for (const char* table : {"day_counts", "subject_counts"})
            EXPECT_EQ(ilvor::testing::sql_int(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE student_id NOT IN "
                                                                 "(SELECT id FROM students)")
                                                      .arg(table)
                                                      .toUtf8()
                                                      .constData()),
                      0);
    }
    // The days kept are the days the tests were started on, whatever the clock of
    // the computer: read in other time zones (whole and half hours, a day skipped,
    // summer time changing on the half hour), days and weeks are those of that zone.
    for (const char* zone : {"Pacific/Apia", "Australia/Lord_Howe", "Asia/Kathmandu", "UTC0"}) {
        SCOPED_TRACE(zone);
        ilvor::testing::ScopedTimeZone other(zone);
        const storage::Database db(dir.file("ilvor.db"));
        for (const QDate today : {QDate(2024, 3, 1), QDate(2024, 1, 20), QDate(2024, 2, 11)})
            expect_plain_reads(db, papers, child, today);
    }
    // A backup restored reads the same; so does one from before the counts were
    // kept, which its migration fills from the stored answers.
    {
        const storage::Database restored(saved.filePath("backup.db"));
        expect_plain_reads(restored, papers, child, QDate(2024, 3, 1));
        expect_plain_reads(restored, papers, sibling, QDate(2024, 3, 1));
    }
    {
        storage::Database old(saved.filePath("backup.db"));
        make_version_3(old);
    }
    {
        storage::Database old(dir.file("ilvor.db"));
        make_version_4(old);
    }
    for (const QString& path : {saved.filePath("backup.db"), dir.file("ilvor.db")}) {
        SCOPED_TRACE(path.toStdString());
        if (path == dir.file("ilvor.db")) {
            storage::Database old(path);
            EXPECT_EQ(ilvor::testing::sql_int(old, "SELECT COUNT(*) FROM day_counts"),
                      ilvor::testing::sql_int(old, "SELECT COUNT(DISTINCT start_day || '/' || student_id) "
                                                   "FROM attempt_counts"));
            make_version_3(old);
        }
        const storage::Database migrated(path);
        EXPECT_EQ(ilvor::testing::sql_int(migrated, "PRAGMA user_version"), storage::SCHEMA_VERSION);
        EXPECT_GT(ilvor::testing::sql_int(migrated, "SELECT COUNT(*) FROM area_counts"), 0);
        expect_plain_reads(migrated, papers, child, QDate(2024, 3, 1));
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

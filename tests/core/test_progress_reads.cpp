// The progress reads (attempt list, summary, badges) checked against totals worked
// out the plain way, attempt by attempt through get_responses, on a generated family.
#include "core/base/clock.h"
#include "core/base/clock_days.h"
#include "core/base/format.h"
#include "core/marking/grading.h"
#include "core/progress/insights.h"
#include "core/papers/paper.h"
#include "core/progress/rewards.h"
#include "core/storage/storage.h"
#include "support/database_peek.h"
#include "support/paper_file.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"
#include "support/version_1_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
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

// Whether a decoded response is no answer: none, blank text, or lists and objects
// holding nothing else.
bool blank(const Json& value)
{
    if (value.is_null()) return true;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
    if (!value.is_array() && !value.is_object()) return false;
    for (const Json& element : value)
        if (!blank(element)) return false;
    return true;
}

// A question the child answered: one with marks whose response is not blank.
bool answered(const storage::StoredAnswer& answer)
{
    return answer.max_score && *answer.max_score != 0 && !blank(answer.response);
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
        if (!attempt.max_score || *attempt.max_score == 0) continue;
        ++s.tests;
        s.practice_tests += attempt.mode == storage::MODE_PRACTICE;
        s.stars += grading::stars_for(attempt.score.value_or(0), *attempt.max_score);
        s.seconds += int(attempt.time_taken_s.value_or(0));
        s.perfect_tests += attempt.score.value_or(0) >= *attempt.max_score;
        s.mistakes_tests += attempt.paper_id.startsWith("mistakes-");
        percents.push_back(format::whole_percent(attempt.score.value_or(0), *attempt.max_score));
        const QDate day = clock::parse_stamp(*attempt.submitted_at)->toLocalTime().date();
        // A practice day: a test with a question answered.
        if (std::any_of(responses.begin(), responses.end(), [](const auto& r) { return answered(r.second); }))
            days.insert(day);
        s.recent.push_back({day.toString(Qt::ISODate), percents.back(), attempt.subject});
        // The kinds and topics of a version still registered whose file is there.
        const paper::Paper* taken = nullptr;
        if (const auto version = db.get_paper(attempt.paper_id, attempt.paper_version);
            version && QFile::exists(version->package_path))
            for (const paper::Paper& p : papers)
                if (p.paper_id == attempt.paper_id) taken = &p;
        for (const auto& [qid, answer] : responses) {
            if (answered(answer)) {
                ++s.questions;
                answers_on[day] += 1;
            }
            if (answer.status == grading::QUEUED || !answer.max_score || *answer.max_score == 0) continue;
            const double got = answer.score.value_or(0), worth = *answer.max_score;
            const auto add = [&](insights::Area& a) {
                a.answered += 1;
                a.right += got >= worth;
                a.marks += got;
                a.max_marks += worth;
            };
            ++s.counted;
            s.right += got >= worth;
            add(area("subject", attempt.subject, paper::subject_name(attempt.subject)));
            if (!taken) continue;
            const paper::Question& question = taken->question(qid);
            const QString* kind_name = paper::TYPE_NAMES.find(question.type);
            add(area("kind", question.type, kind_name ? *kind_name : question.type));
            if (!question.topic.isEmpty()) add(area("topic", question.topic.toLower(), question.topic));
        }
    }
    s.marked_answers = s.questions;
    if (s.recent.size() > 15) s.recent.erase(s.recent.begin(), s.recent.end() - 15);
    if (!percents.empty()) {
        double sum = 0;
        for (const int p : percents) sum += p;
        s.average = int(format::round_half_even(sum / double(percents.size())));
    }
    s.trend = insights::detail::trend(percents);
    std::tie(s.streak, s.best_streak) = insights::detail::streaks({days.begin(), days.end()}, today);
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
        if (!attempt.max_score || *attempt.max_score == 0) continue;
        for (const auto& [qid, answer] : db.get_responses(attempt.id)) answers += answered(answer);
        const double score = attempt.score.value_or(0);
        ++tests;
        perfect += score >= *attempt.max_score;
        fixer += attempt.paper_id.startsWith("mistakes-");
        practice += attempt.mode == storage::MODE_PRACTICE;
        paper_ids.insert(attempt.paper_id);
        fractions[attempt.subject].push_back(score / *attempt.max_score);
    }
    std::vector<storage::Attempt> practised;  // scorable, with a question answered
    for (const storage::Attempt& attempt : attempts) {
        if (!attempt.max_score || *attempt.max_score == 0) continue;
        const auto responses = db.get_responses(attempt.id);
        if (std::any_of(responses.begin(), responses.end(), [](const auto& r) { return answered(r.second); }))
            practised.push_back(attempt);
    }
    const int streak = rewards::detail::best_streak(practised);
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
    EXPECT_EQ(std::tie(a.tests, a.practice_tests, a.questions, a.counted, a.right, a.stars, a.seconds, a.average,
                       a.streak, a.best_streak, a.today_questions, a.marked_answers, a.perfect_tests,
                       a.mistakes_tests, a.trend),
              std::tie(b.tests, b.practice_tests, b.questions, b.counted, b.right, b.stars, b.seconds, b.average,
                       b.streak, b.best_streak, b.today_questions, b.marked_answers, b.perfect_tests,
                       b.mistakes_tests, b.trend));
    const auto same_areas = [](const std::vector<insights::Area>& x, const std::vector<insights::Area>& y) {
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(std::tie(x[i].key, x[i].name, x[i].group, x[i].answered, x[i].right),
                      std::tie(y[i].key, y[i].name, y[i].group, y[i].answered, y[i].right));
            // Marks summed in another order may differ in their last digits; what is
            // shown of them (the percentage) may not.
            EXPECT_NEAR(x[i].marks, y[i].marks, 1e-12 * std::max(1.0, std::abs(x[i].marks)));
            EXPECT_NEAR(x[i].max_marks, y[i].max_marks, 1e-12 * std::max(1.0, std::abs(x[i].max_marks)));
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
    // The children tab's count of tests, from the kept counts: every test with marks.
    EXPECT_EQ(db.count_scored_tests(child), std::count_if(all.begin(), all.end(), [](const storage::Attempt& a) {
                  return a.max_score && *a.max_score != 0;
              }));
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
    ilvor::testing::take_back_to_version(db, 3);
}

// Takes a file back to the schema that kept counts per attempt but not per day.
void make_version_4(const storage::Database& db)
{
    ilvor::testing::take_back_to_version(db, 4);
}

// Every kept count as text, each table in the order of its key; numbers with
// twelve significant digits, so that sums added up in another order compare equal.
std::vector<QString> kept_counts(const storage::Database& db)
{
    const std::pair<const char*, int> tables[] = {
        {"SELECT attempt_id, student_id, start_day, marked, answered, right_answers, printf('%.12g', round(marks, 9)), "
        "printf('%.12g', round(max_marks, 9)) FROM attempt_counts ORDER BY attempt_id", 8},
        {"SELECT student_id, paper_id, paper_version, area, key, name, first_started, first_attempt, first_place, "
        "answered, right_answers, printf('%.12g', round(marks, 9)), printf('%.12g', round(max_marks, 9)) FROM area_counts "
        "ORDER BY student_id, paper_id, paper_version, area, key", 13},
        {"SELECT student_id, day, tests, practice_tests, stars, seconds, percents, marked, answered, right_answers, "
        "perfect, mistakes_tests, first_submitted, last_submitted, plain FROM day_counts ORDER BY student_id, day", 15},
        {"SELECT student_id, subject, tests, printf('%.12g', round(fractions, 9)) FROM subject_counts "
        "ORDER BY student_id, subject", 4},
        {"SELECT paper_id, version, question_id, type, topic, place FROM paper_questions ORDER BY 1, 2, 3", 6},
    };
    std::vector<QString> rows;
    for (const auto& [sql, count] : tables) {
        auto query = ilvor::testing::DatabasePeek(db).statement(sql);
        while (query.step()) {
            QStringList columns;
            for (int column = 0; column < count; ++column)
                columns << query.get_optional_text(column).value_or(QStringLiteral("NULL"));
            rows.push_back(columns.join(u'|'));
        }
        rows.push_back(QStringLiteral("--"));
    }
    return rows;
}

// The counts kept write by write are those a count of everything afresh gives.
void expect_counts_as_rebuilt(const storage::Database& db)
{
    const QTemporaryDir outside;  // backups are kept outside the data folder
    const QString copy = outside.filePath(QStringLiteral("recounted.db"));
    db.backup_to(copy);
    storage::Database recounted(copy);
    recounted.recount_progress();
    const auto kept = kept_counts(db), fresh = kept_counts(recounted);
    EXPECT_EQ(kept.size(), fresh.size());
    int differing = 0;
    for (std::size_t i = 0; i < std::min(kept.size(), fresh.size()); ++i)
        if (kept[i] != fresh[i] && ++differing <= 5)
            ADD_FAILURE() << "kept " << kept[i].toStdString() << "\n  not " << fresh[i].toStdString();
}

// The responses a child hands in: answers, and now and then a question left
// blank in one of the ways an exam page can leave it.
storage::Responses hand_in(const paper::Paper& paper, std::mt19937& random)
{
    const Json blanks[] = {nullptr, "", "  \t", Json::array(), Json::array({"", " "}), Json::object({{"a", nullptr}})};
    const Json given[] = {"8", true, false, 0, Json::array({"x"}), Json::object({{"a", "b"}}), " 3 "};
    storage::Responses responses;
    for (const auto& question : paper.questions()) {
        if (random() % 7 == 0) continue;  // nothing collected for it: stored as none
        responses[question.id] = random() % 3 == 0 ? blanks[random() % std::size(blanks)]
                                                   : given[random() % std::size(given)];
    }
    return responses;
}

// A family's tests `hours` apart on average, from 2004 on, checked after every kind of write.
void check_family(int hours, int tests = 90)
{
    ilvor::testing::ScopedTimeZone zone("America/St_Johns");  // days that are not UTC days
    ilvor::testing::TempDataDir dir;
    QTemporaryDir saved;  // backups are kept outside the data folder
    std::vector<paper::Paper> papers;
    std::vector<qint64> ids;
    qint64 child = 0, sibling = 0;
    QDateTime when(QDate(2004, 1, 1), QTime(9, 0), Qt::UTC);
    std::vector<QDate> todays;
    const auto check = [&](const storage::Database& db, std::initializer_list<qint64> children) {
        for (const qint64 who : children)
            for (const QDate today : todays) expect_plain_reads(db, papers, who, today);
        expect_counts_as_rebuilt(db);
    };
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
        for (int n = 0; n < tests; ++n) {
            const paper::Paper& p = papers[random() % papers.size()];
            const qint64 who = n % 4 == 3 ? sibling : child;
            when = when.addSecs(3600 * (1 + random() % (2 * hours)));
            // Now and then a test started before ones made earlier (its id says later).
            clock::FixedClock started(n % 11 == 4 ? when.addDays(-3) : when);
            const qint64 id = db.start_attempt(who, p, random() % 3 ? storage::MODE_TEST : storage::MODE_PRACTICE);
            if (n % 13 == 5) {
                db.save_response(id, "q0", "8");  // left in progress
                continue;
            }
            grading::AttemptResult result;
            for (const auto& question : p.questions()) {
                const double worth = n % 17 == 6 ? 0 : question.marks;  // now and then a test worth nothing
                if (random() % 6 == 0) result.results.push_back({question.id, std::nullopt, worth, grading::QUEUED});
                else if (random() % 9 == 0) continue;  // not answered: no row
                else result.results.push_back({question.id, worth * double(random() % 4) / 3, worth, grading::AUTO});
            }
            clock::FixedClock submitted(when.addSecs(600));
            db.submit_attempt(id, hand_in(p, random), result, 30 + n);
            ids.push_back(id);
        }
        // Tests started together and handed in on twelve days running.
        for (int late = 0; late < 12; ++late) {
            const QDateTime start(when.date().addDays(10), QTime(12, 0, late), Qt::UTC);
            clock::FixedClock started(start);
            const qint64 id = db.start_attempt(child, papers[0]);
            clock::FixedClock submitted(start.addDays(late));
            db.submit_attempt(id, {{"q0", late % 3 ? Json("8") : Json("")}},
                              grading::AttemptResult{{{"q0", 1.0, 1.0, grading::AUTO}}}, 60);
        }
        const QDate last = when.date().addDays(10);
        todays = {last.addDays(-30), last.addDays(11), last.addDays(21)};
        check(db, {child});

        // A parent marks queued answers, one at a time and several at once; some
        // tests are removed.
        for (const qint64 id : ids) {
            std::map<QString, double> marks;
            for (const auto& [qid, answer] : db.get_responses(id))
                if (answer.status == grading::QUEUED) marks[qid] = *answer.max_score / 2;
            if (marks.empty()) continue;
            if (id % 3 == 0) db.override_scores(id, marks);
            else if (id % 3 == 1) db.override_score(id, marks.begin()->first, marks.begin()->second);
        }
        check(db, {child, sibling});
        for (std::size_t i = 3; i < ids.size(); i += 9) db.delete_attempt(ids[i]);
        db.delete_attempt(ids[0]);  // the first test of its paper: its areas' first meeting moves on
        check(db, {child, sibling});

        // A paper registered again under another subject and with other questions,
        // one removed, another one's file gone: their kinds and topics follow.
        paper::Paper changed = write_paper(dir, "paper-3", "evs", 9, 2);
        db.register_paper(changed, dir.file("papers/paper-3/v1/paper.json"), storage::ORIGIN_SAMPLE);
        papers[3] = changed;
        db.set_paper_active("paper-4", false);
        db.remove_paper("paper-1");
        ASSERT_TRUE(QFile::remove(dir.file("papers/paper-2/v1/paper.json")));
        check(db, {child, sibling});

        // A removed child leaves no counts behind.
        db.backup_to(saved.filePath("backup.db"));
        db.delete_student(sibling);
        check(db, {child});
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
        for (const QDate today : todays) expect_plain_reads(db, papers, child, today);
    }
    // A backup restored reads the same; so does one from before the counts were
    // kept, which its migration fills from the stored answers.
    {
        const storage::Database restored(saved.filePath("backup.db"));
        check(restored, {child, sibling});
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
        check(migrated, {child});
    }
}

}  // namespace

TEST(ProgressReads, MatchTotalsWorkedOutAnswerByAnswer)
{
    check_family(15);  // tests hours apart
}

TEST(ProgressReads, MatchTotalsWorkedOutAnswerByAnswerOverTwentyYears)
{
    check_family(24 * 80);  // 90 tests over twenty years
}

// Enough tests that counting afresh reads them in several runs on threads of its own.
TEST(ProgressReads, MatchTotalsWorkedOutAnswerByAnswerOverManyTests)
{
    check_family(24 * 12, 800);  // 800 tests over twenty-six years
}

// A file's counts are never trusted: emptied, kept for a child who is not there,
// kept by an older rule or inflated, the restored file reads what its answers say.
TEST(ProgressReads, RestoredBackupCountsComeFromItsAnswers)
{
    ilvor::testing::ScopedTimeZone zone("UTC0");
    ilvor::testing::TempDataDir dir;
    const QTemporaryDir outside;  // backups are kept outside the data folder
    std::vector<paper::Paper> papers;
    qint64 child = 0;
    {
        storage::Database db(dir.file("ilvor.db"));
        child = db.add_student("Asha", 3).id;
        papers.push_back(write_paper(dir, "paper-0", "mathematics", 6, 0));
        db.register_paper(papers[0], dir.file("papers/paper-0/v1/paper.json"), storage::ORIGIN_SAMPLE);
        std::mt19937 random(3);
        for (int n = 0; n < 8; ++n) {
            clock::FixedClock at(QDateTime(QDate(2024, 2, 20 + n), QTime(10, 0), Qt::UTC));
            const qint64 id = db.start_attempt(child, papers[0]);
            grading::AttemptResult result;
            for (const auto& question : papers[0].questions())
                result.results.push_back({question.id, question.marks * double(random() % 3) / 2, question.marks,
                                          grading::AUTO});
            db.submit_attempt(id, hand_in(papers[0], random), result, 40);
        }
        db.backup_to(outside.filePath("good.db"));
    }
    struct Lie {
        const char* name;
        std::vector<const char*> sql;
        bool mended_at_open;  // cheap to see when the file is opened
    };
    // A file's counts are seen to lag at its opening when what they count was
    // changed past the program (its stale mark), or they follow an older rule.
    const Lie lies[] = {
        {"emptied",
         {"DELETE FROM attempt_counts", "DELETE FROM area_counts", "DELETE FROM day_counts",
          "DELETE FROM subject_counts"},
         false},
        {"kept for nobody",
         {"INSERT INTO area_counts SELECT 99, paper_id, paper_version, area, key, name, first_started, first_attempt, "
          "first_place, answered, right_answers, marks, max_marks FROM area_counts",
          "INSERT INTO subject_counts SELECT 99, subject, 0, fractions FROM subject_counts"},
         false},
        {"a test removed past the program", {"DELETE FROM responses WHERE attempt_id = 2", "DELETE FROM attempts WHERE id = 2"},
         true},
        {"by an older rule", {"UPDATE attempt_counts SET marked = answered", "PRAGMA application_id = 0"}, true},
        {"inflated",
         {"UPDATE day_counts SET answered = answered * 2, right_answers = right_answers * 2, stars = stars + 9",
          "UPDATE area_counts SET marks = max_marks, right_answers = answered",
          "UPDATE subject_counts SET fractions = tests"},
         false},
    };
    const QDate today(2024, 2, 28);
    for (const Lie& lie : lies) {
        SCOPED_TRACE(lie.name);
        const QString file = dir.file(QStringLiteral("lie.db"));
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(outside.filePath("good.db"), file));
        {
            const sqlite::Connection raw(file, SQLITE_OPEN_READWRITE);
            for (const char* sql : lie.sql) raw.exec(sql);
        }
        if (lie.mended_at_open) {
            const storage::Database opened(file);
            expect_plain_reads(opened, papers, child, today);
        }
        storage::Database restored(file);
        restored.recount_progress();  // what restoring a backup does with the file it opens
        expect_plain_reads(restored, papers, child, today);
        EXPECT_EQ(ilvor::testing::sql_int(restored, "SELECT COUNT(*) FROM area_counts WHERE student_id = 99"), 0);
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
        const clock::StampDays days;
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

// An older file opened without its migration is brought up by migrate(): the
// progress told climbs from nothing to all of it, and the counts it fills are
// the ones the operations kept.
TEST(ProgressReads, MigrationFromVersions3And4TellsItsProgressAndKeepsTheCounts)
{
    ilvor::testing::TempDataDir dir;
    const QTemporaryDir outside;  // backups are kept outside the data folder
    std::vector<QString> kept;
    {
        storage::Database db(dir.file("ilvor.db"));
        const qint64 child = db.add_student("Asha", 3).id;
        const qint64 sibling = db.add_student("Ravi", 3).id;
        std::vector<paper::Paper> papers;
        for (int i = 0; i < 3; ++i) {
            const std::string id = "paper-" + std::to_string(i);
            papers.push_back(write_paper(dir, id, i % 2 ? "english" : "mathematics", 5, i));
            db.register_paper(papers.back(),
                              dir.file(QStringLiteral("papers/%1/v1/paper.json").arg(QString::fromStdString(id))),
                              storage::ORIGIN_SAMPLE);
        }
        for (int n = 0; n < 12; ++n) {
            const paper::Paper& p = papers[std::size_t(n % 3)];
            clock::FixedClock at(QDateTime(QDate(2024, 1, 1 + n), QTime(9, 0), Qt::UTC));
            const qint64 id = db.start_attempt(n % 4 ? child : sibling, p);
            grading::AttemptResult result;
            for (const auto& question : p.questions())
                result.results.push_back({question.id, question.marks * (n % 3) / 2, question.marks, grading::AUTO});
            db.submit_attempt(id, {}, result, 60);
        }
        kept = kept_counts(db);
        ASSERT_GT(kept.size(), 30u);
        db.backup_to(outside.filePath("kept.db"));
    }
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        const QString path = dir.file(QStringLiteral("v%1.db").arg(version));
        ASSERT_TRUE(QFile::copy(outside.filePath("kept.db"), path));
        {
            const storage::Database old(path);
            version == 3 ? make_version_3(old) : make_version_4(old);
        }
        storage::Database db = storage::Database::open_unmigrated(path);
        ASSERT_TRUE(db.needs_migration());
        EXPECT_EQ(ilvor::testing::sql_int(db, "PRAGMA user_version"), version);

        std::vector<double> told;
        db.migrate([&told](qint64 done, qint64 total) {
            ASSERT_GT(total, 0);
            told.push_back(double(done) / double(total));
        });
        ASSERT_GT(told.size(), 5u);
        EXPECT_EQ(told.front(), 0.0);
        EXPECT_EQ(told.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_FALSE(db.needs_migration());
        EXPECT_EQ(ilvor::testing::sql_int(db, "PRAGMA user_version"), storage::SCHEMA_VERSION);
        EXPECT_EQ(kept_counts(db), kept);

        // Up to date: nothing to do, nothing told.
        told.clear();
        db.migrate([&told](qint64 done, qint64 total) { told.push_back(double(done) / double(total)); });
        EXPECT_TRUE(told.empty());
    }
}

// Bringing a file up through the step that changed what the counts are kept by
// counts them afresh; a later step that only adds indexes keeps them as they are
// (a count changed behind the program's back shows which happened), and both
// leave the file with the indexes a new one has.
TEST(ProgressReads, OnlyMigrationsThroughTheCountedShapesRecount)
{
    constexpr const char* INDEXES = "SELECT group_concat(name || ':' || sql, ';') FROM "
                                    "(SELECT name, sql FROM sqlite_schema WHERE type = 'index' ORDER BY name)";
    ilvor::testing::TempDataDir dir;
    const QTemporaryDir outside;  // backups are kept outside the data folder
    std::vector<QString> kept;
    QString indexes;
    {
        storage::Database db(dir.file("ilvor.db"));
        const qint64 child = db.add_student("Asha", 3).id;
        const paper::Paper p = write_paper(dir, "paper-0", "mathematics", 4, 0);
        db.register_paper(p, dir.file(QStringLiteral("papers/paper-0/v1/paper.json")), storage::ORIGIN_SAMPLE);
        for (int n = 0; n < 3; ++n) {
            clock::FixedClock at(QDateTime(QDate(2024, 1, 1 + n), QTime(9, 0), Qt::UTC));
            const qint64 id = db.start_attempt(child, p);
            grading::AttemptResult result;
            for (const auto& question : p.questions())
                result.results.push_back({question.id, question.marks * n / 2, question.marks, grading::AUTO});
            db.submit_attempt(id, {}, result, 60);
        }
        kept = kept_counts(db);
        indexes = *ilvor::testing::sql_text(db, INDEXES);
        // Changed without the program: the mark of lagging counts is not set.
        ilvor::testing::sql_exec(db, "UPDATE subject_counts SET tests = tests + 100");
        db.backup_to(outside.filePath("changed.db"));
    }
    for (const int version : {5, 6, 7}) {
        SCOPED_TRACE(version);
        const QString path = dir.file(QStringLiteral("v%1.db").arg(version));
        ASSERT_TRUE(QFile::copy(outside.filePath("changed.db"), path));
        {
            const storage::Database old(path);
            ilvor::testing::take_back_to_version(old, version);
        }
        storage::Database db = storage::Database::open_unmigrated(path);
        ASSERT_TRUE(db.needs_migration());
        db.migrate();
        EXPECT_EQ(ilvor::testing::sql_int(db, "PRAGMA user_version"), storage::SCHEMA_VERSION);
        EXPECT_EQ(ilvor::testing::sql_text(db, INDEXES), indexes);
        const std::vector<QString> counts = kept_counts(db);
        if (version == 5)
            EXPECT_EQ(counts, kept);
        else
            EXPECT_NE(counts, kept);
        EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT MIN(tests) FROM subject_counts"), version == 5 ? 3 : 103);
        EXPECT_FALSE(storage::Database::open_unmigrated(path).needs_migration());
    }
}

// A family's file brought up from version 6 (its indexes of the waiting tests
// and of each child's handed-in tests added) or 7 (the child's index holding
// all of the child's tests) shows every figure as before: the
// kept counts, the tests waiting for marks, a child's scores, the pages of the
// child's tests and the insights made from the counts.
TEST(ProgressReads, UpgradeFromVersion6KeepsEveryCountAndFigure)
{
    ilvor::testing::TempDataDir dir;
    const QTemporaryDir outside;  // backups are kept outside the data folder
    const auto figures = [](const storage::Database& db, qint64 child) {
        const std::vector<QString> counts = kept_counts(db);
        QStringList shown(counts.begin(), counts.end());
        for (const storage::Attempt& waiting : db.waiting_attempts()) shown << QString::number(waiting.id);
        for (const storage::AttemptScore& score : db.attempt_scores(child))
            shown << QStringLiteral("%1 %2 %3 %4")
                         .arg(score.subject)
                         .arg(score.score.value_or(-1))
                         .arg(score.max_score.value_or(-1))
                         .arg(score.waiting);
        const std::vector<storage::Attempt> page = db.list_attempts(child, true, 4);
        const std::vector<storage::Attempt> next =
            page.empty() ? page : db.list_attempts(child, true, 4, storage::AttemptKey{page.back().started_at, page.back().id});
        const std::vector<storage::Attempt> all = db.list_attempts(child, false);
        for (const auto* list : {&page, &next, &all})
            for (const storage::Attempt& attempt : *list) shown << QString::number(attempt.id) + attempt.started_at;
        const insights::Insights seen = insights::insights(db, child, QDate(2024, 1, 12));
        shown << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(seen.tests)
                     .arg(seen.questions)
                     .arg(seen.right)
                     .arg(seen.average)
                     .arg(seen.streak)
                     .arg(seen.best_streak);
        return shown;
    };
    QStringList before;
    qint64 child = 0;
    {
        storage::Database db(dir.file("ilvor.db"));
        child = db.add_student("Asha", 3).id;
        const qint64 sibling = db.add_student("Ravi", 3).id;
        std::vector<paper::Paper> papers;
        for (int i = 0; i < 2; ++i) {
            const std::string id = "paper-" + std::to_string(i);
            papers.push_back(write_paper(dir, id, i ? "english" : "mathematics", 4, i));
            db.register_paper(papers.back(),
                              dir.file(QStringLiteral("papers/%1/v1/paper.json").arg(QString::fromStdString(id))),
                              storage::ORIGIN_SAMPLE);
        }
        for (int n = 0; n < 11; ++n) {
            const paper::Paper& p = papers[std::size_t(n % 2)];
            // Two tests of some days, one of them started at the same second.
            clock::FixedClock at(QDateTime(QDate(2024, 1, 1 + n / 2), QTime(9, 0), Qt::UTC));
            const qint64 id = db.start_attempt(n % 3 ? child : sibling, p);
            grading::AttemptResult result;
            for (const auto& question : p.questions())
                result.results.push_back(n % 5 == 4 ? grading::QuestionResult{question.id, std::nullopt, question.marks,
                                                                               grading::QUEUED}
                                                    : grading::QuestionResult{question.id, question.marks * (n % 3) / 2,
                                                                               question.marks, grading::AUTO});
            db.submit_attempt(id, {}, result, 60);
        }
        db.start_attempt(child, papers[0]);  // not handed in
        before = figures(db, child);
        ASSERT_FALSE(db.waiting_attempts().empty());
        db.backup_to(outside.filePath("family.db"));
    }
    for (const int version : {6, 7}) {
        SCOPED_TRACE(version);
        const QString path = dir.file(QStringLiteral("v%1.db").arg(version));
        ASSERT_TRUE(QFile::copy(outside.filePath("family.db"), path));
        {
            const storage::Database old(path);
            ilvor::testing::take_back_to_version(old, version);
        }
        ASSERT_TRUE(storage::Database::open_unmigrated(path).needs_migration());
        const storage::Database upgraded(path);
        EXPECT_EQ(ilvor::testing::sql_int(upgraded, "PRAGMA user_version"), storage::SCHEMA_VERSION);
        EXPECT_EQ(figures(upgraded, child), before);
    }
}

// A file up to date, opened as the program opens it (its migration left to be
// asked for), keeps its counts from the first write on.
TEST(ProgressReads, UpToDateFileOpenedWithoutItsMigrationKeepsItsCounts)
{
    ilvor::testing::TempDataDir dir;
    paper::Paper p;
    qint64 child = 0;
    {
        storage::Database db(dir.file("ilvor.db"));
        child = db.add_student("Asha", 3).id;
        p = write_paper(dir, "paper-0", "english", 3, 0);
        db.register_paper(p, dir.file("papers/paper-0/v1/paper.json"), storage::ORIGIN_SAMPLE);
    }
    storage::Database db = storage::Database::open_unmigrated(dir.file("ilvor.db"));
    ASSERT_FALSE(db.needs_migration());
    const qint64 id = db.start_attempt(child, p);
    grading::AttemptResult result;
    for (const auto& question : p.questions()) result.results.push_back({question.id, 1.0, 1.0, grading::AUTO});
    db.submit_attempt(id, {{"q0", Json("8")}}, result, 60);
    EXPECT_EQ(db.count_attempts(child), 1);
    EXPECT_EQ(insights::insights(db, child, QDate(2030, 1, 1)).tests, 1);
    expect_counts_as_rebuilt(db);
}

// Count tables a crafted file keeps otherwise than this program makes them (one
// said to be temporary, one under another letter case, one with a trigger) are
// counted afresh where they are: no table leaves the file, and the counts read
// what the answers say.
TEST(ProgressReads, CountTablesKeptOtherwiseAreCountedInPlace)
{
    ilvor::testing::TempDataDir dir;
    std::vector<QString> kept;
    {
        storage::Database db(dir.file("ilvor.db"));
        const qint64 child = db.add_student("Asha", 3).id;
        const paper::Paper p = write_paper(dir, "paper-0", "english", 3, 0);
        db.register_paper(p, dir.file("papers/paper-0/v1/paper.json"), storage::ORIGIN_SAMPLE);
        for (int n = 0; n < 3; ++n) {
            const qint64 id = db.start_attempt(child, p);
            grading::AttemptResult result;
            for (const auto& question : p.questions()) result.results.push_back({question.id, 1.0, 1.0, grading::AUTO});
            db.submit_attempt(id, {{"q0", Json("8")}}, result, 60);
        }
        kept = kept_counts(db);
        ASSERT_GT(kept.size(), 6u);
    }
    {
        sqlite::Connection raw(dir.file("ilvor.db"), SQLITE_OPEN_READWRITE);
        raw.exec("PRAGMA writable_schema = ON;"
                 "UPDATE sqlite_schema SET sql = replace(sql, 'CREATE TABLE', 'CREATE TEMP TABLE') "
                 "WHERE name = 'subject_counts';"
                 "UPDATE sqlite_schema SET name = 'Day_Counts', tbl_name = 'Day_Counts', "
                 "sql = replace(sql, 'day_counts', 'Day_Counts') WHERE name = 'day_counts';"
                 "UPDATE sqlite_schema SET tbl_name = 'Day_Counts' WHERE tbl_name = 'day_counts';"
                 "PRAGMA writable_schema = OFF;"
                 "CREATE TRIGGER area_counts_noted AFTER INSERT ON area_counts BEGIN SELECT 1; END;"
                 "UPDATE subject_counts SET tests = tests + 5; DELETE FROM area_counts;");
    }
    {
        storage::Database db(dir.file("ilvor.db"));
        db.recount_progress();
        EXPECT_EQ(kept_counts(db), kept);
    }
    const storage::Database reopened(dir.file("ilvor.db"));
    EXPECT_EQ(kept_counts(reopened), kept);
    EXPECT_EQ(ilvor::testing::sql_int(reopened, "SELECT COUNT(*) FROM main.sqlite_schema WHERE type = 'table' AND "
                                                "name IN ('subject_counts', 'Day_Counts', 'area_counts', 'attempt_counts')"),
              4);
    EXPECT_EQ(ilvor::testing::sql_int(reopened, "SELECT COUNT(*) FROM main.sqlite_schema WHERE type = 'trigger' "
                                                "AND tbl_name = 'area_counts'"),
              1);
}

namespace {

// A child with three tests of a paper of three questions (a true-or-false, a
// number and a clock question), in a data folder of its own.
struct SmallFamily {
    ilvor::testing::TempDataDir dir;
    std::vector<paper::Paper> papers;
    qint64 child = 0;
    std::vector<qint64> tests;

    // `later` more tests of the paper follow the three, on every other day from
    // June, each with its true-or-false answer waiting for a mark.
    explicit SmallFamily(int later = 0)
    {
        storage::Database db(path());
        child = db.add_student("Asha", 3).id;
        papers.push_back(write_paper(dir, "paper-0", "english", 3, 0));
        db.register_paper(papers[0], dir.file("papers/paper-0/v1/paper.json"), storage::ORIGIN_SAMPLE);
        for (int n = 0; n < 3 + later; ++n) {
            const QDate day = n < 3 ? QDate(2024, 5, 1 + n) : QDate(2024, 6, 1).addDays(2 * (n - 3));
            const clock::FixedClock at(QDateTime(day, QTime(9, 0), Qt::UTC));
            const qint64 id = db.start_attempt(child, papers[0]);
            // The first test's true-or-false answer waits for a parent's mark.
            const bool waits = n == 0 || n >= 3;
            grading::AttemptResult result{{{"q0", waits ? std::nullopt : std::optional<double>(1.0), 1.0,
                                            waits ? grading::QUEUED : grading::AUTO},
                                           {"q1", 0.0, 2.0, grading::AUTO},
                                           {"q2", 1.0, 1.0, grading::AUTO}}};
            db.submit_attempt(id, {{"q0", Json(true)}, {"q1", Json("7")}, {"q2", Json("3:30")}}, result, 60);
            tests.push_back(id);
        }
    }
    QString path() const { return dir.file("ilvor.db"); }
};

}  // namespace

// A parent's marks on a paper's first test, which met its areas first, move those
// first meetings as counting afresh would (a kind met by a later test is now met
// first, and the places of the others in the test follow); so does removing it.
TEST(ProgressReads, MarksOnAPapersFirstTestMoveItsFirstMeetings)
{
    SmallFamily family;
    storage::Database db(family.path());
    const QDate today(2024, 5, 10);
    const auto first_of = [&](const char* key) {
        return ilvor::testing::sql_int(db, QStringLiteral("SELECT first_attempt FROM area_counts WHERE area = 'kind' "
                                                          "AND key = '%1'")
                                               .arg(QLatin1String(key))
                                               .toUtf8()
                                               .constData());
    };
    EXPECT_EQ(first_of("true_false"), family.tests[1]);
    db.override_score(family.tests[0], "q0", 1.0);
    EXPECT_EQ(first_of("true_false"), family.tests[0]);
    expect_counts_as_rebuilt(db);
    expect_plain_reads(db, family.papers, family.child, today);

    db.override_scores(family.tests[0], {{"q1", 2.0}, {"q2", 0.0}});  // still its first meetings
    expect_counts_as_rebuilt(db);
    db.delete_attempt(family.tests[0]);
    EXPECT_EQ(first_of("numeric"), family.tests[1]);
    expect_counts_as_rebuilt(db);
    expect_plain_reads(db, family.papers, family.child, today);
}

// A parent's mark costs the same however many later tests of the paper there
// are: on the paper's first test, whose answers met its kinds first, as on its
// newest. Each family has a paper's three tests, then `later` more of it.
TEST(ProgressReads, AMarkOnTheFirstOrTheNewestTestCostsTheSameOverMoreTests)
{
    struct Cost {
        long long first = 0, newest = 0;
    };
    const auto marks_cost = [](int later) {
        const SmallFamily family(later);
        storage::Database db(family.path());
        const ilvor::testing::DatabasePeek peek(db);
        Cost cost;
        // The first test now meets true-or-false first.
        cost.first = peek.steps_of([&] { db.override_score(family.tests[0], "q0", 1.0); });
        cost.newest = peek.steps_of([&] { db.override_score(family.tests.back(), "q0", 0.0); });
        expect_counts_as_rebuilt(db);
        return cost;
    };
    const Cost few = marks_cost(2);
    const Cost many = marks_cost(40);
    EXPECT_GT(few.first, 0);
    EXPECT_GT(few.newest, 0);
    EXPECT_EQ(many.first, few.first);
    EXPECT_EQ(many.newest, few.newest);
}

// A file whose counts are up to date opens reading its stale mark alone. The
// program's own writes leave the mark clear; a change made past the program (by
// another program or a tool) sets it, and the next opening counts afresh.
TEST(ProgressReads, CountsChangedPastTheProgramAreCountedAgainWhenNextOpened)
{
    SmallFamily family;
    {
        storage::Database db = storage::Database::open_unmigrated(family.path());
        EXPECT_FALSE(db.needs_migration());
        db.update_student(family.child, "Asha K", 3);  // a table the counts do not read
        db.override_score(family.tests[0], "q0", 1.0);
        EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT stale FROM counts_state"), 0);
    }
    for (const char* change : {"DELETE FROM responses WHERE attempt_id = 1; DELETE FROM attempts WHERE id = 1",
                               "UPDATE responses SET score = 0 WHERE attempt_id = 2",
                               "UPDATE papers SET subject = 'evs'"}) {
        SCOPED_TRACE(change);
        {
            sqlite::Connection other(family.path(), SQLITE_OPEN_READWRITE);
            other.exec(change);
        }
        storage::Database db = storage::Database::open_unmigrated(family.path());
        EXPECT_TRUE(db.needs_migration());
        db.migrate();
        expect_counts_as_rebuilt(db);
        expect_plain_reads(db, family.papers, family.child, QDate(2024, 5, 10));
        EXPECT_FALSE(storage::Database::open_unmigrated(family.path()).needs_migration());
    }
    // Changed by another program while this one has the file open: the
    // program's next change does not clear the mark over it.
    {
        storage::Database db(family.path());
        {
            sqlite::Connection other(family.path(), SQLITE_OPEN_READWRITE);
            other.exec("UPDATE responses SET score = 1 WHERE attempt_id = 2");
        }
        db.update_student(family.child, "Asha", 3);
        EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT stale FROM counts_state"), 1);
    }
    storage::Database db = storage::Database::open_unmigrated(family.path());
    EXPECT_TRUE(db.needs_migration());
    db.migrate();
    expect_counts_as_rebuilt(db);
}

// A file of version 5 (no stale mark) is brought up with its counts as they were.
TEST(ProgressReads, FileOfVersion5IsBroughtUpWithItsCounts)
{
    SmallFamily family;
    std::vector<QString> kept;
    {
        storage::Database db(family.path());
        kept = kept_counts(db);
        ilvor::testing::take_back_to_version(db, 5);
    }
    {
        storage::Database db = storage::Database::open_unmigrated(family.path());
        EXPECT_TRUE(db.needs_migration());
        db.migrate();
        EXPECT_EQ(ilvor::testing::sql_int(db, "PRAGMA user_version"), storage::SCHEMA_VERSION);
        EXPECT_EQ(kept_counts(db), kept);
    }
    const storage::Database reopened = storage::Database::open_unmigrated(family.path());
    EXPECT_FALSE(reopened.needs_migration());
    EXPECT_EQ(ilvor::testing::sql_int(reopened, "SELECT stale FROM counts_state"), 0);
}

// Two kinds met by as many answers are listed in the order their questions come
// in a test's answers by question id, compared as Qt compares them (UTF-16): a
// character above U+FFFF comes before one in U+E000-U+FFFF, unlike their bytes.
TEST(ProgressReads, KindsTiedInAnswersAreListedInTheOrderOfTheirQuestionIds)
{
    ilvor::testing::TempDataDir dir;
    storage::Database db(dir.file("ilvor.db"));
    const qint64 child = db.add_student("Asha", 3).id;
    const std::string smile = "\xF0\x9F\x98\x80" "a", wide = "\xEF\xBC\xA1" "b";  // U+1F600 "a", U+FF21 "b"
    const Json list = Json::array({{{"id", wide}, {"type", "numeric"}, {"marks", 1}, {"prompt", "?"}, {"topic", "Wide"},
                                    {"answer", {{"value", 8}}}},
                                   {{"id", smile}, {"type", "true_false"}, {"marks", 1}, {"prompt", "?"},
                                    {"topic", "Smile"}, {"answer", {{"value", true}}}}});
    const Json doc = {{"schema_version", 1}, {"paper_id", "paper-0"}, {"version", 1}, {"title", "Paper"},
                      {"grade", 3}, {"subject", "english"}, {"total_marks", 2},
                      {"sections", Json::array({{{"title", ""}, {"questions", list}}})}};
    const paper::Paper p =
        paper::load_paper(ilvor::testing::write_paper_file(dir.file("papers/paper-0/v1"), doc)).paper;
    db.register_paper(p, dir.file("papers/paper-0/v1/paper.json"), storage::ORIGIN_SAMPLE);
    const qint64 id = db.start_attempt(child, p);
    db.submit_attempt(id, {{QString::fromStdString(wide), Json("8")}, {QString::fromStdString(smile), Json(true)}},
                      grading::AttemptResult{{{QString::fromStdString(wide), 1.0, 1.0, grading::AUTO},
                                              {QString::fromStdString(smile), 1.0, 1.0, grading::AUTO}}},
                      60);
    const QDate today(2030, 1, 1);
    for (const bool afresh : {false, true}) {
        SCOPED_TRACE(afresh ? "counted afresh" : "counted as written");
        if (afresh) db.recount_progress();
        const auto summary = insights::insights(db, child, today);
        ASSERT_EQ(summary.kinds.size(), 2u);
        EXPECT_EQ(summary.kinds[0].key, "true_false");
        expect_plain_reads(db, {p}, child, today);
    }
    expect_counts_as_rebuilt(db);
}

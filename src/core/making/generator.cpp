// The practice test makers: they choose the questions, title, grade and subject
// of a new test and hand them to the test paper builder.

#include "core/making/generator.h"

#include "core/base/errors.h"
#include "core/marking/grading.h"
#include "core/progress/insights.h"
#include "core/papers/paper.h"
#include "core/base/prng.h"
#include "core/base/unicode.h"

#include <numeric>
#include <random>

namespace ilvor::generator {

namespace {

// Cuts the titles that the mistakes and focus makers assemble from a stored paper title or area
// names, whose length nothing here bounds.
const int TITLE_LIMIT = 90;

std::uint64_t unpredictable_seed()
{
    // random_device yields 32-bit values, so two are joined, one in the high half and one in the
    // low half, to vary the whole 64-bit seed.
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

QString subjects_names(const QStringList& subjects)
{
    // One code gives its name and two give "A & B"; from three on the names give way to a fixed
    // phrase, which keeps the default title short.
    if (subjects.size() > 2) return QStringLiteral("Mixed subjects");
    QStringList names;
    for (const QString& code : subjects) names.append(paper::subject_name(code));
    return names.join(QStringLiteral(" & "));
}

// The area's group decides which property of the question is compared with its key. A group other
// than these three matches nothing.
bool matches(const BankQuestion& question, const insights::Area& area)
{
    if (area.group == QLatin1String("subject")) return question.subject == area.key;
    if (area.group == QLatin1String("kind")) {
        const Json& type = json::get(*question.raw, "type");
        return type.is_string() && json::to_qstring(type) == area.key;
    }
    // Trimmed as the paper reader keeps topics, from which the topic areas are named.
    if (area.group == QLatin1String("topic"))
        return unicode::strip(paper::text_form(json::get(*question.raw, "topic"))).toLower() == area.key;
    return false;
}

// Takes the bank by value so it can be filtered in place. The remaining questions keep their bank
// order, which a seeded draw depends on, and a question matching several areas stays in once. With
// no areas at all, none_of is true for every question and the result is empty.
std::vector<BankQuestion> matching(std::vector<BankQuestion> bank,
                                   const std::vector<insights::Area>& areas)
{
    std::erase_if(bank, [&](const BankQuestion& question) {
        return std::none_of(areas.begin(), areas.end(),
                            [&](const insights::Area& area) { return matches(question, area); });
    });
    return bank;
}

// Builds the paper the request describes and registers it for the request's child.
storage::PaperRecord build_and_register(storage::Database& db,
                                        const std::vector<BankQuestion>& questions,
                                        const TestRequest& request,
                                        const QString& papers_root,
                                        const QString& kind)
{
    // The folder check in the builder cannot see an id that has only a database row, so this
    // lookup covers that case. It asks for version 1 because the builder puts each new paper in a
    // v1 folder.
    const auto registered = [&db](const QString& paper_id) { return db.get_paper(paper_id, 1).has_value(); };
    const auto [data, path] = detail::build_paper(questions, request, papers_root, kind, registered);
    return detail::register_paper(db, data, path, request.student_id);
}

}  // namespace

namespace detail {

std::vector<BankQuestion> draw(const std::vector<BankQuestion>& pool,
                               int count,
                               std::optional<std::int64_t> seed)
{
    // A negative seed is valid: the cast wraps it modulo 2^64, so -1 becomes the largest 64-bit
    // value, the same on each run.
    prng::Prng rng(seed ? static_cast<std::uint64_t>(*seed) : unpredictable_seed());
    // Positions are shuffled instead of questions, so the caller's pool stays as it is and only
    // the drawn questions are copied.
    std::vector<std::size_t> order(pool.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The count is raised to 0 before the cast; a count of -1 would otherwise turn into a huge
    // unsigned number and draw the whole pool. With a pool of 7, a count of 10 gives 7.
    const std::size_t wanted = std::min(pool.size(), static_cast<std::size_t>(std::max(count, 0)));
    // The first `wanted` steps of a Fisher-Yates shuffle: a uniform draw without
    // repetition, listed in the order drawn.
    std::vector<BankQuestion> drawn;
    drawn.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        // Picks among the positions not drawn yet. With 5 questions and i = 2 the offset is 0 to
        // 2, so j is 2 to 4. Since i stays below the pool size, the bound is at least 1.
        const std::size_t j = i + static_cast<std::size_t>(rng.uniform_below(pool.size() - i));
        std::swap(order[i], order[j]);
        drawn.push_back(pool[order[i]]);
    }
    return drawn;
}

}  // namespace detail

storage::PaperRecord make_random_test(storage::Database& db, const QString& papers_root, const TestRequest& request)
{
    const std::vector<BankQuestion> bank = question_bank(db, request.grade, request.subjects, request.types);
    if (bank.empty())
        throw ValueError(QStringLiteral("There are no questions for this grade and subject yet."));
    const std::vector<BankQuestion> drawn = detail::draw(bank, request.count, request.seed);

    const QString names = subjects_names(request.subjects);
    // The request is const, so the settled title goes into a copy, which also carries the child,
    // grade and time limit on to the builder.
    TestRequest paper = request;
    // Assigned in both cases, so the optional holds a value when the next line dereferences it. A
    // title of spaces only becomes empty here and gets the default.
    paper.title = request.title ? unicode::strip(*request.title) : QString();
    if (paper.title->isEmpty())
        paper.title = request.student_id ? QStringLiteral("My %1 test").arg(names)
                                         : QStringLiteral("%1 practice test").arg(names);

    return build_and_register(db, drawn, paper, papers_root, QStringLiteral("mix"));
}

std::optional<storage::PaperRecord> make_mistakes_test(storage::Database& db,
                                                       const QString& papers_root,
                                                       qint64 attempt_id)
{
    const auto attempt = db.get_attempt(attempt_id);
    if (!attempt) return std::nullopt;
    // Reads the version the attempt was made on, so that question ids and marks belong to the
    // responses they are compared with.
    const auto record = db.get_paper(attempt->paper_id, attempt->paper_version);
    if (!record) return std::nullopt;
    auto read = detail::raw_paper(*record);
    if (!read) return std::nullopt;
    const auto document = std::make_shared<const Json>(std::move(read->first));
    const auto responses = db.get_responses(attempt_id);

    std::vector<BankQuestion> mistakes;
    for (const Json& section : detail::list_of(*document, "sections")) {
        for (const Json& question : detail::list_of(section, "questions")) {
            const Json& id = json::get(question, "id");
            const auto found = responses.find(id.is_string() ? json::to_qstring(id) : QString());
            if (found != responses.end()) {
                // Left out whatever its score: a queued answer without one would count as 0 below
                // and be taken for a mistake.
                if (found->second.status == grading::QUEUED) continue;
            }
            const double score =
                found != responses.end() ? found->second.score.value_or(0.0) : 0.0;
            // A question without a response counts as 0, so skipped questions are practised too.
            // For 2 marks, a score of 1.5 is taken and 2 is not; a question worth 0 marks is never
            // taken. The pointer stored refers to the question inside the document but shares
            // ownership of the whole document, keeping it alive without a copy.
            if (score < json::number_value(json::get(question, "marks")))
                mistakes.push_back(BankQuestion{std::shared_ptr<const Json>(document, &question),
                                                read->second, record->paper_id, record->grade,
                                                record->subject});
        }
    }
    if (mistakes.empty()) return std::nullopt;

    // Duration stays unset, so the new test has no time limit even if the attempted paper had one.
    TestRequest paper;
    paper.student_id = attempt->student_id;
    paper.grade = record->grade;
    paper.subjects = {record->subject};
    paper.title =
        unicode::whole_letters_within(QStringLiteral("Practise my mistakes - ") + record->title, TITLE_LIMIT);
    return build_and_register(db, mistakes, paper, papers_root, QStringLiteral("mistakes"));
}

storage::PaperRecord make_focus_test(storage::Database& db,
                                     const QString& papers_root,
                                     qint64 student_id,
                                     int grade,
                                     const std::vector<insights::Area>& areas,
                                     int count,
                                     std::optional<std::int64_t> seed)
{
    // Other grades are a fallback, not a top-up: if 3 questions of the child's grade match and 10
    // are wanted, the test has 3.
    std::vector<BankQuestion> pool = matching(question_bank(db, grade), areas);
    if (pool.empty()) pool = matching(question_bank(db), areas);
    if (pool.empty()) throw ValueError(QStringLiteral("There are no questions on these yet."));
    const std::vector<BankQuestion> drawn = detail::draw(pool, count, seed);

    TestRequest paper;
    paper.student_id = student_id;
    paper.grade = grade;
    // Subjects come from the questions actually drawn, not from the areas, because a topic or kind
    // can span several. Each is listed once; a single one becomes the paper's subject, while
    // several make it "mixed".
    for (const BankQuestion& question : drawn)
        if (!paper.subjects.contains(question.subject)) paper.subjects.append(question.subject);

    QStringList names;
    for (const insights::Area& area : areas) names.append(area.name);
    paper.title =
        unicode::whole_letters_within(QStringLiteral("Practise: ") + names.join(QStringLiteral(", ")), TITLE_LIMIT);

    return build_and_register(db, drawn, paper, papers_root, QStringLiteral("focus"));
}

}  // namespace ilvor::generator

// The question bank: every question of the family's installed, active papers,
// read afresh from the paper files on every call.

#include "core/errors.h"
#include "core/generator.h"
#include "core/library.h"

#include <QSet>

namespace ilvor::generator {

namespace {

// Searches the list from its start, so the counts keep the order in which keys were first met and
// a key needs only ==. Maths, English, Maths gives (Maths, 2), (English, 1).
template <typename Key>
void count_in(std::vector<std::pair<Key, int>>& counts, const Key& key)
{
    for (auto& entry : counts)
        if (entry.first == key) {
            ++entry.second;
            return;
        }
    counts.emplace_back(key, 1);
}

// A type that is not text gives an empty string, under which `bank_counts` still counts the
// question.
QString type_of(const Json& question)
{
    const Json& type = json::get(question, "type");
    return type.is_string() ? json::to_qstring(type) : QString();
}

}  // namespace

namespace detail {

// Returns a reference, not a copy: `question_bank` keeps the addresses of elements reached through
// it, so they must lie inside the caller's document. The result is valid only as long as `object`
// is. The one empty array is shared by all calls, which lets callers loop without checking.
const Json& list_of(const Json& object, const char* key)
{
    static const Json empty = Json::array();
    const Json& value = json::get(object, key);
    return value.is_array() ? value : empty;
}

}  // namespace detail

std::optional<std::pair<Json, QString>> _raw(const storage::PaperRecord& record)
{
    try {
        // Only these two errors mean an unreadable paper; any other exception passes on to the
        // caller.
        return library::paper_data(record);
    } catch (const FileError&) {
        return std::nullopt;
    } catch (const ValueError&) {
        return std::nullopt;
    }
}

// An empty `subjects` or `types` means no filter, not no match. Questions come in the order of the
// listed papers, then of their sections and questions.
std::vector<BankQuestion> question_bank(storage::Database& db,
                                        std::optional<int> grade,
                                        const QStringList& subjects,
                                        const QStringList& types)
{
    const QSet<QString> subject_set(subjects.begin(), subjects.end());
    const QSet<QString> type_set(types.begin(), types.end());

    std::vector<BankQuestion> bank;
    for (const storage::PaperRecord& record :
         db.list_papers(grade, /*active_only=*/true, /*student_id=*/std::nullopt,
                        /*include_generated=*/false)) {
        if (!subject_set.isEmpty() && !subject_set.contains(record.subject)) continue;
        auto read = _raw(record);
        // One unreadable paper leaves out its own questions and not the rest of the bank.
        if (!read) continue;
        // The bank questions share the parsed document instead of copying it.
        const auto document = std::make_shared<const Json>(std::move(read->first));
        const QString& base_dir = read->second;
        for (const Json& section : detail::list_of(*document, "sections")) {
            for (const Json& question : detail::list_of(section, "questions")) {
                if (!question.is_object()) continue;
                // A question whose type is not text is dropped only when types are asked for;
                // without that filter it stays in the bank.
                if (!type_set.isEmpty()) {
                    const Json& type = json::get(question, "type");
                    if (!type.is_string() || !type_set.contains(json::to_qstring(type))) continue;
                }
                // This pointer leads to the one question but shares ownership of the whole
                // document, so the parsed paper stays in memory until the last question taken from
                // it is gone.
                bank.push_back(BankQuestion{std::shared_ptr<const Json>(document, &question),
                                            base_dir, record.paper_id, record.grade,
                                            record.subject});
            }
        }
    }
    return bank;
}

// Subjects come in the order first met, and one whose papers yield no question is absent rather
// than listed with 0.
std::vector<std::pair<QString, int>> available_subjects(storage::Database& db,
                                                        std::optional<int> grade)
{
    std::vector<std::pair<QString, int>> counts;
    for (const BankQuestion& question : question_bank(db, grade)) count_in(counts, question.subject);
    return counts;
}

BankCounts bank_counts(storage::Database& db)
{
    BankCounts counts;
    // A single pass fills all the tallies, so the paper files are read once and the counts of each
    // list add up to `total`.
    for (const BankQuestion& question : question_bank(db)) {
        count_in(counts.grade_subject, std::pair<int, QString>(question.grade, question.subject));
        count_in(counts.type, type_of(*question.raw));
        ++counts.total;
    }
    return counts;
}

}  // namespace ilvor::generator

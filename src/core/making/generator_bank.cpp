// The question bank: every question of the family's installed, active papers,
// each paper file parsed once per version of it.

#include "core/base/errors.h"
#include "core/base/file_stamp.h"
#include "core/making/generator.h"
#include "core/library/library.h"
#include "core/papers/paper_files.h"

#include <QSet>

#include <mutex>
#include <unordered_map>

namespace ilvor::generator {

namespace {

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

QString type_of(const Json& question)
{
    const Json& type = json::get(question, "type");
    return type.is_string() ? json::to_qstring(type) : QString();
}

// The parsed documents of the paper files read so far, each kept with the
// version it is registered as and the stamp its file had before it was read:
// the bank is counted on every visit to the parent's question bank and read by
// every test made from it, while a paper file changes only when a paper is
// added again. A file that could not be read is forgotten and tried again each
// time; a path that no longer leads into the papers folders is read (and
// refused) afresh.
class Documents {
public:
    struct Read {
        std::shared_ptr<const Json> document;
        QString base_dir;
    };

    std::optional<Read> of(const storage::PaperRecord& record)
    {
        const QString& path = record.package_path;
        const std::optional<file_stamp::FileStamp> stamp = file_stamp::stamp_of(path);
        if (stamp && paper::is_paper_location(path)) {
            const std::lock_guard hold(lock_);
            if (const auto found = kept_.find(path);
                found != kept_.end() && found->second.stamp == *stamp && found->second.version == record.version)
                return found->second.read;
        }
        auto raw = detail::raw_paper(record);
        if (!raw) {
            // Whatever comes back at this place is read afresh, even with the same stamp.
            const std::lock_guard hold(lock_);
            kept_.erase(path);
            return std::nullopt;
        }
        Read read{std::make_shared<const Json>(std::move(raw->first)), std::move(raw->second)};
        if (stamp) {
            const std::lock_guard hold(lock_);
            if (kept_.size() >= MAX_KEPT) kept_.clear();
            kept_.insert_or_assign(path, Kept{*stamp, record.version, read});
        }
        return read;
    }

private:
    struct Kept {
        file_stamp::FileStamp stamp;
        long long version = 0;
        Read read;
    };
    // Far more papers than a family keeps; the store starts again beyond it.
    static constexpr std::size_t MAX_KEPT = 4096;
    std::mutex lock_;
    std::unordered_map<QString, Kept> kept_;
};

Documents& documents()
{
    static Documents kept;
    return kept;
}

}  // namespace

namespace detail {

const Json& list_of(const Json& object, const char* key)
{
    static const Json empty = Json::array();
    const Json& value = json::get(object, key);
    return value.is_array() ? value : empty;
}

}  // namespace detail

std::optional<std::pair<Json, QString>> detail::raw_paper(const storage::PaperRecord& record)
{
    try {
        return library::paper_data(record);
    } catch (const FileError&) {
        return std::nullopt;
    } catch (const ValueError&) {
        return std::nullopt;
    }
}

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
        const auto read = documents().of(record);
        if (!read) continue;
        // The bank questions share the parsed document instead of copying it.
        const std::shared_ptr<const Json>& document = read->document;
        const QString& base_dir = read->base_dir;
        for (const Json& section : detail::list_of(*document, "sections")) {
            for (const Json& question : detail::list_of(section, "questions")) {
                if (!question.is_object()) continue;
                if (!type_set.isEmpty()) {
                    const Json& type = json::get(question, "type");
                    if (!type.is_string() || !type_set.contains(json::to_qstring(type))) continue;
                }
                bank.push_back(BankQuestion{std::shared_ptr<const Json>(document, &question),
                                            base_dir, record.paper_id, record.grade,
                                            record.subject});
            }
        }
    }
    return bank;
}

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
    for (const BankQuestion& question : question_bank(db)) {
        count_in(counts.grade_subject, std::pair<int, QString>(question.grade, question.subject));
        count_in(counts.type, type_of(*question.raw));
        ++counts.total;
    }
    return counts;
}

}  // namespace ilvor::generator

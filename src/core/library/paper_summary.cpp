#include "core/library/paper_summary.h"

#include "core/base/errors.h"
#include "core/base/file_stamp.h"
#include "core/library/library.h"
#include "core/papers/paper_files.h"
#include "core/base/ordered_reader.h"

#include <mutex>
#include <unordered_map>

namespace ilvor::paper_summary {

namespace {

using file_stamp::FileStamp;
using file_stamp::stamp_of;

struct Kept {
    FileStamp stamp;
    Opened opened;
};

// Far more papers than a family keeps; the whole store starts again beyond it.
constexpr std::size_t MAX_KEPT = 10'000;

std::mutex kept_lock;
std::unordered_map<QString, Kept>& kept()
{
    static std::unordered_map<QString, Kept> by_path;
    return by_path;
}

Summary read_summary(const storage::PaperRecord& record)
{
    const paper::Paper paper = library::open_paper(record).paper;
    Summary summary{
        .title = paper.title,
        .grade = paper.grade,
        .subject_name = paper.subject_name(),
        .total_marks = paper.total_marks,
        .duration_minutes = paper.duration_minutes,
    };
    for (const paper::Section& section : paper.sections) summary.questions += qsizetype(section.questions.size());
    return summary;
}

}  // namespace

Opened summary_of(const storage::PaperRecord& record)
{
    const QString& path = record.package_path;
    // Taken before reading: a file changed while it is read is read again next time.
    const std::optional<FileStamp> stamp = stamp_of(path);
    // A kept summary serves only while the path still leads into the papers
    // folders: a link may since have been turned elsewhere.
    if (stamp && paper::is_paper_location(path)) {
        const std::lock_guard hold(kept_lock);
        if (const auto found = kept().find(path); found != kept().end() && found->second.stamp == *stamp)
            return found->second.opened;
    }
    Opened opened;
    try {
        opened.summary = read_summary(record);
    } catch (const ValueError& error) {  // an invalid paper, or text that is no JSON document
        opened.problem = error.message();
    } catch (const FileError& error) {
        // Not kept: what keeps a file from being read can pass without changing
        // it. Nor what was kept of it: a file put back in its place is read
        // afresh, even with the size and time it had.
        opened.problem = error.message();
        const std::lock_guard hold(kept_lock);
        kept().erase(path);
        return opened;
    }
    if (stamp) {
        const std::lock_guard hold(kept_lock);
        if (kept().size() >= MAX_KEPT) kept().clear();
        kept().insert_or_assign(path, Kept{*stamp, opened});
    }
    return opened;
}

void summaries_of(const std::vector<storage::PaperRecord>& records,
                  const std::function<void(std::size_t index, const Opened& opened)>& take)
{
    ordered_reader::read_in_order<Opened>(
        records.size(), ordered_reader::files_cap(), "paper file",
        [&](std::size_t i) { return summary_of(records[i]); },
        [&](std::size_t i, ordered_reader::Item<Opened>& item) {
            take(i, item.value ? *item.value : Opened{std::nullopt, item.error});
            return true;
        });
}

}  // namespace ilvor::paper_summary

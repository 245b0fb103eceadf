#pragma once
// What a list of papers shows of each paper file: its title, grade, subject,
// size and time limit. A file is read and checked once per version of it: the
// summary is kept while the file keeps its size and modification time, so a
// list filled again reads only the files that are new or have changed.

#include "core/storage/storage.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace ilvor::paper_summary {

struct Summary {
    QString title;
    int grade = 0;
    QString subject_name;
    qsizetype questions = 0;
    double total_marks = 0;
    std::optional<long long> duration_minutes;

    bool operator==(const Summary&) const = default;
};

// A paper file's summary, or why the file could not be opened.
struct Opened {
    std::optional<Summary> summary;
    QString problem;  // the message of what library::open_paper raised, when there is no summary

    bool operator==(const Opened&) const = default;
};

// Opens the record's paper file as library::open_paper does (an invalid paper,
// text that is no JSON document and a file that cannot be read are told in
// `problem`), unless the file is unchanged since it was last opened here. A
// file that could not be read is tried again each time.
Opened summary_of(const storage::PaperRecord& record);

// The summaries of the records' files (each as summary_of gives it), read on a
// few threads at once and handed to `take` on the calling thread one by one in
// the records' order, each as soon as it is read: the caller can show one while
// the next ones are still being read. An error that summary_of raises (beyond
// those it tells in `problem`) is logged and told as the record's `problem`.
// An error that `take` raises stops the reading and is raised here once every
// reading thread has stopped.
void summaries_of(const std::vector<storage::PaperRecord>& records,
                  const std::function<void(std::size_t index, const Opened& opened)>& take);

}  // namespace ilvor::paper_summary

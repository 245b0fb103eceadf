#pragma once
// The library of papers a family has: opens the database in the data folder,
// installs the sample papers and adds paper files, and opens registered papers
// for the screens and the test maker. Nothing here keeps state between calls.

#include "core/base/json.h"
#include "core/base/places.h"
#include "core/papers/package.h"
#include "core/papers/paper.h"
#include "core/papers/paper_files.h"
#include "core/storage/storage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace ilvor::library {

// Opens (creating or migrating) "ilvor.db" in the data folder. The caller owns it.
storage::Database open_database();

// Registers every sample paper file of folder (origin "sample") and returns one
// problem text per file that could not be loaded, in the order taken.
QStringList install_sample_papers(storage::Database& db, const QString& folder = places::SAMPLE_PAPERS);

// A paper file that cannot be added. Its message is the whole text the parent
// is shown: that the file could not be added and, after a blank line, why.
class PaperFileRefused : public ValueError {
public:
    explicit PaperFileRefused(const QString& reason)
        : ValueError(QStringLiteral("This paper file could not be added.\n\n") + reason), reason_(reason)
    {
    }
    const QString& reason() const noexcept { return reason_; }

private:
    QString reason_;
};

// Runs the long step of an action: where the caller wants it (a window hands it
// to a worker thread behind its busy indicator), returning when it has ended and
// raising again whatever it raised.
using LongWork = std::function<void(const std::function<void()>& work)>;

// Adds the paper package file at path, the one way every door adds a paper:
// installs it into papers_dir() (the long step, run through run_install when
// given) and then registers it for every child with the origin "purchased".
// Returns the added paper. Every reason the file cannot be used (the package,
// the paper in it, a damaged member, a file that cannot be read or written) is
// one PaperFileRefused, and nothing is registered then.
paper::Paper add_paper_file(storage::Database& db, const QString& path, const LongWork& run_install = {});

// The registered paper's document, parsed but not validated, and the folder
// its picture paths resolve against. Reads as read_paper_file; changes nothing.
std::pair<json::Json, QString> paper_data(const storage::PaperRecord& record);

// Loads and validates the registered paper afresh, read as read_paper_file.
paper::LoadedPaper open_paper(const storage::PaperRecord& record);

}  // namespace ilvor::library

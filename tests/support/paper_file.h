#pragma once
// Paper files written or copied by tests, as an installed paper lies in the
// data folder's papers folder: the only place (besides the shipped sample
// papers) from which the program opens a registered paper.

#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"

#include <QString>

namespace ilvor::testing {

// Writes `document` as "paper.json" in `folder` (made with its parents) and
// returns the file's path. Throws when the file cannot be written.
QString write_paper_file(const QString& folder, const json::Json& document);

// Copies the paper file `source` and the pictures beside it (its "assets"
// folder) into papers_dir()/`name` (the source's base name when empty) and
// returns the copy's path. Throws when a file cannot be copied.
QString copy_paper_to_papers_folder(const QString& source, const QString& name = {});

// Copies `source` as copy_paper_to_papers_folder does, registers the copy with
// `origin` and returns the copy as loaded.
paper::LoadedPaper register_paper_copy(storage::Database& db, const QString& source,
                                       const QString& origin = storage::ORIGIN_PURCHASED);

}  // namespace ilvor::testing

#pragma once
// Paper files written by tests, as an installed paper lies in the papers folder.

#include "core/json.h"

#include <QString>

namespace ilvor::testing {

// Writes `document` as "paper.json" in `folder` (made with its parents) and
// returns the file's path. Throws when the file cannot be written.
QString write_paper_file(const QString& folder, const json::Json& document);

}  // namespace ilvor::testing

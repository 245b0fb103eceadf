#pragma once
// Opening a registered paper for a screen. Its file may have gone, moved out
// of the papers folders (a family restored from another computer) or been
// spoilt since the list was filled: the user is told which paper and why, in
// place of the box for an unexpected error.

#include "core/papers/paper.h"
#include "core/storage/storage.h"

#include <QString>

#include <optional>

class QWidget;

namespace ilvor::paper_opening {

// Why the paper `title` cannot be used: "<title> could not be opened<consequence>: <reason>".
QString could_not_open(const QString& title, const QString& reason, const QString& consequence = {});

// The registered paper, loaded and validated; when it cannot be, a warning
// over parent says could_not_open(record.title, why, consequence) and nothing
// is given.
std::optional<paper::LoadedPaper> open_or_tell(QWidget* parent, const storage::PaperRecord& record,
                                               const QString& consequence = {});

}  // namespace ilvor::paper_opening

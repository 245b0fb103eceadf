#pragma once
// The refusal of a backup that was not saved (storage::Database::backup_to):
// a place inside the folder that holds the family's database, records larger
// than a backup may be (backup_bounds.h), or a copy that cannot be written
// there. Its message says why (the folder is gone or may not be written, the
// disk is full, the records are too large to restore) and what to do; nothing
// was written at the chosen place.

#include "core/base/errors.h"

namespace ilvor::storage {

class BackupError : public ValueError {
public:
    using ValueError::ValueError;
};

}  // namespace ilvor::storage

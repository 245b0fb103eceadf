// A file chosen as a backup: its children counted, or refused with the one heading
// and a reason, and nothing written beside it.
#include "support.h"

#include "core/base/errors.h"
#include "core/storage/storage.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ilvor;
    static const QString path = fuzz::work_folder() + QStringLiteral("/family.ilvorbackup");
    fuzz::write_file(path, fuzz::bytes(data, size));
    try {
        if (storage::Database::check_backup(path) < 0) fuzz::finding("a negative number of children");
    } catch (const ValueError& e) {
        if (!e.message().startsWith(QStringLiteral("This is not an Ilvor Prax backup file.\n\n")))
            fuzz::finding("another message");
    }
    if (QDir(fuzz::work_folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 1)
        fuzz::finding("checking a backup left a file beside it");
    return 0;
}

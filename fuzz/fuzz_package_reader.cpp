// A paper package file: tested and read, or refused with the program's own errors.
#include "support.h"

#include "core/base/errors.h"
#include "core/papers/package.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ilvor;
    static const QString path = fuzz::work_folder() + QStringLiteral("/paper.ilvor");
    fuzz::write_file(path, fuzz::bytes(data, size));
    try {
        package::read_package(path);
    } catch (const Error&) {
    }
    // Reading writes nothing.
    if (QDir(fuzz::work_folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 1)
        fuzz::finding("reading a package wrote a file");
    return 0;
}

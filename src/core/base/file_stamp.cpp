/*
 * Reads a file's size and modification time through calls that report errors by code, so a file
 * vanishing between them gives none, not an exception.
 */
#include "core/base/file_stamp.h"

#include <exception>
#include <system_error>

namespace ilvor::file_stamp {

std::optional<FileStamp> stamp_of(const QString& path)
{
    try {
        const std::filesystem::path file(path.toStdU16String());
        std::error_code error;
        // Symbolic links are followed here, so a link to a regular file passes.
        if (!std::filesystem::is_regular_file(file, error) || error) return std::nullopt;
        FileStamp stamp;
        stamp.size = std::filesystem::file_size(file, error);
        if (error) return std::nullopt;
        stamp.modified = std::filesystem::last_write_time(file, error);
        if (error) return std::nullopt;
        return stamp;
    } catch (const std::exception&) {  // a name the file system cannot take
        return std::nullopt;
    }
}

}  // namespace ilvor::file_stamp

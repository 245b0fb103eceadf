#pragma once
// What tells one version of a file from another without reading it: its size
// and modification time. Kept with what was read from a file, it tells whether
// the file must be read again.

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace ilvor::file_stamp {

struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;

    bool operator==(const FileStamp&) const = default;
};

// A regular file's stamp; none when the file is missing, is no regular file
// or cannot be looked at, so that reading it reports why.
std::optional<FileStamp> stamp_of(const QString& path);

}  // namespace ilvor::file_stamp

#pragma once
// The pictures a paper names: where a picture path may point, and the one check
// that turns such a path into a file that may be read.

#include "core/base/outside_file.h"

#include <QString>
#include <optional>

namespace ilvor::assets {

// The bounds of every picture file the program reads (a question's picture,
// a child's photo), checked by the one picture reader (printing/picture_file.h):
//   bytes   at most PICTURE_FILE.max_bytes, a regular file (core/base/outside_file.h):
//           a photo from a camera or phone is a few megabytes
//   pixels  at most PICTURE_PIXELS by the picture's own header, before it is
//           decoded: a 50-megapixel photo, about 200 MB once decoded, which
//           also bounds the time the decoding takes (a second or two)
inline constexpr outside_file::Bound PICTURE_FILE{50ll * 1024 * 1024, "a picture"};
inline constexpr qint64 PICTURE_PIXELS = 50'000'000;

// The form every picture path of a paper has: inside its "assets/" folder,
// never climbing with "..", never absolute.
bool is_asset_path(const QString& rel);

// The canonical path of the file rel names relative to the paper's folder
// base_dir, when that file exists and lies inside base_dir once every symbolic
// link is followed; none otherwise (no path, no folder, missing, a folder, or
// outside). What kind of file it is (a named pipe, a device) is left to the
// check of an outside file that every reader of it goes through.
std::optional<QString> file_inside(const std::optional<QString>& base_dir, const std::optional<QString>& rel);

}  // namespace ilvor::assets

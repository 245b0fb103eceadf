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
//           a phone's photo has a few megabytes, one of 108 megapixels up to 40
//   pixels  at most PICTURE_PIXELS by the picture's own header, before it is
//           decoded: a phone's largest photo (108 megapixels, 12000 x 9000)
//           with room to spare
//   memory  a picture is decoded scaled down to the size it is shown at: a
//           JPEG photo as a phone saves it, or a PNG picture in 8-bit colour
//           that is not interlaced, never holds more than that. A picture the
//           decoder can only decode whole (another PNG, among them grey and
//           palette ones, a BMP, a GIF) may take at most DECODED_BYTES once
//           decoded at the 4 bytes a pixel the decoder works at (33 million
//           pixels); a progressive JPEG, held whole as its scans at 2 bytes a
//           sample, at most DECODED_BYTES so (44 million pixels in colour as
//           most are saved)
//   time    the decoding of a photo of 108 megapixels takes a second or
//           three; a progressive JPEG is refused when its scans would go over
//           more than 16 times DECODED_BYTES
inline constexpr outside_file::Bound PICTURE_FILE{50ll * 1024 * 1024, "a picture"};
inline constexpr qint64 PICTURE_PIXELS = 120'000'000;
inline constexpr qint64 DECODED_BYTES = 128ll * 1024 * 1024;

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

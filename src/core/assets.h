#pragma once
// The pictures a paper names: where a picture path may point, and the one check
// that turns such a path into a file that may be read.

#include <QString>
#include <optional>

namespace ilvor::assets {

// The form every picture path of a paper has: inside its "assets/" folder,
// never climbing with "..", never absolute.
bool is_asset_path(const QString& rel);

// The canonical path of the file rel names relative to the paper's folder
// base_dir, when that file exists and lies inside base_dir once every symbolic
// link is followed; none otherwise (no path, no folder, missing, a folder, or
// outside). Callers read the returned path, so what was checked is what is read.
std::optional<QString> file_inside(const std::optional<QString>& base_dir, const std::optional<QString>& rel);

}  // namespace ilvor::assets

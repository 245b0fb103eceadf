#include "core/papers/assets.h"

#include <QDir>
#include <QFileInfo>

namespace ilvor::assets {

bool is_asset_path(const QString& rel)
{
    return rel.startsWith(QLatin1String("assets/")) && !rel.contains(QLatin1String(".."));
}

std::optional<QString> file_inside(const std::optional<QString>& base_dir, const std::optional<QString>& rel)
{
    if (!rel || rel->isEmpty() || !base_dir || base_dir->isEmpty()) return std::nullopt;
    const QString folder = QFileInfo(*base_dir).canonicalFilePath();
    // Cleaned first, so that "sub/.." needs no folder "sub"; the links of what is
    // left are then followed by the canonical path.
    const QFileInfo file(QDir::cleanPath(QDir(*base_dir).absoluteFilePath(*rel)));
    const QString target = file.canonicalFilePath();
    // Anything but a folder is handed on: the readers check through the open
    // file that it is a regular one, and say why when it is not.
    if (folder.isEmpty() || target.isEmpty() || QFileInfo(target).isDir()) return std::nullopt;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!target.startsWith(prefix)) return std::nullopt;
    return target;
}

}  // namespace ilvor::assets

/*
 * Lists the paths of the .json files directly inside the sample folder, sorted by name; subfolders
 * are not searched.
 */
#include "support/sample_papers.h"

#include "core/base/places.h"

#include <QDir>

namespace ilvor::testing {

QStringList sample_files()
{
    const QDir dir(places::SAMPLE_PAPERS);
    QStringList paths;
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

}  // namespace ilvor::testing

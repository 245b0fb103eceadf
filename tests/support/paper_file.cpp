/*
 * Puts paper files on disk for tests and, when asked, into the database. Registration builds on
 * the copying: the paper is first copied into the papers folder with its pictures, then loaded
 * from there, and the copy's path is what the database receives.
 */
#include "support/paper_file.h"

#include "core/base/places.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace ilvor::testing {

namespace {

void copy_file(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString() + " to " + to.toStdString());
}

}  // namespace

QString write_paper_file(const QString& folder, const json::Json& document)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/paper.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json::dump_pretty(document)) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    return path;
}

QString copy_paper_to_papers_folder(const QString& source, const QString& name)
{
    const QFileInfo paper(source);
    // Only the last suffix is dropped: "a.b.json" gives the folder "a.b".
    const QDir target(places::papers_dir() + u'/' + (name.isEmpty() ? paper.completeBaseName() : name));
    const QString copy = target.filePath(paper.fileName());
    copy_file(source, copy);
    const QDir assets(paper.dir().filePath(QStringLiteral("assets")));
    // Subfolders keep their place below "assets"; without such a folder the loop finds nothing and
    // just the paper is copied.
    for (QDirIterator it(assets.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString picture = it.next();
        copy_file(picture, target.filePath(QStringLiteral("assets/") + assets.relativeFilePath(picture)));
    }
    return copy;
}

paper::LoadedPaper register_paper_copy(storage::Database& db, const QString& source, const QString& origin)
{
    const QString copy = copy_paper_to_papers_folder(source);
    paper::LoadedPaper loaded = paper::load_paper(copy);
    db.register_paper(loaded.paper, copy, origin);
    return loaded;
}

}  // namespace ilvor::testing

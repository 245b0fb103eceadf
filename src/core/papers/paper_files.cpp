/*
 * Guards the reading of kept paper documents and turns them into JSON or a validated paper. Both
 * loaders go through read_paper_file, which tests the location on link-free real paths before
 * json::read_file opens it; parse_document then parses the bytes, and open_paper_file hands the
 * result to paper_from_dict. Pictures resolve against the folder of the path as given, not of a
 * link's target, so is_paper_location tests file and folder alike.
 */
#include "core/papers/paper_files.h"

#include "core/base/errors.h"
#include "core/base/places.h"
#include "core/papers/paper_bounds.h"

#include <QFileInfo>

namespace ilvor::paper {

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity FILE_NAME_CASE = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity FILE_NAME_CASE = Qt::CaseSensitive;
#endif

// Whether the real location of path (links followed) is root's real location
// or lies below it. Nothing that does not exist is inside anything.
bool real_location_inside(const QString& path, const QString& root)
{
    const QString real_root = QFileInfo(root).canonicalFilePath();
    const QString real_path = QFileInfo(path).canonicalFilePath();
    if (real_root.isEmpty() || real_path.isEmpty()) return false;
    if (real_path.compare(real_root, FILE_NAME_CASE) == 0) return true;
    // The closing slash keeps "/data/papers-other" from matching the root "/data/papers"; a root
    // of "/" already ends in one.
    const QString folder = real_root.endsWith(u'/') ? real_root : real_root + u'/';
    return real_path.startsWith(folder, FILE_NAME_CASE);
}

bool inside_paper_folders(const QString& path)
{
    return real_location_inside(path, places::papers_dir()) || real_location_inside(path, places::SAMPLE_PAPERS);
}

}  // namespace

bool is_paper_location(const QString& path)
{
    return !path.isEmpty() && inside_paper_folders(path) && inside_paper_folders(QFileInfo(path).path());
}

QByteArray read_paper_file(const QString& path)
{
    if (!is_paper_location(path)) {
        const QFileInfo info(path);
        // exists() follows links, so a link whose target is gone is recognised by isSymLink()
        // instead.
        const QString why = info.exists() || info.isSymLink()
                                ? QStringLiteral("Not in the papers folder of %1").arg(places::APP_NAME)
                                : QStringLiteral("No such file or directory");
        throw FileError(why + QStringLiteral(": ") + path);
    }
    return json::read_file(path);
}

bool names_foreign_paper_file(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return false;
    return !info.isFile() || info.size() > json::MAX_FILE_BYTES;
}

std::pair<json::Json, QString> paper_file_data(const QString& path)
{
    return {parse_document(read_paper_file(path)), QFileInfo(path).path()};
}

LoadedPaper open_paper_file(const QString& path)
{
    return paper_from_dict(parse_document(read_paper_file(path)), QFileInfo(path).path());
}

}  // namespace ilvor::paper

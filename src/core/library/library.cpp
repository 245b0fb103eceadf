#include "core/library/library.h"

#include "core/base/errors.h"
#include "core/papers/paper_bounds.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ilvor::library {

namespace detail {

QString executable_folder()
{
#ifdef Q_OS_WIN
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    const QString executable = QString::fromWCharArray(buffer, int(length));
#else
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
    return QFileInfo(executable).canonicalPath();
}

QString find_resources(const QString& executable_folder)
{
    const QDir folder(executable_folder);
    const QStringList candidates = {QStringLiteral("resources"), QStringLiteral("../resources"),
                                    QStringLiteral("../share/ilvor-prax/resources")};
    for (const QString& candidate : candidates) {
        const QFileInfo info(folder.filePath(candidate));
        if (info.isDir()) return info.canonicalFilePath();
    }
    // Not installed with its resources: a missing folder holds no sample papers.
    return QDir::cleanPath(folder.absoluteFilePath(candidates.first()));
}

}  // namespace detail

QString data_dir()
{
    const QString chosen = qEnvironmentVariable("ILVOR_DATA_DIR");
    if (!chosen.isEmpty()) return chosen;
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty()) return QDir(local).filePath(APP_NAME);
#ifdef Q_OS_WIN
    return QDir(QDir::homePath()).filePath(QStringLiteral("AppData/Local/") + APP_NAME);
#else
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(APP_NAME);
#endif
}

QString papers_dir() { return QDir(data_dir()).filePath(QStringLiteral("papers")); }

QString database_path() { return QDir(data_dir()).filePath(QStringLiteral("ilvor.db")); }

storage::Database open_database() { return storage::Database(database_path()); }

QStringList install_sample_papers(storage::Database& db, const QString& folder)
{
    // Every entry whose name ends in ".json" in any letter case, ordered as
    // Windows lists them: by the lower-cased name (the raw name breaks ties).
    QStringList names;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (name.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) names << name;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString la = a.toLower(), lb = b.toLower();
        return la != lb ? la < lb : a < b;
    });

    QStringList problems;
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        std::optional<paper::LoadedPaper> loaded;
        try {
            loaded = paper::load_paper(path);
        } catch (const ValueError& e) {  // a PaperError, or text that is not JSON
            problems << name + QStringLiteral(": ") + e.message();
            continue;
        } catch (const FileError& e) {
            problems << name + QStringLiteral(": ") + e.message();
            continue;
        }
        db.register_paper(loaded->paper, path, storage::ORIGIN_SAMPLE);
    }
    return problems;
}

paper::Paper add_paper_file(storage::Database& db, const QString& path, const LongWork& run_install)
{
    std::optional<package::InstalledPaper> installed;
    const QString papers = papers_dir();
    const std::function<void()> install = [&] { installed.emplace(package::install_package(path, papers)); };
    try {
        if (run_install)
            run_install(install);
        else
            install();
    } catch (const ValueError& error) {  // the package or the paper in it, as PackageError and PaperError say
        throw PaperFileRefused(error.message());
    } catch (const FileError& error) {
        throw PaperFileRefused(error.message());
    } catch (const package::ZipError& error) {  // encrypted, an unknown method, a damaged stream
        throw PaperFileRefused(error.message());
    }
    db.register_paper(installed->paper, installed->paper_file, storage::ORIGIN_PURCHASED);
    return std::move(installed->paper);
}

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
    const QString folder = real_root.endsWith(u'/') ? real_root : real_root + u'/';
    return real_path.startsWith(folder, FILE_NAME_CASE);
}

bool inside_paper_folders(const QString& path)
{
    return real_location_inside(path, papers_dir()) || real_location_inside(path, SAMPLE_PAPERS);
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
        const QString why = info.exists() || info.isSymLink()
                                ? QStringLiteral("Not in the papers folder of %1").arg(APP_NAME)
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

std::pair<json::Json, QString> paper_data(const storage::PaperRecord& record)
{
    return {paper::parse_document(read_paper_file(record.package_path)), QFileInfo(record.package_path).path()};
}

paper::LoadedPaper open_paper(const storage::PaperRecord& record)
{
    return paper::paper_from_dict(paper::parse_document(read_paper_file(record.package_path)),
                                  QFileInfo(record.package_path).path());
}

}  // namespace ilvor::library

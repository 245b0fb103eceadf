/*
 * Works out paths as text and makes nothing on disk. executable_folder() asks the system where the
 * running program is, and find_resources() searches relative to that folder; both run while the
 * header's RESOURCES constant is initialised, so neither may need an application object.
 * data_dir() reads the environment afresh at each call and papers_dir() and database_path() build
 * on it, so a variable changed between calls moves both.
 */
#include "core/base/places.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ilvor::places {

namespace detail {

QString executable_folder()
{
#ifdef Q_OS_WIN
    // Room for the longest extended Windows path, 32767 characters, and its closing null.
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
        // A plain file of that name is passed over.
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
    // Looked at on every platform, so when set it also wins over the generic data location below.
    if (!local.isEmpty()) return QDir(local).filePath(APP_NAME);
#ifdef Q_OS_WIN
    return QDir(QDir::homePath()).filePath(QStringLiteral("AppData/Local/") + APP_NAME);
#else
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(APP_NAME);
#endif
}

QString papers_dir() { return QDir(data_dir()).filePath(QStringLiteral("papers")); }

QString database_path() { return QDir(data_dir()).filePath(QStringLiteral("ilvor.db")); }

}  // namespace ilvor::places

/*
 * Holds one folder for the whole process, empty until a file is saved: remember and forget change
 * it, folder falls back when it is empty, and offered builds on folder.
 */
#include "ui/base/save_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ilvor::save_folder {

namespace {

QString& last_folder()
{
    static QString folder;
    return folder;
}

}  // namespace

QString folder()
{
    if (!last_folder().isEmpty()) return last_folder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents path may be named without existing on disk.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString offered(const QString& suggested)
{
    return QFileInfo(suggested).isAbsolute() ? suggested : QDir(folder()).filePath(suggested);
}

void remember(const QString& chosen)
{
    if (!chosen.isEmpty()) last_folder() = QFileInfo(chosen).absolutePath();
}

void forget()
{
    last_folder().clear();
}

}  // namespace ilvor::save_folder

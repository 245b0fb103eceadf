// Writes the fuzz targets' seed corpora into the folder given as the argument:
// paper/ (the sample papers, the one-of-every-type paper and the papers of
// fuzz/inputs/, which once crashed a target), package/ (packages
// built from them), backup/ (a backup of a small family) and answer/ (typed answers).
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/papers/package.h"
#include "core/storage/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace ilvor;

namespace {

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw FileError(QStringLiteral("Cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    try {
        for (const char* corpus : {"paper", "package", "backup", "answer"})
            if (!root.mkpath(QString::fromLatin1(corpus))) throw FileError(QStringLiteral("Cannot create the corpora"));

        QStringList papers;
        for (const QFileInfo& file : QDir(QStringLiteral(ILVOR_PAPERS_DIR)).entryInfoList({"*.json"}, QDir::Files))
            papers << file.filePath();
        papers << QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json");
        for (const QFileInfo& file : QDir(QStringLiteral(ILVOR_FUZZ_INPUTS_DIR)).entryInfoList({"*.json"}, QDir::Files))
            papers << file.filePath();
        for (const QString& path : papers) {
            const QString name = QFileInfo(path).completeBaseName();
            QFile::remove(root.filePath(QStringLiteral("paper/") + name + QStringLiteral(".json")));
            if (!QFile::copy(path, root.filePath(QStringLiteral("paper/") + name + QStringLiteral(".json"))))
                throw FileError(QStringLiteral("Cannot copy ") + path);
            package::write_package(json::parse_file(path), QFileInfo(path).path(),
                                   root.filePath(QStringLiteral("package/") + name + package::EXTENSION));
        }

        const QString backup = root.filePath(QStringLiteral("backup/family.ilvorbackup"));
        QFile::remove(backup);
        {
            // A backup is never saved beside the database it copies: the family
            // lives in a folder of its own, gone when the seeds are written.
            const QTemporaryDir folder;
            if (!folder.isValid()) throw FileError(QStringLiteral("Cannot create a temporary folder"));
            storage::Database family(folder.filePath(QStringLiteral("family.db")));
            family.add_student(QStringLiteral("Asha"), 2);
            family.add_student(QStringLiteral("Bo"), 4);
            family.backup_to(backup);
        }

        int number = 0;
        for (const char* answer : {"12", " Twelve! ", "1,200", "-.5e1", "1_000", "3:30", "12 o'clock", "kitten",
                                   "Red\nblue", "\xEF\xBB\xBF" "cat", "\xEF\xBC\x91\xEF\xBC\x92", "1e309", "nan"})
            write_file(root.filePath(QStringLiteral("answer/%1.txt").arg(++number)), QByteArray(answer));
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

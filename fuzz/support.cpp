/*
 * Wraps fuzzer input, supplies one temporary folder per process, and ends a run by aborting, which
 * also happens when the set-up itself fails.
 */
#include "support.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace ilvor::fuzz {

QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    // The array borrows data, so it must not outlive the input buffer.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString work_folder()
{
    static QTemporaryDir folder;
    if (!folder.isValid()) finding("no temporary folder");
    return folder.path();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        finding("cannot write the input file");
}

void finding(const char* what)
{
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

}  // namespace ilvor::fuzz

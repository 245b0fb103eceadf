#pragma once
// Shared pieces of the fuzz targets.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace ilvor::fuzz {

// The input as bytes, without copying.
QByteArray bytes(const std::uint8_t* data, std::size_t size);

// A private folder for this process, removed at exit.
QString work_folder();

// Writes bytes to path, replacing it; aborts when that fails (the fuzzer's own fault).
void write_file(const QString& path, const QByteArray& bytes);

// Stops the run as a finding: a broken promise of the code under test.
[[noreturn]] void finding(const char* what);

}  // namespace ilvor::fuzz

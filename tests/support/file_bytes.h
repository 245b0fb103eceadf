#pragma once
// A file's bytes read whole or written whole, for tests that look at what was
// written or lay a file in the way.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <gtest/gtest.h>

namespace ilvor::testing {

// The file's bytes; empty when it cannot be opened.
inline QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file made, or emptied, with these bytes; a failure fails the test.
inline void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace ilvor::testing

#pragma once
// Reading a zip archive for the package reader: the central directory (with
// Zip64 and the zip format's own name encodings), the local header checks and
// each member's data, decompressed and tested against its declared size and
// CRC-32. Knows nothing of what a package may hold.

#include "core/base/errors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

struct zip;

namespace ilvor::zip_reader {

// The file is no readable zip archive: it cannot be opened, or it has no end
// record that leads to a readable central directory.
class NotAZipError : public Error {
public:
    using Error::Error;
};

// Member data the reader cannot read: an unknown compression method,
// encryption, or a compressed stream that cannot be decompressed.
class ZipError : public Error {
public:
    using Error::Error;
};

// Member data that fails the archive's own tests: a CRC-32 or size that does not
// match the central directory, or a local header that disagrees with it.
class ZipIntegrityError : public ZipError {
public:
    using ZipError::ZipError;
};

// One entry of the central directory.
struct Member {
    quint64 index = 0;
    QByteArray raw_name;
    QString name;  // decoded as the zip format says, cut at NUL, "\" turned into "/"
    bool directory = false;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 compressed_size = 0;
    quint64 size = 0;  // the declared uncompressed size
    quint64 local_offset = 0;
};

using Sink = std::function<void(const char*, qsizetype)>;

// An archive open for reading. The entries are read once, when it opens.
class Archive {
public:
    // The archive whose whole file is `bytes` (read through the check of an
    // outside file). A NotAZipError when it is no readable zip archive.
    explicit Archive(QByteArray bytes);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Every entry, in archive order.
    const std::vector<Member>& members() const { return members_; }
    // Streams the member's decompressed data to sink, checking the local
    // header, the declared size and the CRC-32 as it goes; nothing beyond the
    // declared size ever reaches sink. An empty sink only tests the data.
    void read(const Member& m, const Sink& sink);

private:
    void _check_local_header(const Member& m);
    void _read_with_libzip(const Member& m, const Sink& take);
    void _read_lzma(const Member& m, const Sink& take);

    QByteArray file_;
    ::zip* zip_ = nullptr;
    std::vector<Member> members_;
};

}  // namespace ilvor::zip_reader

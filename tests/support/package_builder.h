#pragma once
// A small zip writer for tests: builds paper package files byte by byte, so a
// test can make archives that ordinary zip tools refuse to write (duplicate
// names, raw name bytes, wrong CRCs, false sizes, broken local headers).

#include "core/base/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ilvor::testing {

enum class ZipMethod : quint16 { Stored = 0, Deflate = 8, Bzip2 = 12, Lzma = 14 };

struct ZipMember {
    QByteArray name;                     // raw name bytes, as stored
    QByteArray data;                     // uncompressed content
    ZipMethod method = ZipMethod::Stored;
    bool utf8_flag = false;              // general-purpose flag bit 11
    std::optional<quint32> crc;          // a CRC-32 other than the data's
    std::optional<quint64> declared_size;  // an uncompressed size other than the data's
    std::optional<QByteArray> compressed;  // raw member data in place of the compressed content
    std::optional<QByteArray> local_name;  // a local-header name other than the central one
    std::optional<quint16> raw_method;     // a method number written as is (data stored)
    bool encrypted = false;              // sets flag bit 0 (data is not really encrypted)
    bool lzma_end_marker = true;         // an LZMA stream that ends with an end marker (flag bit 1)
};

class PackageBuilder {
public:
    // A member with the given name and content; names are taken as UTF-8 bytes.
    PackageBuilder& add(const QString& name, const QByteArray& data,
                        ZipMethod method = ZipMethod::Deflate);
    // "paper.json" holding the document, two-space indented.
    PackageBuilder& add_paper(const json::Json& document, ZipMethod method = ZipMethod::Deflate);
    PackageBuilder& add_directory(const QString& name);
    PackageBuilder& add_member(ZipMember member);
    // Writes the end records in Zip64 form.
    PackageBuilder& zip64_end(bool on = true);
    // The archive comment after the end record (at most 65,535 bytes).
    PackageBuilder& comment(const QByteArray& text);

    QByteArray bytes() const;
    // Writes the archive to path (parents created) and returns the path.
    QString write(const QString& path) const;

private:
    std::vector<ZipMember> members_;
    bool zip64_end_ = false;
    QByteArray comment_;
};

// Compressors for member data, raw as zip stores it.
QByteArray deflate_raw(const QByteArray& data);
QByteArray bzip2_data(const QByteArray& data);
// With the zip LZMA header; without an end marker the declared size ends the stream.
QByteArray lzma_zip_data(const QByteArray& data, bool end_marker = true);

// A valid paper document with one true/false question per picture path given
// (the question carries the picture as its own "image"), or one plain
// question when none is given.
json::Json sample_paper(const QString& paper_id, const json::Json& version = json::Json(),
                        const QStringList& images = {});

}  // namespace ilvor::testing

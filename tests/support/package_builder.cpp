/*
 * Builds a zip archive in memory, number by number, from a list of members. For each member,
 * bytes() writes the local header and data to one buffer and the matching central directory entry
 * to a second, which it then appends before the end records. The compressors further down supply
 * the raw streams, and the overrides set in a member go into the headers as given, even where they
 * contradict the data. Nothing reaches the disk until write() is called.
 */
#include "support/package_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <lzma.h>
#include <zip.h>
#include <zlib.h>

#include <stdexcept>

namespace ilvor::testing {

namespace {

// Low byte first, as zip wants its numbers; bits above the 16th are dropped. 0x1234 goes out as 34
// 12.
void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void put64(QByteArray& out, quint64 v)
{
    put32(out, quint32(v & 0xffffffffu));
    put32(out, quint32(v >> 32));
}

quint32 crc_of(const QByteArray& data)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

// The order gives the precedence: ready-made bytes win over everything, and a raw method number
// leaves the data unpacked whatever `method` says.
QByteArray compress(const ZipMember& m)
{
    if (m.compressed) return *m.compressed;
    if (m.raw_method) return m.data;
    switch (m.method) {
    case ZipMethod::Stored: return m.data;
    case ZipMethod::Deflate: return deflate_raw(m.data);
    case ZipMethod::Bzip2: return bzip2_data(m.data);
    case ZipMethod::Lzma: return lzma_zip_data(m.data, m.lzma_end_marker);
    }
    return m.data;
}

// Hours start at bit 11 and minutes at bit 5; the fixed time and date keep the archive bytes
// independent of the clock.
constexpr quint16 DOS_TIME = (12 << 11) | (30 << 5);        // 12:30:00
// Years count from 1980, so 44, 5 and 17 pack into 0x58b1.
constexpr quint16 DOS_DATE = ((2024 - 1980) << 9) | (5 << 5) | 17;  // 2024-05-17

}  // namespace

PackageBuilder& PackageBuilder::add(const QString& name, const QByteArray& data, ZipMethod method)
{
    ZipMember m;
    m.name = name.toUtf8();
    m.data = data;
    m.method = method;
    // Pure ASCII reads the same with or without the UTF-8 flag, so only a byte from 0x80 up sets
    // it: "é" is c3 a9. The cast matters where char is signed, as such bytes would compare as
    // negative.
    for (char c : m.name)
        if (uchar(c) >= 0x80) m.utf8_flag = true;
    return add_member(std::move(m));
}

PackageBuilder& PackageBuilder::add_paper(const json::Json& document, ZipMethod method)
{
    return add(QStringLiteral("paper.json"), json::dump_pretty(document), method);
}

PackageBuilder& PackageBuilder::add_directory(const QString& name)
{
    // The name goes in unchanged, so the caller supplies the trailing slash that marks a folder in
    // zip.
    return add(name, QByteArray(), ZipMethod::Stored);
}

PackageBuilder& PackageBuilder::add_member(ZipMember member)
{
    members_.push_back(std::move(member));
    return *this;
}

PackageBuilder& PackageBuilder::zip64_end(bool on)
{
    zip64_end_ = on;
    return *this;
}

PackageBuilder& PackageBuilder::comment(const QByteArray& text)
{
    comment_ = text;
    return *this;
}

QByteArray PackageBuilder::bytes() const
{
    QByteArray out;
    QByteArray central;
    for (const ZipMember& m : members_) {
        const QByteArray stored = compress(m);
        const quint16 method = m.raw_method ? *m.raw_method : quint16(m.method);
        quint16 flags = 0;
        if (m.utf8_flag) flags |= 0x0800;
        if (m.encrypted) flags |= 0x0001;
        // Tests the method number as written, so a raw_method of 14 counts as LZMA too; ready-made
        // bytes never set this bit.
        if (method == quint16(ZipMethod::Lzma) && !m.compressed && m.lzma_end_marker) flags |= 0x0002;  // end marker present
        // CRC and size describe the uncompressed `data`, even when `compressed` replaces the
        // stored bytes.
        const quint32 crc = m.crc ? *m.crc : crc_of(m.data);
        const quint64 size = m.declared_size ? *m.declared_size : quint64(m.data.size());
        // Ten times the zip version a reader needs: 63 stands for 6.3, which brought LZMA.
        const quint16 needed = method == quint16(ZipMethod::Lzma) ? 63 : 20;
        // Taken before the local header is written, since the central entry must point at that
        // header's first byte. It holds 32 bits, so members must start below 4 GiB.
        const quint32 offset = quint32(out.size());

        const QByteArray local_name = m.local_name ? *m.local_name : m.name;
        put32(out, 0x04034b50);
        put16(out, needed);
        put16(out, flags);
        put16(out, method);
        put16(out, DOS_TIME);
        put16(out, DOS_DATE);
        put32(out, crc);
        // The stored size is the true one even when declared_size is false, so the member's end
        // can still be found.
        put32(out, quint32(stored.size()));
        put32(out, quint32(size));
        put16(out, quint32(local_name.size()));
        put16(out, 0);
        out.append(local_name);
        out.append(stored);

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, needed);
        put16(central, flags);
        put16(central, method);
        put16(central, DOS_TIME);
        put16(central, DOS_DATE);
        put32(central, crc);
        put32(central, quint32(stored.size()));
        put32(central, quint32(size));
        put16(central, quint32(m.name.size()));
        // Extra-field length, comment length, starting disk and internal attributes, then the
        // external attributes in 32 bits.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.append(m.name);
    }
    // Must be read before the directory is appended, or it would point past it.
    const quint64 central_offset = quint64(out.size());
    out.append(central);
    const quint64 count = members_.size();
    if (zip64_end_) {
        const quint64 record_offset = quint64(out.size());
        put32(out, 0x06064b50);
        // The record's length after this field: 2+2+4+4 bytes of versions and disks and four
        // 8-byte numbers make 44.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, quint64(central.size()));
        put64(out, central_offset);
        // The locator, which follows the record and tells a reader where it starts.
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record_offset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // In Zip64 form these fields are filled with ones, which sends readers to the record above for
    // the real values. Otherwise the count must fit 16 bits: 65,536 members would be written as 0.
    put16(out, zip64_end_ ? 0xffff : quint32(count));
    put16(out, zip64_end_ ? 0xffff : quint32(count));
    put32(out, zip64_end_ ? 0xffffffffu : quint32(central.size()));
    put32(out, zip64_end_ ? 0xffffffffu : quint32(central_offset));
    put16(out, quint32(comment_.size()));
    out.append(comment_);
    return out;
}

QString PackageBuilder::write(const QString& path) const
{
    // The result is not checked here: a folder that could not be made shows as a failed open
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes()) < 0)
        throw std::runtime_error("cannot write test package");
    return path;
}

QByteArray deflate_raw(const QByteArray& data)
{
    z_stream s{};
    // Negative window bits give a bare deflate stream, without the zlib header and checksum that
    // zip does not use.
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH is enough.
    QByteArray out(int(deflateBound(&s, uLong(data.size()))), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    const int rc = deflate(&s, Z_FINISH);
    // Ends the stream before the result is checked, so the throw leaks no state; total_out stays
    // readable.
    deflateEnd(&s);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(int(s.total_out));
    return out;
}

// libzip writes bzip2 members; the raw stream is read back out of a small
// archive made in memory.
QByteArray bzip2_data(const QByteArray& data)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close releases the writer's reference to the buffer; this extra one keeps the archive
    // alive for the reader, whose zip_discard releases it.
    zip_source_keep(buffer);
    zip_t* writer = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // libzip neither copies nor frees the content here, so `data` must last until zip_close reads
    // it.
    zip_source_t* content = zip_source_buffer(writer, data.constData(), zip_uint64_t(data.size()), 0);
    const zip_int64_t index = zip_file_add(writer, "x", content, 0);
    zip_set_file_compression(writer, zip_uint64_t(index), ZIP_CM_BZIP2, 0);
    if (zip_close(writer) != 0) throw std::runtime_error("bzip2 archive");

    zip_t* reader = zip_open_from_source(buffer, ZIP_RDONLY, &error);
    // ZIP_FL_COMPRESSED returns the member's bytes as stored instead of unpacking them.
    zip_file_t* file = zip_fopen_index(reader, 0, ZIP_FL_COMPRESSED);
    QByteArray out;
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip_fread(file, chunk, sizeof chunk)) > 0) out.append(chunk, int(n));
    zip_fclose(file);
    zip_discard(reader);
    return out;
}

QByteArray lzma_zip_data(const QByteArray& data, bool end_marker)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
    // The extended LZMA1 filter lets the end marker be switched on or off.
    options.ext_flags = end_marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t props[5];
    if (lzma_properties_encode(&filters[0], props) != LZMA_OK)
        throw std::runtime_error("lzma properties");

    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, filters) != LZMA_OK) throw std::runtime_error("lzma encoder");
    // Room for one call to finish: 1,000 bytes get 5,596. If it were too little, the encoder would
    // not reach the stream's end and the check below would throw.
    QByteArray body(int(data.size() + data.size() / 2 + 4096), Qt::Uninitialized);
    s.next_in = reinterpret_cast<const uint8_t*>(data.constData());
    s.avail_in = size_t(data.size());
    s.next_out = reinterpret_cast<uint8_t*>(body.data());
    s.avail_out = size_t(body.size());
    const lzma_ret rc = lzma_code(&s, LZMA_FINISH);
    lzma_end(&s);
    if (rc != LZMA_STREAM_END) throw std::runtime_error("lzma encode");
    body.resize(int(s.total_out));

    QByteArray out;
    // The zip LZMA header: version 9.20, the length of the properties, then the 5 property bytes a
    // decoder needs before the stream.
    out.append(char(9));
    out.append(char(20));
    put16(out, 5);
    out.append(reinterpret_cast<const char*>(props), 5);
    out.append(body);
    return out;
}

json::Json sample_paper(const QString& paper_id, const json::Json& version, const QStringList& images)
{
    json::Json questions = json::Json::array();
    const int count = images.isEmpty() ? 1 : int(images.size());
    for (int i = 0; i < count; ++i) {
        json::Json q = {{"id", "q" + std::to_string(i + 1)},
                        {"type", "true_false"},
                        {"marks", 1},
                        {"prompt", "Is the sky blue?"},
                        {"answer", {{"value", true}}}};
        if (!images.isEmpty()) q["image"] = images[i].toStdString();
        questions.push_back(q);
    }
    // Each question carries 1 mark, so the question count is also total_marks; change the two
    // together. Two images give q1, q2 and a total of 2.
    json::Json doc = {{"schema_version", 1},
                      {"paper_id", paper_id.toStdString()},
                      {"title", "Sky questions"},
                      {"grade", 2},
                      {"subject", "evs"},
                      {"total_marks", count},
                      {"sections", {{{"title", "Part A"}, {"questions", questions}}}}};
    // A null version leaves the key out altogether.
    if (!version.is_null()) doc["version"] = version;
    return doc;
}

}  // namespace ilvor::testing

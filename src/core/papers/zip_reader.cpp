#include "core/papers/zip_reader.h"

#include <utility>
#include <QStringDecoder>

#include <lzma.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace ilvor::zip_reader {

namespace {

constexpr qint64 CHUNK = 64 * 1024;

// ---------------------------------------------------------------------------
// The central directory, read from the file itself. libzip opens the archive
// and decompresses member data, but it neither gives the raw name bytes (it
// turns NUL into blanks and prefers a Unicode extra field over the name) nor
// the local header offsets, and the package rules need both.

// Code page 437, bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr char16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr quint32 LOCAL_HEADER = 0x04034b50;
constexpr quint32 CENTRAL_HEADER = 0x02014b50;
constexpr quint32 END_RECORD = 0x06054b50;
constexpr quint32 ZIP64_END_RECORD = 0x06064b50;
constexpr quint32 ZIP64_LOCATOR = 0x07064b50;
constexpr quint16 FLAG_ENCRYPTED = 0x0001;
constexpr quint16 FLAG_UTF8 = 0x0800;

quint16 le16(const char* p) { return quint16(uchar(p[0]) | uchar(p[1]) << 8); }
quint32 le32(const char* p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }
quint64 le64(const char* p) { return quint64(le32(p)) | quint64(le32(p + 4)) << 32; }

QByteArray read_at(const QByteArray& file, quint64 offset, quint64 length)
{
    if (offset > quint64(file.size()) || length > quint64(file.size()) - offset) return {};
    return file.mid(qsizetype(offset), qsizetype(length));
}

// The name as the zip format prescribes: UTF-8 when flag bit 11 is set, code
// page 437 otherwise.
std::optional<QString> decode_name(QByteArray raw, bool utf8)
{
    const qsizetype nul = raw.indexOf('\0');
    if (nul >= 0) raw.truncate(nul);
    QString name;
    if (utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        name = decoder.decode(raw);
        if (decoder.hasError()) return std::nullopt;
    } else {
        name.reserve(raw.size());
        for (char c : raw) {
            const uchar b = uchar(c);
            name += b < 0x80 ? QChar(b) : QChar(CP437_HIGH[b - 0x80]);
        }
    }
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

// Applies the Zip64 extra field to the entry's values that were too large for
// their 32-bit fields. False when the field is missing or short.
bool apply_zip64_extra(const QByteArray& extra, Member& m, bool need_size, bool need_compressed,
                       bool need_offset)
{
    qsizetype p = 0;
    while (p + 4 <= extra.size()) {
        const quint16 id = le16(extra.constData() + p);
        const quint16 length = le16(extra.constData() + p + 2);
        if (p + 4 + length > extra.size()) return false;
        if (id == 0x0001) {
            const char* field = extra.constData() + p + 4;
            qsizetype used = 0;
            for (auto [needed, value] : {std::pair{need_size, &m.size},
                                         std::pair{need_compressed, &m.compressed_size},
                                         std::pair{need_offset, &m.local_offset}}) {
                if (!needed) continue;
                if (used + 8 > length) return false;
                *value = le64(field + used);
                used += 8;
            }
            return true;
        }
        p += 4 + length;
    }
    return !(need_size || need_compressed || need_offset);
}

// The entries of the central directory count entries long, size bytes at offset.
std::optional<std::vector<Member>> directory_entries(const QByteArray& file, quint64 count, quint64 offset, quint64 size)
{
    // Every entry takes at least 46 bytes, so a count the directory cannot hold
    // is refused before anything is reserved for it.
    if (count > size / 46) return std::nullopt;
    const QByteArray directory = read_at(file, offset, size);
    if (quint64(directory.size()) != size) return std::nullopt;

    std::vector<Member> members;
    members.reserve(count);
    qsizetype p = 0;
    for (quint64 i = 0; i < count; ++i) {
        if (p + 46 > directory.size()) return std::nullopt;
        const char* h = directory.constData() + p;
        if (le32(h) != CENTRAL_HEADER) return std::nullopt;
        const qsizetype name_length = le16(h + 28);
        const qsizetype extra_length = le16(h + 30);
        const qsizetype comment_length = le16(h + 32);
        if (p + 46 + name_length + extra_length + comment_length > directory.size()) return std::nullopt;
        Member m;
        m.index = i;
        m.flags = le16(h + 8);
        m.method = le16(h + 10);
        m.crc = le32(h + 16);
        m.compressed_size = le32(h + 20);
        m.size = le32(h + 24);
        m.local_offset = le32(h + 42);
        m.raw_name = directory.mid(p + 46, name_length);
        const QByteArray extra = directory.mid(p + 46 + name_length, extra_length);
        if (!apply_zip64_extra(extra, m, m.size == 0xffffffff, m.compressed_size == 0xffffffff,
                               m.local_offset == 0xffffffff))
            return std::nullopt;
        const auto name = decode_name(m.raw_name, m.flags & FLAG_UTF8);
        if (!name) return std::nullopt;
        m.name = *name;
        m.directory = m.name.endsWith(QLatin1Char('/'));
        members.push_back(std::move(m));
        p += 46 + name_length + extra_length + comment_length;
    }
    return members;
}

// Where the central directory lies, as an end record gives it.
struct DirectorySpan {
    quint64 count = 0;
    quint64 offset = 0;
    quint64 size = 0;
};

// The directory that the end record at record_offset describes, from the
// record and the Zip64 records before it alone; none when the record cannot be
// the archive's own (its comment runs past the end of the file, or the
// directory would not lie before it).
std::optional<DirectorySpan> directory_span(const QByteArray& file, const char* record, quint64 record_offset)
{
    const quint64 file_size = quint64(file.size());
    if (record_offset + 22 + le16(record + 20) > file_size) return std::nullopt;
    DirectorySpan span{le16(record + 10), le32(record + 16), le32(record + 12)};
    quint64 directory_end = record_offset;
    // A field at its largest value hands over to the Zip64 record when a Zip64
    // locator stands before the end record; without one, it is the value itself
    // (an archive of exactly 65,535 entries needs no Zip64 record).
    const bool maybe_zip64 = span.count == 0xffff || span.size == 0xffffffff || span.offset == 0xffffffff;
    if (maybe_zip64 && record_offset >= 20) {
        const QByteArray locator = read_at(file, record_offset - 20, 20);
        if (locator.size() == 20 && le32(locator.constData()) == ZIP64_LOCATOR) {
            const quint64 zip64_offset = le64(locator.constData() + 8);
            if (zip64_offset > record_offset - 20 || record_offset - 20 - zip64_offset < 56) return std::nullopt;
            const QByteArray zip64 = read_at(file, zip64_offset, 56);
            if (zip64.size() != 56 || le32(zip64.constData()) != ZIP64_END_RECORD) return std::nullopt;
            span = {le64(zip64.constData() + 32), le64(zip64.constData() + 48), le64(zip64.constData() + 40)};
            directory_end = zip64_offset;
        }
    }
    if (span.offset > directory_end || span.size > directory_end - span.offset) return std::nullopt;
    return span;
}

// The end record is the last signature in the file's tail that can be the
// archive's own; only that record's directory is read. Trying each earlier
// signature in turn would let a comment full of false end records make the
// search take time in proportion to their number times the file's size.
std::optional<std::vector<Member>> read_central_directory(const QByteArray& file)
{
    const quint64 file_size = quint64(file.size());
    const quint64 tail_size = std::min<quint64>(file_size, 22 + 0xffff);
    const quint64 tail_offset = file_size - tail_size;
    const QByteArray tail = read_at(file, tail_offset, tail_size);
    if (quint64(tail.size()) != tail_size) return std::nullopt;
    for (qsizetype p = tail.size() - 22; p >= 0; --p) {
        if (le32(tail.constData() + p) != END_RECORD) continue;
        if (const auto span = directory_span(file, tail.constData() + p, tail_offset + quint64(p)))
            return directory_entries(file, span->count, span->offset, span->size);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Member data.

[[noreturn]] void throw_zip_error(zip_error_t* error, const QString& name)
{
    const QString text = QStringLiteral("%1: %2").arg(name, QString::fromUtf8(zip_error_strerror(error)));
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_CRC:
    case ZIP_ER_INCONS: throw ZipIntegrityError(text);
    default: break;
    }
    if (zip_error_system_type(error) == ZIP_ET_SYS) throw FileError(text);
    throw ZipError(text);
}

}  // namespace

Archive::Archive(QByteArray bytes) : file_(std::move(bytes))
{
    const NotAZipError not_a_zip(QStringLiteral("not a readable zip archive"));
    auto members = read_central_directory(file_);
    if (!members) throw not_a_zip;
    // libzip reads the same bytes: nothing is opened again by name.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(file_.constData(), zip_uint64_t(file_.size()), 0, &error);
    if (source) {
        zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!zip_) zip_source_free(source);
    }
    zip_error_fini(&error);
    // Both readers must see the same entries in the same order.
    bool same = zip_ && zip_get_num_entries(zip_, 0) == zip_int64_t(members->size());
    for (std::size_t i = 0; same && i < members->size(); ++i) {
        const Member& m = (*members)[i];
        zip_stat_t st;
        zip_stat_init(&st);
        same = zip_stat_index(zip_, m.index, 0, &st) == 0 && st.size == m.size &&
               st.comp_size == m.compressed_size && st.crc == m.crc;
    }
    if (!same) {
        if (zip_) zip_discard(zip_);
        throw not_a_zip;
    }
    members_ = std::move(*members);
}

Archive::~Archive()
{
    if (zip_) zip_discard(zip_);
}

void Archive::_check_local_header(const Member& m)
{
    const QByteArray header = read_at(file_, m.local_offset, 30);
    const bool agrees = header.size() == 30 && le32(header.constData()) == LOCAL_HEADER &&
                        le16(header.constData() + 8) == m.method &&
                        read_at(file_, m.local_offset + 30, le16(header.constData() + 26)) == m.raw_name;
    if (!agrees)
        throw ZipIntegrityError(
            QStringLiteral("%1: the local header does not match the central directory").arg(m.name));
}

void Archive::read(const Member& m, const Sink& sink)
{
    if (m.flags & FLAG_ENCRYPTED) throw ZipError(QStringLiteral("%1: the file is encrypted").arg(m.name));
    if (m.method != ZIP_CM_STORE && m.method != ZIP_CM_DEFLATE && m.method != ZIP_CM_BZIP2 &&
        m.method != ZIP_CM_LZMA)
        throw ZipError(QStringLiteral("%1: unsupported compression method %2").arg(m.name).arg(m.method));
    _check_local_header(m);

    quint64 total = 0;
    uLong crc = ::crc32(0, nullptr, 0);
    // Never write more than the declared size, whatever the stream holds.
    const Sink take = [&](const char* data, qsizetype n) {
        if (n <= 0) return;
        if (quint64(n) > m.size - total)
            throw ZipIntegrityError(QStringLiteral("%1: the data is larger than its declared size").arg(m.name));
        total += quint64(n);
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(n));
        if (sink) sink(data, n);
    };
    if (m.method == ZIP_CM_LZMA)
        _read_lzma(m, take);
    else
        _read_with_libzip(m, take);
    if (total != m.size)
        throw ZipIntegrityError(QStringLiteral("%1: the data is smaller than its declared size").arg(m.name));
    if (crc != m.crc) throw ZipIntegrityError(QStringLiteral("%1: CRC-32 mismatch").arg(m.name));
}

namespace {

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

}  // namespace

void Archive::_read_with_libzip(const Member& m, const Sink& take)
{
    ZipFile file(zip_fopen_index(zip_, m.index, 0));
    if (!file) throw_zip_error(zip_get_error(zip_), m.name);
    std::vector<char> buffer(CHUNK);
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), CHUNK);
        if (n < 0) throw_zip_error(zip_file_get_error(file.get()), m.name);
        if (n == 0) break;
        take(buffer.data(), qsizetype(n));
    }
}

// LZMA members (method 14): libzip hands over the raw member data, which is a
// 4-byte header (encoder version, size of the properties), the LZMA properties
// and a raw LZMA1 stream that may or may not end with an end marker.
void Archive::_read_lzma(const Member& m, const Sink& take)
{
    ZipFile file(zip_fopen_index(zip_, m.index, ZIP_FL_COMPRESSED));
    if (!file) throw_zip_error(zip_get_error(zip_), m.name);
    const ZipError damaged(QStringLiteral("%1: the LZMA data cannot be decompressed").arg(m.name));
    auto read_exact = [&](char* out, qsizetype length) {
        qsizetype done = 0;
        while (done < length) {
            const zip_int64_t n = zip_fread(file.get(), out + done, zip_uint64_t(length - done));
            if (n < 0) throw_zip_error(zip_file_get_error(file.get()), m.name);
            if (n == 0) throw damaged;
            done += qsizetype(n);
        }
    };
    char header[4];
    read_exact(header, 4);
    QByteArray properties(le16(header + 2), Qt::Uninitialized);
    read_exact(properties.data(), properties.size());

    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const uint8_t*>(properties.constData()),
                               size_t(properties.size())) != LZMA_OK)
        throw damaged;
    std::unique_ptr<lzma_options_lzma, decltype(&free)> options(
        static_cast<lzma_options_lzma*>(filters[0].options), &free);
    // The declared size ends the stream; an end marker after it is allowed.
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(*options, m.size);
    // The decoder reserves the whole dictionary the properties ask for (up to
    // 4 GiB); a member never refers back further than its own declared size.
    options->dict_size = uint32_t(std::min<quint64>(options->dict_size, std::max<quint64>(m.size, LZMA_DICT_SIZE_MIN)));

    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) throw damaged;
    std::unique_ptr<lzma_stream, decltype(&lzma_end)> guard(&stream, &lzma_end);

    std::vector<char> in(CHUNK), out(CHUNK);
    lzma_action action = LZMA_RUN;
    for (;;) {
        if (stream.avail_in == 0 && action == LZMA_RUN) {
            const zip_int64_t n = zip_fread(file.get(), in.data(), CHUNK);
            if (n < 0) throw_zip_error(zip_file_get_error(file.get()), m.name);
            if (n == 0) action = LZMA_FINISH;
            stream.next_in = reinterpret_cast<const uint8_t*>(in.data());
            stream.avail_in = size_t(n);
        }
        stream.next_out = reinterpret_cast<uint8_t*>(out.data());
        stream.avail_out = out.size();
        const lzma_ret rc = lzma_code(&stream, action);
        take(out.data(), qsizetype(out.size() - stream.avail_out));
        if (rc == LZMA_STREAM_END) break;
        // The decoder stops at the declared size; data that goes on past it
        // is a stream larger than declared.
        if (rc == LZMA_DATA_ERROR && stream.total_out == m.size)
            throw ZipIntegrityError(QStringLiteral("%1: the data is larger than its declared size").arg(m.name));
        if (rc != LZMA_OK) throw damaged;
    }
}


}  // namespace ilvor::zip_reader

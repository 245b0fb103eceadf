#include "core/package.h"

#include "core/unicode.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <lzma.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ilvor::package {

namespace {

namespace fs = std::filesystem;

const QString NOT_VALID = QStringLiteral("This is not a valid Ilvor Prax paper file.");
constexpr qint64 CHUNK = 64 * 1024;

PackageError not_valid() { return PackageError(NOT_VALID); }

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

QByteArray read_at(QFile& file, quint64 offset, quint64 length)
{
    if (offset > quint64(file.size()) || length > quint64(file.size()) - offset) return {};
    if (!file.seek(qint64(offset))) return {};
    return file.read(qint64(length));
}

// One entry of the central directory.
struct Member {
    zip_uint64_t index = 0;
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

// The entries of the central directory that the end record at eocd_offset
// describes, or none when it does not lead to a readable directory.
std::optional<std::vector<Member>> directory_entries(QFile& file, const char* eocd, quint64 eocd_offset)
{
    quint64 count = le16(eocd + 10);
    quint64 directory_size = le32(eocd + 12);
    quint64 directory_offset = le32(eocd + 16);
    if (count == 0xffff || directory_size == 0xffffffff || directory_offset == 0xffffffff) {
        if (eocd_offset < 20) return std::nullopt;
        const QByteArray locator = read_at(file, eocd_offset - 20, 20);
        if (locator.size() != 20 || le32(locator.constData()) != ZIP64_LOCATOR) return std::nullopt;
        const QByteArray record = read_at(file, le64(locator.constData() + 8), 56);
        if (record.size() != 56 || le32(record.constData()) != ZIP64_END_RECORD) return std::nullopt;
        count = le64(record.constData() + 32);
        directory_size = le64(record.constData() + 40);
        directory_offset = le64(record.constData() + 48);
    }
    const QByteArray directory = read_at(file, directory_offset, directory_size);
    if (quint64(directory.size()) != directory_size) return std::nullopt;

    std::vector<Member> members;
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

std::optional<std::vector<Member>> read_central_directory(QFile& file)
{
    const quint64 file_size = quint64(file.size());
    const quint64 tail_size = std::min<quint64>(file_size, 22 + 0xffff);
    const quint64 tail_offset = file_size - tail_size;
    const QByteArray tail = read_at(file, tail_offset, tail_size);
    if (quint64(tail.size()) != tail_size) return std::nullopt;
    // The end record is the last one that leads to a readable directory.
    for (qsizetype p = tail.size() - 22; p >= 0; --p) {
        if (le32(tail.constData() + p) != END_RECORD) continue;
        if (auto members = directory_entries(file, tail.constData() + p, tail_offset + quint64(p)))
            return members;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// An open package archive.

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

using Sink = std::function<void(const char*, qsizetype)>;

class Archive {
public:
    explicit Archive(const QString& path);
    ~Archive()
    {
        if (zip_) zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const std::vector<Member>& members() const { return members_; }
    // Streams the member's decompressed data to sink, checking the local
    // header, the declared size and the CRC-32 as it goes.
    void read(const Member& m, const Sink& sink);

private:
    void check_local_header(const Member& m);
    void read_with_libzip(const Member& m, const Sink& take);
    void read_lzma(const Member& m, const Sink& take);

    QFile file_;
    zip_t* zip_ = nullptr;
    std::vector<Member> members_;
};

// Opens the package for reading (`_open_zip`); anything that is not a readable
// zip archive is "not a valid paper file".
Archive::Archive(const QString& path) : file_(path)
{
    if (!QFileInfo(path).isFile() || !file_.open(QIODevice::ReadOnly)) throw not_valid();
    int error = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip_) throw not_valid();
    auto members = read_central_directory(file_);
    if (!members || zip_get_num_entries(zip_, 0) != zip_int64_t(members->size())) throw not_valid();
    // Both readers must see the same entries in the same order.
    for (const Member& m : *members) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, m.index, 0, &st) != 0 || st.size != m.size ||
            st.comp_size != m.compressed_size || st.crc != m.crc)
            throw not_valid();
    }
    members_ = std::move(*members);
}

void Archive::check_local_header(const Member& m)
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
    check_local_header(m);

    quint64 total = 0;
    uLong crc = ::crc32(0, nullptr, 0);
    // Never write more than the declared size, whatever the stream holds.
    const Sink take = [&](const char* data, qsizetype n) {
        if (n <= 0) return;
        if (quint64(n) > m.size - total)
            throw ZipIntegrityError(QStringLiteral("%1: the data is larger than its declared size").arg(m.name));
        total += quint64(n);
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(n));
        sink(data, n);
    };
    if (m.method == ZIP_CM_LZMA)
        read_lzma(m, take);
    else
        read_with_libzip(m, take);
    if (total != m.size)
        throw ZipIntegrityError(QStringLiteral("%1: the data is smaller than its declared size").arg(m.name));
    if (crc != m.crc) throw ZipIntegrityError(QStringLiteral("%1: CRC-32 mismatch").arg(m.name));
}

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

void Archive::read_with_libzip(const Member& m, const Sink& take)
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
void Archive::read_lzma(const Member& m, const Sink& take)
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

// ---------------------------------------------------------------------------
// The package rules.

// The path components of a name: the parts between slashes, without empty
// parts and single dots.
QStringList components(const QString& name)
{
    QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

// Tests every member (`_safe_members`) from the central directory alone and
// returns the file members in archive order. The first offending member decides.
std::vector<Member> _safe_members(const Archive& z)
{
    quint64 total = 0;
    std::vector<Member> files;
    for (const Member& m : z.members()) {
        if (m.name.isEmpty()) throw not_valid();
        const QStringList parts = components(m.name);
        if (m.name.startsWith(QLatin1Char('/')) || parts.contains(QStringLiteral("..")))
            throw PackageError(QStringLiteral("Unsafe file name in package: ") + m.name);
        if (m.directory) continue;
        if (m.name != PAPER_FILE && (parts.isEmpty() || parts.first() != QStringLiteral("assets")))
            throw PackageError(QStringLiteral("Unexpected file in package: ") + m.name);
        if (m.size > MAX_UNCOMPRESSED - total) throw PackageError(QStringLiteral("Package is too large"));
        total += m.size;
        files.push_back(m);
    }
    return files;
}

struct CheckedPackage {
    Json document;
    paper::LoadedPaper loaded;
};

// Opens and tests the package and validates its paper document.
CheckedPackage check_package(const QString& path)
{
    Json document;
    {
        Archive z(path);
        const std::vector<Member> files = _safe_members(z);
        // Of two members with the same name, the later one counts.
        const auto paper_member = std::find_if(files.rbegin(), files.rend(),
                                               [](const Member& m) { return m.name == PAPER_FILE; });
        if (paper_member == files.rend()) throw not_valid();
        QByteArray bytes;
        bytes.reserve(qsizetype(paper_member->size));
        try {
            z.read(*paper_member, [&](const char* data, qsizetype n) { bytes.append(data, n); });
            document = json::parse(bytes);
        } catch (const ZipIntegrityError&) {
            throw not_valid();
        } catch (const ValueError&) {  // not UTF-8, or not JSON
            throw not_valid();
        }
    }
    paper::LoadedPaper loaded = paper::paper_from_dict(document);
    return {std::move(document), std::move(loaded)};
}

fs::path fs_path(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

[[noreturn]] void throw_file_error(const QString& what, const QString& path, const std::error_code& ec)
{
    throw FileError(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(ec.message())));
}

void remove_tree(const QString& path)
{
    std::error_code ec;
    fs::remove_all(fs_path(path), ec);
    if (ec) throw_file_error(QStringLiteral("Cannot remove"), path, ec);
}

void make_folders(const QString& path)
{
    std::error_code ec;
    fs::create_directories(fs_path(path), ec);
    if (ec) throw_file_error(QStringLiteral("Cannot create the folder"), path, ec);
}

void rename_path(const QString& from, const QString& to)
{
    std::error_code ec;
    fs::rename(fs_path(from), fs_path(to), ec);
    if (ec) throw_file_error(QStringLiteral("Cannot rename %1 to").arg(from), to, ec);
}

void write_member(Archive& z, const Member& m, const QString& destination)
{
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(QStringLiteral("%1: %2").arg(out.errorString(), destination));
    z.read(m, [&](const char* data, qsizetype n) {
        if (out.write(data, n) != n) throw FileError(QStringLiteral("%1: %2").arg(out.errorString(), destination));
    });
    if (!out.flush()) throw FileError(QStringLiteral("%1: %2").arg(out.errorString(), destination));
    out.close();
}

// Extracts every file member into a fresh staging folder beside target, then
// swaps it into target's place.
void extract(const QString& path, const QString& target)
{
    const QString staging = QDir::cleanPath(target) + QStringLiteral(".tmp");
    remove_tree(staging);
    make_folders(staging);
    {
        Archive z(path);
        for (const Member& m : _safe_members(z)) {
            const QString destination = QDir::cleanPath(staging + QLatin1Char('/') + m.name);
            if (!destination.startsWith(staging + QLatin1Char('/')))
                throw PackageError(QStringLiteral("Unsafe file name in package: ") + m.name);
            make_folders(QFileInfo(destination).path());
            write_member(z, m, destination);
        }
    }
    detail::swap_in(staging, target);
}

// The version folder of an installed paper. The paper id becomes a folder name,
// so anything but one plain name is refused before anything is written.
QString version_folder(const QString& papers_root, const paper::Paper& paper)
{
    const QString& id = paper.paper_id;
    bool plain = !id.isEmpty() && id != QStringLiteral(".") && id != QStringLiteral("..");
    for (const QChar c : id)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            plain = false;
    const QDir papers(papers_root);
    const QString root = QDir::cleanPath(papers.absolutePath());
    const QString paper_folder = QDir::cleanPath(root + QLatin1Char('/') + id);
    if (!plain || QFileInfo(paper_folder).path() != root)
        throw PackageError(QStringLiteral("Unsafe paper id in package: ") + id);
    return QDir::cleanPath(papers.filePath(id + QStringLiteral("/v") + QString::number(paper.version)));
}

// Ascending order of Unicode code points (QString's own order is by UTF-16 units).
bool code_point_less(const QString& a, const QString& b)
{
    return unicode::code_points(a) < unicode::code_points(b);
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

class ArchiveWriter {
public:
    ArchiveWriter()
    {
        zip_error_init(&error_);
        buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
        if (!buffer_) fail();
        zip_source_keep(buffer_);  // the bytes are read back after the archive is closed
        zip_.reset(zip_open_from_source(buffer_, ZIP_TRUNCATE, &error_));
        if (!zip_) fail();
    }
    ~ArchiveWriter()
    {
        zip_.reset();
        if (buffer_) zip_source_free(buffer_);
        zip_error_fini(&error_);
    }
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Adds a member compressed with deflate at zlib's default level.
    void add(const QString& name, QByteArray data, const QDateTime& modified)
    {
        contents_.push_back(std::move(data));
        const QByteArray& bytes = contents_.back();
        zip_source_t* source = zip_source_buffer(zip_.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source) fail(zip_get_error(zip_.get()));
        const zip_int64_t index = zip_file_add(zip_.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(zip_get_error(zip_.get()));
        }
        if (zip_set_file_compression(zip_.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(zip_.get(), zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0) != 0)
            fail(zip_get_error(zip_.get()));
    }

    QByteArray finish()
    {
        if (zip_close(zip_.get()) != 0) fail(zip_get_error(zip_.get()));
        zip_.release();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(buffer_, &st) != 0 || zip_source_open(buffer_) != 0) fail(zip_source_error(buffer_));
        QByteArray out(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t n = zip_source_read(buffer_, out.data(), zip_uint64_t(out.size()));
        zip_source_close(buffer_);
        if (n != zip_int64_t(out.size())) fail(zip_source_error(buffer_));
        return out;
    }

private:
    [[noreturn]] void fail(zip_error_t* error = nullptr)
    {
        throw Error(QStringLiteral("Cannot build the package: %1")
                        .arg(QString::fromUtf8(zip_error_strerror(error ? error : &error_))));
    }

    zip_error_t error_;
    zip_source_t* buffer_ = nullptr;
    std::unique_ptr<zip_t, ZipCloser> zip_;
    std::vector<QByteArray> contents_;  // kept alive until the archive is closed
};

}  // namespace

Json read_package(const QString& path) { return check_package(path).document; }

Json unpack(const QString& path, const QString& target)
{
    Json document = read_package(path);
    extract(path, target);
    return document;
}

InstalledPaper install_package(const QString& path, const QString& papers_root)
{
    const CheckedPackage checked = check_package(path);
    const QString target = version_folder(papers_root, checked.loaded.paper);
    unpack(path, target);
    paper::LoadedPaper installed = paper::paper_from_dict(checked.document, target);
    return {std::move(installed.paper), std::move(installed.key), QDir(target).filePath(PAPER_FILE)};
}

QString write_package(const Json& paper_data, const QString& base_dir, const QString& out_path)
{
    paper::paper_from_dict(paper_data);
    make_folders(QFileInfo(out_path).absolutePath());

    ArchiveWriter writer;
    writer.add(PAPER_FILE, json::dump_pretty(paper_data), QDateTime::currentDateTime());
    const std::set<QString> images = detail::_referenced_images(paper_data);
    std::vector<QString> ordered(images.begin(), images.end());
    std::sort(ordered.begin(), ordered.end(), code_point_less);
    QStringList added;
    for (const QString& image : ordered) {
        const QStringList parts = components(image);
        if (!image.startsWith(QStringLiteral("assets/")) || parts.contains(QStringLiteral("..")))
            throw PackageError(QStringLiteral("Images must be in the assets folder: ") + image);
        const QFileInfo source(QDir(base_dir).filePath(image));
        if (!source.isFile()) throw PackageError(QStringLiteral("Image not found: ") + image);
        const QString name = parts.join(QLatin1Char('/'));
        if (added.contains(name)) continue;  // the same picture written two ways
        added << name;
        QFile file(source.filePath());
        if (!file.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("%1: %2").arg(file.errorString(), source.filePath()));
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw FileError(QStringLiteral("%1: %2").arg(file.errorString(), source.filePath()));
        writer.add(name, std::move(data), source.lastModified());
    }
    const QByteArray archive = writer.finish();

    QSaveFile out(out_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(archive) != archive.size() || !out.commit())
        throw FileError(QStringLiteral("%1: %2").arg(out.errorString(), out_path));
    return out_path;
}

namespace detail {

std::set<QString> _referenced_images(const Json& paper_data)
{
    std::set<QString> images;
    const Json& sections = json::get(paper_data, "sections");
    if (!sections.is_array()) return images;
    for (const Json& section : sections) {
        const Json& questions = json::get(section, "questions");
        if (!questions.is_array()) continue;
        for (const Json& question : questions)
            for (const QString& image : paper::question_images(question)) images.insert(image);
    }
    return images;
}

void swap_in(const QString& staging, const QString& target)
{
    const QString aside = QDir::cleanPath(target) + QStringLiteral(".old");
    remove_tree(aside);  // left by an earlier swap that was cut short
    const bool had_old = QFileInfo::exists(target);
    if (had_old) rename_path(target, aside);
    try {
        rename_path(staging, target);
    } catch (...) {
        if (had_old) {
            std::error_code ec;
            fs::rename(fs_path(aside), fs_path(target), ec);
        }
        throw;
    }
    // The new paper is in place; an old copy that cannot be removed now is
    // removed by the next installation of this version.
    std::error_code ec;
    if (had_old) fs::remove_all(fs_path(aside), ec);
}

}  // namespace detail

}  // namespace ilvor::package

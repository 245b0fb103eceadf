#include "core/papers/package.h"

#include "core/papers/assets.h"
#include "core/base/outside_file.h"
#include "core/papers/paper_bounds.h"
#include "core/base/unicode.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ilvor::package {

namespace {

namespace fs = std::filesystem;

const QString NOT_VALID = QStringLiteral("This is not a valid Ilvor Prax paper file.");

// The refusal of a file that is no paper file, and why in a sentence of its own.
PackageError not_valid(const QString& why) { return PackageError(NOT_VALID + u' ' + why); }

// A member whose data fails the archive's own tests; the reader's words name it.
PackageError damaged(const zip_reader::ZipIntegrityError& error)
{
    return not_valid(QStringLiteral("A file inside it is damaged (%1).").arg(error.message()));
}

// Why a file is no zip archive the reader can open, told by its first bytes.
PackageError not_a_zip(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return not_valid(QStringLiteral("The file is empty."));
    if (bytes.startsWith("PK\x03\x04"))
        return not_valid(QStringLiteral("It was cut short or damaged: the list of what it holds cannot be read."));
    return not_valid(QStringLiteral("It is not a zip archive, as every paper file is: it is another kind of file."));
}

// ---------------------------------------------------------------------------
// The package rules.

using zip_reader::Archive;
using zip_reader::Member;

// The path components of a name: the parts between slashes, without empty
// parts and single dots.
QStringList components(const QString& name)
{
    QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

// Opens the package for reading (`open_zip`) once the check of every outside
// file has passed it: a named pipe, a socket, a device or a folder is refused
// in its words, a file larger than any package can be before it is read, and a
// file that cannot be opened or read with the reason in plain words (missing,
// not permitted); anything that is not a readable zip archive is "not a valid
// paper file", with the reason.
std::unique_ptr<Archive> open_zip(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = outside_file::read(path, {qint64(MAX_FILE_SIZE), "a paper package"});
    } catch (const outside_file::Refused& refused) {
        if (refused.why() == outside_file::Refused::Why::too_large) throw PackageError(QStringLiteral("Package is too large"));
        throw PackageError(refused.message());
    } catch (const outside_file::Unreadable& unreadable) {
        throw PackageError(unreadable.message());
    }
    const QByteArray start = bytes.left(4);
    try {
        return std::make_unique<Archive>(std::move(bytes));
    } catch (const zip_reader::NotAZipError&) {
        throw not_a_zip(start);
    }
}

// A file member's name that is a folder on the path of another, so that the
// two cannot both be written, or none.
std::optional<QString> file_and_folder(const std::vector<Member>& files)
{
    std::set<QString> names, folders;
    for (const Member& m : files) {
        const QStringList parts = components(m.name);
        names.insert(parts.join(QLatin1Char('/')));
        QString folder;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += (i ? QStringLiteral("/") : QString()) + parts[i];
            folders.insert(folder);
        }
    }
    for (const QString& folder : folders)
        if (names.contains(folder)) return folder;
    return std::nullopt;
}

// What a package may hold, all checked here from the central directory alone,
// before any member is unpacked, so that a crafted package is refused at once:
//   bytes    a package file of at most MAX_FILE_SIZE (open_zip); the declared
//            sizes of its file members at most MAX_UNCOMPRESSED together; its
//            "paper.json" at most paper::MAX_PAPER_BYTES (the zip reader never
//            passes on more than a member's declared size);
//   entries  the members are bounded by the file size (an entry of the central
//            directory takes at least 46 bytes); the paper inside holds to the
//            bounds of paper_bounds.h, checked before any question is read;
//   depth    member names stay inside the package: no "..", no absolute name,
//            no file where a folder must be; the document's nesting is the
//            JSON parser's bound;
//   time     reading is linear in the bytes, and nothing is unpacked before
//            every bound above has passed.
// Tests every member (`safe_members`) and returns the file members in archive
// order. The first offending member decides.
std::vector<Member> safe_members(const Archive& z)
{
    quint64 total = 0;
    std::vector<Member> files;
    for (const Member& m : z.members()) {
        if (m.name.isEmpty()) throw not_valid(QStringLiteral("A file inside it has no name."));
        const QStringList parts = components(m.name);
        if (m.name.startsWith(QLatin1Char('/')) || parts.contains(QStringLiteral("..")))
            throw PackageError(QStringLiteral("Unsafe file name in package: ") + m.name);
        if (m.directory) continue;
        if (m.name != PAPER_FILE && (parts.isEmpty() || parts.first() != QStringLiteral("assets")))
            throw PackageError(QStringLiteral("Unexpected file in package: ") + m.name);
        if (m.size > MAX_UNCOMPRESSED - total) throw PackageError(QStringLiteral("Package is too large"));
        if (m.name == PAPER_FILE && m.size > quint64(paper::MAX_PAPER_BYTES))
            throw PackageError(QStringLiteral("The paper in this package is too large: %1 bytes; a paper may be at most %2 bytes")
                                   .arg(m.size)
                                   .arg(paper::MAX_PAPER_BYTES));
        total += m.size;
        files.push_back(m);
    }
    if (const std::optional<QString> both = file_and_folder(files))
        throw not_valid(QStringLiteral("It holds both a file and a folder named %1.").arg(*both));
    return files;
}

// An open package whose members and paper document passed every test.
struct CheckedPackage {
    std::unique_ptr<Archive> archive;
    std::vector<Member> files{};
    Json document{};
    paper::LoadedPaper loaded{};
};

// Opens and tests the package and validates its paper document, once.
CheckedPackage check_package(const QString& path)
{
    CheckedPackage checked{.archive = open_zip(path)};
    checked.files = safe_members(*checked.archive);
    // Of two members with the same name, the later one counts.
    const auto paper_member = std::find_if(checked.files.rbegin(), checked.files.rend(),
                                           [](const Member& m) { return m.name == PAPER_FILE; });
    if (paper_member == checked.files.rend()) throw not_valid(QStringLiteral("It holds no %1, the paper itself.").arg(PAPER_FILE));
    QByteArray bytes;
    bytes.reserve(qsizetype(paper_member->size));
    try {
        checked.archive->read(*paper_member, [&](const char* data, qsizetype n) { bytes.append(data, n); });
        checked.document = json::parse(bytes);
    } catch (const zip_reader::ZipIntegrityError& error) {
        throw damaged(error);
    } catch (const json::ParseError& error) {  // empty, not UTF-8, not JSON, or nested too deep
        throw not_valid(QStringLiteral("Its %1 %2.").arg(PAPER_FILE, error.what_is_wrong()));
    }
    checked.loaded = paper::paper_from_dict(checked.document);
    return checked;
}

// Reads every file member's data through the archive's own tests without
// writing it, so that a damaged picture is found before anything is written.
void check_member_data(Archive& z, const std::vector<Member>& files)
{
    try {
        for (const Member& m : files) z.read(m, {});
    } catch (const zip_reader::ZipIntegrityError& error) {
        throw damaged(error);
    }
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

// Tests every member's data, then extracts every file member into a fresh
// staging folder beside target and swaps it into target's place. Whatever
// fails, the staging folder does not stay behind.
void extract(CheckedPackage& checked, const QString& target)
{
    check_member_data(*checked.archive, checked.files);
    recover_version_folder(target);
    const QString staging = QDir::cleanPath(target) + QStringLiteral(".tmp");
    remove_tree(staging);
    try {
        make_folders(staging);
        for (const Member& m : checked.files) {
            const QString destination = QDir::cleanPath(staging + QLatin1Char('/') + m.name);
            if (!destination.startsWith(staging + QLatin1Char('/')))
                throw PackageError(QStringLiteral("Unsafe file name in package: ") + m.name);
            make_folders(QFileInfo(destination).path());
            write_member(*checked.archive, m, destination);
        }
        detail::swap_in(staging, target);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(fs_path(staging), ec);
        try {
            throw;
        } catch (const zip_reader::ZipIntegrityError& error) {  // the file changed since it was tested
            throw damaged(error);
        }
    }
}

// Characters that reorder the text around them. In a folder name they make
// the name show as something other than what it is.
bool is_bidi_control(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool is_blank_or_dot(QChar c) { return c.isSpace() || c == QLatin1Char('.'); }

// The version folder of an installed paper. The paper id becomes a folder name,
// so anything but one plain name is refused before anything is written: no
// separators, drives or control characters, and no blank or dot at either end
// (which some file systems drop, so that two ids would share one folder).
QString version_folder(const QString& papers_root, const paper::Paper& paper)
{
    const QString& id = paper.paper_id;
    bool plain = !id.isEmpty() && !is_blank_or_dot(id.front()) && !is_blank_or_dot(id.back());
    for (const QChar c : id)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control || is_bidi_control(c))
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
        if (!buffer_) _fail();
        zip_source_keep(buffer_);  // the bytes are read back after the archive is closed
        zip_.reset(zip_open_from_source(buffer_, ZIP_TRUNCATE, &error_));
        if (!zip_) _fail();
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
        if (!source) _fail(zip_get_error(zip_.get()));
        const zip_int64_t index = zip_file_add(zip_.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            _fail(zip_get_error(zip_.get()));
        }
        if (zip_set_file_compression(zip_.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(zip_.get(), zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0) != 0)
            _fail(zip_get_error(zip_.get()));
    }

    QByteArray finish()
    {
        if (zip_close(zip_.get()) != 0) _fail(zip_get_error(zip_.get()));
        zip_.release();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(buffer_, &st) != 0 || zip_source_open(buffer_) != 0) _fail(zip_source_error(buffer_));
        QByteArray out(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t n = zip_source_read(buffer_, out.data(), zip_uint64_t(out.size()));
        zip_source_close(buffer_);
        if (n != zip_int64_t(out.size())) _fail(zip_source_error(buffer_));
        return out;
    }

private:
    [[noreturn]] void _fail(zip_error_t* error = nullptr)
    {
        throw Error(QStringLiteral("Cannot build the package: %1")
                        .arg(QString::fromUtf8(zip_error_strerror(error ? error : &error_))));
    }

    zip_error_t error_;
    zip_source_t* buffer_ = nullptr;
    std::unique_ptr<zip_t, ZipCloser> zip_;
    std::vector<QByteArray> contents_;  // kept alive until the archive is closed
};

// The picture paths a paper document names, each once.
std::set<QString> referenced_images(const Json& paper_data)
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

}  // namespace

Json read_package(const QString& path) { return check_package(path).document; }

Json unpack(const QString& path, const QString& target)
{
    CheckedPackage checked = check_package(path);
    extract(checked, target);
    return std::move(checked.document);
}

InstalledPaper install_package(const QString& path, const QString& papers_root)
{
    CheckedPackage checked = check_package(path);
    const QString target = version_folder(papers_root, checked.loaded.paper);
    extract(checked, target);
    paper::LoadedPaper& installed = checked.loaded;
    installed.paper.base_dir = target;
    return {std::move(installed.paper), std::move(installed.key), QDir(target).filePath(PAPER_FILE)};
}

void recover_version_folder(const QString& folder)
{
    const QString target = QDir::cleanPath(folder);
    const QString aside = target + QStringLiteral(".old");
    if (QFileInfo::exists(target) || !QFileInfo(aside).isDir()) return;
    rename_path(aside, target);
}

QString write_package(const Json& paper_data, const QString& base_dir, const QString& out_path)
{
    paper::paper_from_dict(paper_data);
    make_folders(QFileInfo(out_path).absolutePath());

    ArchiveWriter writer;
    writer.add(PAPER_FILE, json::dump_pretty(paper_data), QDateTime::currentDateTime());
    const std::set<QString> images = referenced_images(paper_data);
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
        writer.add(name, outside_file::read(source.filePath(), assets::PICTURE_FILE), source.lastModified());
    }
    const QByteArray archive = writer.finish();

    QSaveFile out(out_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(archive) != archive.size() || !out.commit())
        throw FileError(QStringLiteral("%1: %2").arg(out.errorString(), out_path));
    return out_path;
}

namespace detail {

void swap_in(const QString& staging, const QString& target)
{
    const QString aside = QDir::cleanPath(target) + QStringLiteral(".old");
    recover_version_folder(target);  // a swap cut short between its two renames
    remove_tree(aside);              // left by an earlier swap that was cut short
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

#pragma once
// Paper package files (".ilvor"): a zip archive of one "paper.json" and its
// pictures under "assets/". A package is tested completely before anything is
// written; installing one unpacks it beside its version folder and swaps it in.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/papers/zip_reader.h"

#include <QString>


namespace ilvor::package {

using json::Json;

inline const QString EXTENSION = QStringLiteral(".ilvor");
inline const QString PAPER_FILE = QStringLiteral("paper.json");
// The largest allowed sum of the declared uncompressed sizes of the file members.
inline constexpr quint64 MAX_UNCOMPRESSED = 50ull * 1024 * 1024;
// The largest package file: the members' data plus room for the container
// (headers, names and the central directory of tens of thousands of members).
inline constexpr quint64 MAX_FILE_SIZE = MAX_UNCOMPRESSED + 16ull * 1024 * 1024;

// Member data the zip reader cannot read or that fails the archive's own tests
// reaches the caller as the zip reader's ZipError (core/papers/zip_reader.h).

struct InstalledPaper {
    paper::Paper paper;
    paper::AnswerKey key;
    QString paper_file;  // the installed "paper.json", as the database stores it
};

// Tests the package at path and returns its paper document once the paper
// validation has accepted it. Writes nothing.
Json read_package(const QString& path);

// Tests the package as read_package does and reads every member's data, then
// extracts "paper.json" and every picture into target, replacing what target
// held. Returns the document. On failure target is as it was and no staging
// folder stays behind; a picture that fails the archive's tests is "not a valid
// paper file" like a damaged "paper.json".
Json unpack(const QString& path, const QString& target);

// Installs the package into papers_root / paper id / "v" + version. The paper
// is validated once.
InstalledPaper install_package(const QString& path, const QString& papers_root);

// Puts a version folder back that an interrupted swap left only as its ".old"
// copy; does nothing when the folder exists or there is no such copy.
void recover_version_folder(const QString& folder);

// Writes a package at out_path from a paper document and the pictures it names,
// read relative to base_dir. Returns out_path.
QString write_package(const Json& paper_data, const QString& base_dir, const QString& out_path);

namespace detail {
// Puts the finished staging folder in target's place: the old target is moved
// aside first and comes back when the swap fails.
void swap_in(const QString& staging, const QString& target);
}  // namespace detail

}  // namespace ilvor::package

#pragma once
// Where the program keeps things and what it is called: the per-user data
// folder, the database in it, the resources folder with the sample papers, and
// the brand texts. Opens registered papers for the screens and the test maker.
// Nothing here keeps state between calls.

#include "core/base/json.h"
#include "core/papers/package.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace ilvor::library {

inline const QString BRAND = QStringLiteral("Ilvor");
inline const QString APP_NAME = QStringLiteral("Ilvor Prax");
inline const QString TAGLINE = QStringLiteral("Smart exam practice for young learners");
inline const QString COMPANY = QStringLiteral("Ilvor Learn");
inline const QString WEBSITE = QStringLiteral("ilvorprax.example");
inline const QString SUPPORT_CONTACT = QStringLiteral("support@ilvorprax.example");
using package::EXTENSION;

namespace detail {
// The folder that holds the running executable, links resolved.
QString executable_folder();
// The resources folder of a program in executable_folder: "resources" beside
// it, then "../resources", then "../share/ilvor-prax/resources" (the first that
// exists, absolute with links resolved; the first when none does).
QString find_resources(const QString& executable_folder);
}  // namespace detail

// The program's resources folder, found from where the program is installed
// (never the working directory); fixed for the life of the process and usable
// before the application object exists.
inline const QString RESOURCES = detail::find_resources(detail::executable_folder());
// The sample paper files, one paper document per ".json" file.
inline const QString SAMPLE_PAPERS = RESOURCES + QStringLiteral("/papers");

// The per-user data folder: ILVOR_DATA_DIR when set and not empty (unchanged,
// so a relative value stays relative), else "Ilvor Prax" in the local
// application-data folder. Reads the environment at every call; creates nothing.
QString data_dir();
// data_dir() / "papers": installed and made papers. Creates nothing.
QString papers_dir();

// data_dir() / "ilvor.db": the database file. Creates nothing.
QString database_path();
// Opens (creating or migrating) "ilvor.db" in the data folder. The caller owns it.
storage::Database open_database();

// Registers every sample paper file of folder (origin "sample") and returns one
// problem text per file that could not be loaded, in the order taken.
QStringList install_sample_papers(storage::Database& db, const QString& folder = SAMPLE_PAPERS);

// A paper file that cannot be added. Its message is the whole text the parent
// is shown: that the file could not be added and, after a blank line, why.
class PaperFileRefused : public ValueError {
public:
    explicit PaperFileRefused(const QString& reason)
        : ValueError(QStringLiteral("This paper file could not be added.\n\n") + reason), reason_(reason)
    {
    }
    const QString& reason() const noexcept { return reason_; }

private:
    QString reason_;
};

// Runs the long step of an action: where the caller wants it (a window hands it
// to a worker thread behind its busy indicator), returning when it has ended and
// raising again whatever it raised.
using LongWork = std::function<void(const std::function<void()>& work)>;

// Adds the paper package file at path, the one way every door adds a paper:
// installs it into papers_dir() (the long step, run through run_install when
// given) and then registers it for every child with the origin "purchased".
// Returns the added paper. Every reason the file cannot be used (the package,
// the paper in it, a damaged member, a file that cannot be read or written) is
// one PaperFileRefused, and nothing is registered then.
paper::Paper add_paper_file(storage::Database& db, const QString& path, const LongWork& run_install = {});

// Whether path is where the program keeps paper documents: the file and the
// folder its pictures resolve against both lie, once every symbolic link is
// followed, inside papers_dir() or SAMPLE_PAPERS (their links followed too).
// A path that names nothing yet, or whose text only starts like one of those
// folders ("papers/../x", "papers-other"), is not. Opens nothing.
bool is_paper_location(const QString& path);

// The bytes of a registered paper's document: only at a paper location, only
// a regular file, and at most json::MAX_FILE_BYTES; anything else is a
// FileError, as a missing file is. Never waits on what it finds (a named pipe,
// a device): a database or a backup may name any path.
QByteArray read_paper_file(const QString& path);

// Whether a registered paper's path names something on this computer that
// read_paper_file refuses (a named pipe, a device, a folder, a file too large):
// what no database of this program names. A path that names nothing here (a
// paper of another computer, a file since removed) does not; it opens as a
// missing file. Opens nothing.
bool names_foreign_paper_file(const QString& path);

// The registered paper's document, parsed but not validated, and the folder
// its picture paths resolve against. Reads as read_paper_file; changes nothing.
std::pair<json::Json, QString> paper_data(const storage::PaperRecord& record);

// Loads and validates the registered paper afresh, read as read_paper_file.
paper::LoadedPaper open_paper(const storage::PaperRecord& record);

}  // namespace ilvor::library

#pragma once
// Where the program keeps things and what it is called: the per-user data
// folder, the database in it, the resources folder with the sample papers, and
// the brand texts. Opens registered papers for the screens and the test maker.
// Nothing here keeps state between calls.

#include "core/json.h"
#include "core/package.h"
#include "core/paper.h"
#include "core/storage.h"

#include <QString>
#include <QStringList>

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

// The registered paper's document, parsed but not validated, and the folder
// its picture paths resolve against.
std::pair<json::Json, QString> paper_data(const storage::PaperRecord& record);

// Loads and validates the registered paper afresh.
paper::LoadedPaper open_paper(const storage::PaperRecord& record);

}  // namespace ilvor::library

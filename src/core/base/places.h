#pragma once
// Where the program keeps things and what it is called: the per-user data
// folder, the database in it, the resources folder with the sample papers, and
// the brand texts. Nothing here keeps state between calls or creates anything.

#include <QString>

namespace ilvor::places {

inline const QString BRAND = QStringLiteral("Ilvor");
inline const QString APP_NAME = QStringLiteral("Ilvor Prax");
inline const QString TAGLINE = QStringLiteral("Smart exam practice for young learners");
inline const QString COMPANY = QStringLiteral("Ilvor Learn");
inline const QString WEBSITE = QStringLiteral("ilvorprax.example");
inline const QString SUPPORT_CONTACT = QStringLiteral("support@ilvorprax.example");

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

}  // namespace ilvor::places

#pragma once
// The program's entry: starts the windowed program in a fixed order (crash log,
// application with the theme, splash picture, database, main window), reveals
// the window after a fixed delay, reads the sample papers (which the first
// page does not show), runs the first-run checks and adds the paper files
// named on the command line. With "--self-test" it
// instead proves, in a fresh temporary data folder, that the build starts,
// opens every paper and draws.

#include "app/look.h"
#include "core/base/errors.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

class QApplication;
class QSplashScreen;

namespace ilvor::storage {
class Database;
}
namespace ilvor::main_window {
class MainWindow;
}
namespace ilvor::data_folder {
class FolderLock;
}

namespace ilvor::startup {

inline const QString SELF_TEST_SWITCH = QStringLiteral("--self-test");
// How long the splash stays up once the main window is built.
inline constexpr int REVEAL_DELAY_MS = 1200;

// The program: returns the event loop's result, or the self-test's when the
// switch is given. An error during start-up is reported (logged, and shown
// once the application exists) and gives 1.
int main(int& argc, char** argv);

// The self-test: 0 when every step succeeded; a failure is reported as an
// unexpected error and gives 1.
int self_test(int& argc, char** argv);

// What the self-test found wrong: the failed check.
class SelfTestError : public Error {
public:
    using Error::Error;
};

// ---- the steps, for the benchmark and the tests ----------------------------------

// The command line as given, the program's own path first.
QStringList arguments_of(int argc, char** argv);
// Whether "--self-test", written exactly so, is anywhere on the command line.
bool is_self_test(const QStringList& arguments);
// The arguments after the program's own path whose lower-cased text ends with
// ".ilvor", as given and in their order.
QStringList paper_files(const QStringList& arguments);

// The words shown while an older database is brought up to date.
inline const QString UPDATING_RECORDS = QStringLiteral("Updating your family's records ...");

// The data folder's database, brought up to date (a new one made). An older file
// is brought up on a worker thread while a small window shows UPDATING_RECORDS
// and how far it has come; the window's thread keeps drawing meanwhile.
std::shared_ptr<storage::Database> open_up_to_date();

// The database and the main window on it, built in that order in the data
// folder. The sample papers are offered once the window shows (reveal).
struct Program {
    std::unique_ptr<data_folder::FolderLock> lock;  // the data folder's, held while the program runs (none in tests)
    std::shared_ptr<storage::Database> db;
    std::unique_ptr<main_window::MainWindow> window;

    Program();
    ~Program();
    Program(Program&&) noexcept;
    Program& operator=(Program&&) noexcept;
};
Program build_program();

// The program on the data folder: its lock taken (one copy per folder), the
// leftovers of a restore or install that was cut off removed, then
// build_program. When the folder or its database cannot be used, the splash
// (if any) is closed, the user is told what is wrong in plain words, and none
// is returned; the database is left as it was.
std::optional<Program> start_program(QSplashScreen* splash);

// The sample papers that could not be offered because the data folder cannot
// take them (full, read-only): its message is the words of data_folder::fault_text.
class SamplesNotOffered : public Error {
public:
    using Error::Error;
};

// Registers the sample papers on db (library::install_sample_papers) and
// returns one problem text per paper that could not be loaded; a fault of the
// data folder is logged and raised as SamplesNotOffered in plain words.
std::function<QStringList()> sample_offer(const std::shared_ptr<storage::Database>& db);

// Run once, 1,200 ms after the window was built: shows the window, closes the
// splash (none in tests), offers the sample papers (offer_samples, which
// returns their problems), runs the first-run checks and, when they pass,
// adds the paper files one after the other; last, whatever the checks gave,
// warns about the sample papers that could not be loaded. A SamplesNotOffered
// is told in a box and ends the program (its event loop, with 1).
void reveal(main_window::MainWindow& window, QSplashScreen* splash, const QStringList& paper_files,
            const std::function<QStringList()>& offer_samples);

// The self-test's steps once the application exists, in the current data
// folder: samples (none may fail), the window, the child "Test", every paper on
// the exam page, a certificate and the logo, the home page, and the success line
// written to out. Returns 0; a failed check raises SelfTestError.
namespace detail {
int self_test_steps(std::FILE* out, const QString& sample_folder);
}  // namespace detail

}  // namespace ilvor::startup

#pragma once
// The program's entry: starts the windowed program in a fixed order (crash log,
// application with the theme, splash picture, database, sample papers, main
// window), reveals the window after a fixed delay, runs the first-run checks
// and adds the paper files named on the command line. With "--self-test" it
// instead proves, in a fresh temporary data folder, that the build starts,
// opens every paper and draws.

#include "app/look.h"
#include "core/base/errors.h"

#include <QString>
#include <QStringList>

#include <cstdio>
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

// The database, the sample papers' problems and the main window on them,
// built in that order in the data folder.
struct Program {
    std::unique_ptr<data_folder::FolderLock> lock;  // the data folder's, held while the program runs (none in tests)
    std::shared_ptr<storage::Database> db;
    QStringList problems;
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

// Run once, 1,200 ms after the window was built: shows the window, closes the
// splash (none in tests), runs the first-run checks and, when they pass, adds
// the paper files one after the other; last, whatever the checks gave, warns
// about the sample papers that could not be loaded.
void reveal(main_window::MainWindow& window, QSplashScreen* splash, const QStringList& paper_files,
            const QStringList& problems);

// The self-test's steps once the application exists, in the current data
// folder: samples (none may fail), the window, the child "Test", every paper on
// the exam page, a certificate and the logo, the home page, and the success line
// written to out. Returns 0; a failed check raises SelfTestError.
namespace detail {
int self_test_steps(std::FILE* out, const QString& sample_folder);
}  // namespace detail

}  // namespace ilvor::startup

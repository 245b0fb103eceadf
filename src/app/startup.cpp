#include "app/startup.h"

#include "app/crashlog.h"
#include "app/data_folder.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/package.h"
#include "core/storage/backup_bounds.h"
#include "core/storage/storage.h"
#include "core/base/version.h"
#include "printing/certificate.h"
#include "ui/base/busy.h"
#include "ui/base/interaction.h"
#include "ui/window/main_window.h"
#include "ui/base/screen_fit.h"
#include "ui/base/brand.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoopLocker>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <utility>

namespace ilvor::startup {

namespace {

const QString VERSION_TEXT = QString::fromLatin1(ilvor::VERSION);

QString log_folder()
{
    return QDir(places::data_dir()).filePath(QStringLiteral("logs"));
}

// Runs body while the application exists; an error that escapes it is
// reported as an unexpected error (the log, then the apology) and gives 1.
template <class Body>
int reporting_failure(Body&& body)
{
    try {
        return body();
    } catch (...) {
        interaction::current().unexpected(std::current_exception());
        return 1;
    }
}

// While it lives, every unexpected error is counted on its way to the
// interaction that was in use, so the self-test fails on an error that a slot
// or timer of a page reported instead of passing it by.
class CountingErrors {
public:
    CountingErrors()
    {
        auto counter = std::make_unique<Counter>(errors_);
        Counter* mine = counter.get();
        mine->inner = interaction::set_interaction(std::move(counter));
    }
    ~CountingErrors()
    {
        std::unique_ptr<interaction::Interaction> mine = interaction::set_interaction(nullptr);
        auto* counter = dynamic_cast<Counter*>(mine.get());
        interaction::set_interaction(counter ? std::move(counter->inner) : std::move(mine));
    }
    CountingErrors(const CountingErrors&) = delete;
    CountingErrors& operator=(const CountingErrors&) = delete;

    int errors() const { return errors_; }

private:
    struct Counter : interaction::Interaction {
        explicit Counter(int& errors) : errors(errors) {}
        int& errors;
        std::unique_ptr<interaction::Interaction> inner;

        int exec(QDialog& dialog) override { return inner->exec(dialog); }
        QMessageBox::StandardButton message(QWidget* parent, interaction::Box kind, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton default_button) override
        {
            return inner->message(parent, kind, title, text, buttons, default_button);
        }
        QString open_file(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override
        {
            return inner->open_file(parent, caption, folder, filter);
        }
        QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                          const QString& filter) override
        {
            return inner->save_file(parent, caption, suggested, filter);
        }
        void unexpected(std::exception_ptr error) noexcept override
        {
            ++errors;
            inner->unexpected(error);
        }
    };

    int errors_ = 0;
};

}  // namespace

QStringList arguments_of(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

bool is_self_test(const QStringList& arguments)
{
    return arguments.contains(SELF_TEST_SWITCH, Qt::CaseSensitive);
}

QStringList paper_files(const QStringList& arguments)
{
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].toLower().endsWith(package::EXTENSION)) files.append(arguments[i]);
    return files;
}

Program::Program() = default;
Program::~Program() = default;
Program::Program(Program&&) noexcept = default;
Program& Program::operator=(Program&&) noexcept = default;

std::shared_ptr<storage::Database> open_up_to_date()
{
    const QString path = places::database_path();
    // A new (or empty) file has no records to bring up: its tables are made at once.
    const bool has_records = QFileInfo(path).size() > 0;
    auto db = std::make_shared<storage::Database>(storage::Database::open_unmigrated(path));
    if (!db->needs_migration()) return db;
    if (has_records)
        busy::run_with_progress(nullptr, UPDATING_RECORDS, [&db](const busy::Report& report) { db->migrate(report); });
    else
        db->migrate();
    return db;
}

Program build_program()
{
    Program program;
    program.db = open_up_to_date();
    program.window = std::make_unique<main_window::MainWindow>(program.db);
    return program;
}

std::function<QStringList()> sample_offer(const std::shared_ptr<storage::Database>& db)
{
    return [db] {
        const QString folder = places::data_dir();
        try {
            return library::install_sample_papers(*db);
        } catch (...) {
            const std::optional<QString> words = data_folder::fault_text(std::current_exception(), folder);
            if (!words) throw;
            crashlog::write(*words);
            throw SamplesNotOffered(*words);
        }
    };
}

std::optional<Program> start_program(QSplashScreen* splash)
{
    const QString folder = places::data_dir();
    try {
        std::unique_ptr<data_folder::FolderLock> lock = data_folder::lock(folder);
        data_folder::remove_leftovers(folder);
        storage::remove_check_leftovers();
        Program program = build_program();
        program.lock = std::move(lock);
        return program;
    } catch (...) {
        const std::optional<QString> words = data_folder::fault_text(std::current_exception(), folder);
        if (!words) throw;
        // The log may be on the same full disk: whatever becomes of this entry,
        // the box is shown.
        crashlog::write(*words);
        if (splash) splash->close();
        interaction::critical(nullptr, places::APP_NAME, *words);
        return std::nullopt;
    }
}

void reveal(main_window::MainWindow& window, QSplashScreen* splash, const QStringList& paper_files,
            const std::function<QStringList()>& offer_samples)
{
    // Within the screen's free area: maximised on a screen smaller than the window.
    screen_fit::show_within(&window, main_window::WINDOW_SIZE);
    if (splash) splash->finish(&window);
    // The first page shows no paper: the samples are read once it is up.
    QStringList problems;
    try {
        problems = offer_samples();
    } catch (const SamplesNotOffered& refused) {
        // The data folder cannot take them (a full disk, read-only): told as at
        // start, and the program ends with the folder as it was.
        interaction::critical(&window, places::APP_NAME, refused.message());
        window.close();
        QCoreApplication::exit(1);
        return;
    }
    if (window.ensure_set_up()) {
        for (const QString& file : paper_files) window.add_paper_file(file);
    }
    if (!problems.isEmpty())
        interaction::warning(&window, places::APP_NAME,
                             QStringLiteral("Some sample papers could not be loaded:\n\n") +
                                 problems.join(QLatin1Char('\n')));
}

int main(int& argc, char** argv)
{
    const QStringList arguments = arguments_of(argc, argv);
    if (is_self_test(arguments)) return self_test(argc, argv);

    crashlog::install(log_folder(), places::APP_NAME, VERSION_TEXT);
    interaction::set_interaction(std::make_unique<interaction::DesktopInteraction>(crashlog::excepthook));
    QApplication app(argc, argv);
    return reporting_failure([&] {
        look::configure_application(app);

        QSplashScreen splash(brand::splash_pixmap(), Qt::WindowStaysOnTopHint);
        splash.show();
        QApplication::processEvents();

        std::optional<Program> started = start_program(&splash);
        if (!started) return 1;
        Program& program = *started;
        main_window::MainWindow& window = *program.window;
        const QStringList files = paper_files(arguments);
        QTimer::singleShot(REVEAL_DELAY_MS, &window, [&] {
            // When a declined privacy notice closes the window, the program
            // ends once reveal is done: its last warning is still seen, and
            // the close made inside a handler is not lost.
            const QEventLoopLocker end_after_reveal;
            interaction::guarded([&] { reveal(window, &splash, files, sample_offer(program.db)); });
        });

        const int result = QApplication::exec();
        // A restore may have replaced the database the program started with.
        window.close_database();
        return result;
    });
}

int self_test(int& argc, char** argv)
{
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("ilvor-selftest-XXXXXX")));
    folder.setAutoRemove(false);
    if (folder.isValid()) qputenv("ILVOR_DATA_DIR", QFile::encodeName(folder.path()));

    // Without its own folder the self-test keeps no log rather than write
    // into the user's data folder.
    crashlog::install(folder.isValid() ? log_folder() : QString(), places::APP_NAME, VERSION_TEXT);
    interaction::set_interaction(std::make_unique<interaction::DesktopInteraction>(crashlog::excepthook));
    QApplication app(argc, argv);
    app.setStyleSheet(theme::STYLESHEET());
    look::substitute_fonts();
    const int result = reporting_failure([&] {
        if (!folder.isValid())
            throw SelfTestError(QStringLiteral("The self-test could not make its folder: ") + folder.errorString());
        return detail::self_test_steps(stdout, places::SAMPLE_PAPERS);
    });
    // A failed self-test keeps its folder, with the log, for a look afterwards.
    folder.setAutoRemove(result == 0);
    return result;
}

int detail::self_test_steps(std::FILE* out, const QString& sample_folder)
{
    const CountingErrors reported;
    auto db = std::make_shared<storage::Database>(library::open_database());
    const QStringList problems = library::install_sample_papers(*db, sample_folder);
    if (!problems.isEmpty())
        throw SelfTestError(QStringLiteral("Some sample papers could not be loaded:\n") +
                            problems.join(QLatin1Char('\n')));

    main_window::MainWindow window(db);
    window.show();
    const storage::Student child = db->add_student(QStringLiteral("Test"), 1);
    for (const storage::PaperRecord& record : db->list_papers()) {
        const paper::LoadedPaper loaded = library::open_paper(record);
        window.show_exam(child, loaded.paper, loaded.key);
        QApplication::processEvents();
        // No event loop runs here: free the page just replaced now.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    certificate::CertificateInfo info;
    info.student_name = QStringLiteral("Test");
    info.paper_title = QStringLiteral("Paper");
    info.grade = 1;
    info.subject_name = QStringLiteral("Maths");
    info.score = 1;
    info.max_score = 1;
    if (certificate::certificate_image(info, 400).isNull())
        throw SelfTestError(QStringLiteral("The certificate could not be drawn."));
    if (brand::logo_pixmap(64).isNull()) throw SelfTestError(QStringLiteral("The logo could not be drawn."));

    window.show_home();
    if (reported.errors() > 0)
        throw SelfTestError(QString::number(reported.errors()) +
                            QStringLiteral(" unexpected error(s) were reported during the self-test."));

    const QString line = QStringLiteral("SELF-TEST OK: ") + places::APP_NAME + QLatin1Char(' ') + VERSION_TEXT +
                         QStringLiteral(", ") + QString::number(db->list_papers().size()) +
                         QStringLiteral(" papers\n");
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
    std::fflush(out);

    window.close();
    return 0;
}

}  // namespace ilvor::startup

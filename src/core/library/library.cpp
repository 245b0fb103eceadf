#include "core/library/library.h"

#include "core/base/errors.h"

#include <QDir>

#include <algorithm>
#include <optional>

namespace ilvor::library {

storage::Database open_database() { return storage::Database(places::database_path()); }

namespace {

// Whether registering the paper from path would change nothing: its row holds
// what the file says about itself and its questions are kept as the file has
// them. Every start registers the samples, and most starts find them so.
bool registered_as(const storage::Database& db, const paper::Paper& paper, const QString& path)
{
    const std::optional<storage::PaperRecord> row = db.get_paper(paper.paper_id, paper.version);
    return row && row->title == paper.title && row->grade == paper.grade && row->subject == paper.subject
           && row->total_marks == paper.total_marks && row->package_path == path
           && db.kept_questions(paper.paper_id, paper.version) == storage::question_shapes(paper);
}

}  // namespace

QStringList install_sample_papers(storage::Database& db, const QString& folder)
{
    // Every entry whose name ends in ".json" in any letter case, ordered as
    // Windows lists them: by the lower-cased name (the raw name breaks ties).
    QStringList names;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (name.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) names << name;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString la = a.toLower(), lb = b.toLower();
        return la != lb ? la < lb : a < b;
    });

    QStringList problems;
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        std::optional<paper::LoadedPaper> loaded;
        try {
            loaded = paper::load_paper(path);
        } catch (const ValueError& e) {  // a PaperError, or text that is not JSON
            problems << name + QStringLiteral(": ") + e.message();
            continue;
        } catch (const FileError& e) {
            problems << name + QStringLiteral(": ") + e.message();
            continue;
        }
        if (!registered_as(db, loaded->paper, path)) db.register_paper(loaded->paper, path, storage::ORIGIN_SAMPLE);
    }
    return problems;
}

paper::Paper add_paper_file(storage::Database& db, const QString& path, const LongWork& run_install)
{
    std::optional<package::InstalledPaper> installed;
    const QString papers = places::papers_dir();
    const std::function<void()> install = [&] { installed.emplace(package::install_package(path, papers)); };
    try {
        if (run_install)
            run_install(install);
        else
            install();
    } catch (const ValueError& error) {  // the package or the paper in it, as PackageError and PaperError say
        throw PaperFileRefused(error.message());
    } catch (const FileError& error) {
        throw PaperFileRefused(error.message());
    } catch (const zip_reader::ZipError& error) {  // encrypted, an unknown method, a damaged stream
        throw PaperFileRefused(error.message());
    }
    db.register_paper(installed->paper, installed->paper_file, storage::ORIGIN_PURCHASED);
    return std::move(installed->paper);
}

std::pair<json::Json, QString> paper_data(const storage::PaperRecord& record)
{
    return paper::paper_file_data(record.package_path);
}

paper::LoadedPaper open_paper(const storage::PaperRecord& record)
{
    return paper::open_paper_file(record.package_path);
}

}  // namespace ilvor::library

// The test paper builder: copies chosen bank questions and their pictures into a
// new paper folder, writes its "paper.json" and registers it.

#include "core/papers/assets.h"
#include "core/base/outside_file.h"
#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/making/generator.h"
#include "core/papers/paper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ilvor::generator {

namespace {

const QString LETTERS = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

void write_file(const QString& path, const QByteArray& bytes)
{
    // Written beside the target and renamed into place, so nothing is left half-written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("%1: %2").arg(file.errorString(), path));
}

// Creates papers_root/<kind>-<ms> and returns its id. Creating the folder claims
// the id: when a test of the same kind was made in the same millisecond (or the id
// is taken by a registered paper), the next free millisecond is used instead, so
// two tests never share a folder or a database row.
QString claim_paper_id(const QDir& root, const QString& kind, const IdTaken& taken)
{
    if (!root.mkpath(QStringLiteral(".")))
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(root.path()));
    for (qint64 ms = QDateTime::currentMSecsSinceEpoch();; ++ms) {
        const QString id = kind + QLatin1Char('-') + QString::number(ms);
        if (taken && taken(id)) continue;
        if (root.mkdir(id)) return id;
        if (!root.exists(id))
            throw FileError(QStringLiteral("Cannot create the folder %1").arg(root.filePath(id)));
    }
}

// The question object itself (holder 0), then every object entry of its
// "options", then of its "items".
std::vector<Json*> picture_holders(Json& question)
{
    std::vector<Json*> holders{&question};
    for (const char* list : {"options", "items"}) {
        auto it = question.find(list);
        if (it == question.end() || !it->is_array()) continue;
        for (Json& entry : *it)
            if (entry.is_object()) holders.push_back(&entry);
    }
    return holders;
}

// Copies the pictures of question number `position` (from 1) into the paper's
// folder and points its holders at the copies. A missing own picture is dropped;
// a missing option or item picture keeps its path. A file that lies outside the
// paper's folder once links are followed, or that the check of a picture file
// refuses, counts as missing, and a path that is no
// picture path of a paper at all (outside "assets/", climbing, absolute) is dropped
// from every holder: nothing outside the paper is ever read into a made test.
void copy_pictures(Json& question, int position, const QString& base_dir, const QDir& folder)
{
    const std::vector<Json*> holders = picture_holders(question);
    std::vector<Json*> dropped;
    for (std::size_t number = 0; number < holders.size(); ++number) {
        Json& holder = *holders[number];
        const Json& image = json::get(holder, "image");
        if (!image.is_string() || image.get_ref<const std::string&>().empty()) continue;
        const QString rel = json::to_qstring(image);
        if (!assets::is_asset_path(rel)) {
            dropped.push_back(&holder);
            continue;
        }
        const std::optional<QString> source = assets::file_inside(base_dir, rel);
        // Read through the check of a picture file: one that is refused (a
        // named pipe, too large) counts as missing.
        std::optional<QByteArray> bytes;
        if (source) {
            try {
                bytes = outside_file::read(*source, assets::PICTURE_FILE);
            } catch (const outside_file::Refused&) {
            }
        }
        if (!bytes) {
            if (number == 0) dropped.push_back(&holder);
            continue;
        }
        const QString name = QStringLiteral("assets/q%1-%2%3")
                                 .arg(position)
                                 .arg(number)
                                 .arg(detail::picture_extension(QFileInfo(rel).fileName()));
        write_file(folder.filePath(name), *bytes);
        holder["image"] = json::from_qstring(name);
    }
    // Erased last, the question's own picture (holder 0) after the others: the
    // holder pointers into this object stay valid until here.
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) (*it)->erase("image");
}

int type_position(const Json& question)
{
    const Json& type = json::get(question, "type");
    const QString code = type.is_string() ? json::to_qstring(type) : QString();
    const qsizetype position = TYPE_ORDER.indexOf(code);
    if (!type.is_string() || position < 0)
        throw KeyError(type.is_null() ? QStringLiteral("type") : format::shown_value(type));
    return static_cast<int>(position);
}

// Whole when every mark is written as a whole number, else a decimal number.
Json total_marks(const Json& sections)
{
    bool whole = true;
    long long whole_sum = 0;
    double sum = 0;
    for (const Json& section : sections)
        for (const Json& question : section["questions"]) {
            const Json& marks = json::get(question, "marks");
            if (json::is_whole(marks)) {
                whole_sum += marks.is_boolean() ? marks.get<bool>() : marks.get<long long>();
            } else {
                whole = false;
            }
            sum += json::number_value(marks);
        }
    return whole ? Json(whole_sum) : Json(sum);
}

}  // namespace

namespace detail {

QString picture_extension(const QString& file_name)
{
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == file_name.size() - 1) return {};
    return file_name.mid(dot);
}

}  // namespace detail

namespace {

// The questions grouped by kind in the fixed order of kinds, one section each,
// numbered q1, q2, ... across sections; their pictures copied into `folder`.
Json sections_of(const std::vector<BankQuestion>& questions, const QDir& folder)
{
    std::vector<std::vector<Json>> by_type(TYPE_ORDER.size());
    int position = 0;
    for (const BankQuestion& question : questions) {
        Json copy = *question.raw;
        copy_pictures(copy, ++position, question.base_dir, folder);
        by_type[type_position(copy)].push_back(std::move(copy));
    }

    Json sections = Json::array();
    int number = 0;
    for (std::size_t t = 0; t < by_type.size(); ++t) {
        if (by_type[t].empty()) continue;
        Json section = Json::object();
        section["id"] = json::from_qstring(QString(LETTERS.at(static_cast<qsizetype>(sections.size()))));
        section["title"] = json::from_qstring(SECTION_TITLES[t].second);
        section["questions"] = Json::array();
        for (Json& copy : by_type[t]) {
            copy["id"] = std::string("q").append(std::to_string(++number));
            section["questions"].push_back(std::move(copy));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

// The paper document around its sections.
Json paper_document(const QString& paper_id, const TestRequest& request, const QString& kind, Json sections)
{
    const QString subject = request.subjects.size() == 1 ? request.subjects.front() : QStringLiteral("mixed");
    Json data = Json::object();
    data["schema_version"] = 1;
    data["paper_id"] = json::from_qstring(paper_id);
    data["version"] = 1;
    data["title"] = json::from_qstring(request.title.value_or(QString()));
    data["curriculum"] = "CBSE";
    data["grade"] = request.grade;
    data["subject"] = json::from_qstring(subject);
    data["duration_minutes"] = request.duration ? Json(*request.duration) : Json();
    data["total_marks"] = total_marks(sections);
    data["source"] = Json::object();
    data["source"]["kind"] = "original";
    data["source"]["notes"] = json::from_qstring(QStringLiteral("Made by Ilvor Prax (%1)").arg(kind));
    data["instructions"] = "Read every question carefully.";
    data["sections"] = std::move(sections);
    return data;
}

}  // namespace

std::pair<Json, QString> detail::build_paper(const std::vector<BankQuestion>& questions,
                                const TestRequest& request,
                                const QString& papers_root,
                                const QString& kind,
                                const IdTaken& taken)
{
    const QDir root(papers_root);
    const QString paper_id = claim_paper_id(root, kind, taken);
    const QDir folder(root.filePath(paper_id + QStringLiteral("/v1")));
    try {
        if (!QDir().mkpath(folder.filePath(QStringLiteral("assets"))))
            throw FileError(QStringLiteral("Cannot create the folder %1").arg(folder.path()));

        Json data = paper_document(paper_id, request, kind, sections_of(questions, folder));
        paper::paper_from_dict(data, folder.path());

        const QString path = folder.filePath(QStringLiteral("paper.json"));
        write_file(path, json::dump_pretty(data));
        return {std::move(data), path};
    } catch (...) {
        // Nothing reads an unregistered folder; leave no half-made paper behind.
        QDir(root.filePath(paper_id)).removeRecursively();
        throw;
    }
}

storage::PaperRecord detail::register_paper(storage::Database& db,
                               const Json& data,
                               const QString& path,
                               std::optional<qint64> student_id)
{
    const paper::Paper paper = paper::paper_from_dict(data).paper;
    db.register_paper(paper, path, QStringLiteral("generated"), student_id);
    auto record = db.get_paper(paper.paper_id, paper.version);
    if (!record) throw KeyError(paper.paper_id);
    return *record;
}

}  // namespace ilvor::generator

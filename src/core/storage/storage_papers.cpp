// Installed paper versions: registering, listing, hiding and removing.
#include "core/papers/paper.h"
#include "core/storage/storage.h"

namespace ilvor::storage {

namespace {

// Of a paper's registered versions, only the latest is listed.
constexpr const char* LATEST_VERSION =
    "p.version = (SELECT MAX(version) FROM papers q WHERE q.paper_id = p.paper_id)";

}  // namespace

PaperRecord Database::_paper_record(const sqlite::Statement& row)
{
    return PaperRecord{row.get_text("paper_id"),
                       row.get_int("version"),
                       row.get_text("title"),
                       static_cast<int>(row.get_int("grade")),
                       row.get_text("subject"),
                       row.get_double("total_marks"),
                       row.get_text("origin"),
                       row.get_text("package_path"),
                       row.get_int("is_active") != 0,
                       row.get_optional_int("created_for")};
}

void Database::register_paper(const paper::Paper& paper, const QString& package_path, const QString& origin,
                              std::optional<qint64> created_for)
{
    // A version registered again keeps its origin, installation time, shown or
    // hidden state and child; only what the file says about itself is refreshed.
    Change transaction(*this);
    sqlite::Statement(conn_,
                      "INSERT INTO papers (paper_id, version, title, grade, subject, total_marks, origin, "
                      "package_path, installed_at, created_for) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                      "ON CONFLICT (paper_id, version) DO UPDATE SET title = excluded.title, grade = excluded.grade, "
                      "subject = excluded.subject, total_marks = excluded.total_marks, "
                      "package_path = excluded.package_path")
        .bind_all(paper.paper_id, static_cast<qint64>(paper.version), paper.title, paper.grade, paper.subject,
                  paper.total_marks, origin, package_path, detail::now(), created_for)
        .run();
    _count_paper_questions(paper);
    transaction.commit();
}

std::vector<PaperRecord> Database::list_papers(std::optional<int> grade, bool active_only,
                                               std::optional<qint64> student_id, bool include_generated) const
{
    // The latest version of each paper is chosen before any filter applies.
    std::string sql = std::string("SELECT p.* FROM papers p WHERE ") + LATEST_VERSION;
    if (grade) sql += " AND p.grade = ?";
    if (active_only) sql += " AND p.is_active = 1";
    if (student_id) sql += " AND (p.created_for IS NULL OR p.created_for = ?)";
    if (!include_generated) sql += " AND p.origin != 'generated'";
    sql += " ORDER BY p.origin = 'generated' DESC, p.grade, p.subject, p.title, p.paper_id";

    sqlite::Statement query(conn_, sql);
    int index = 0;
    if (grade) query.bind(++index, *grade);
    if (student_id) query.bind(++index, *student_id);
    std::vector<PaperRecord> papers;
    while (query.step()) papers.push_back(_paper_record(query));
    return papers;
}

std::vector<PaperRecord> Database::list_papers_after(const PaperRecord* after, int count) const
{
    // The made tests, then the other papers, each part walked through the
    // papers_listed index from where the page before ended: a page reads its
    // own rows, however many papers are installed.
    std::vector<PaperRecord> papers;
    if (count <= 0) return papers;  // SQLite reads a negative limit as none
    const bool after_made = after && after->origin == ORIGIN_GENERATED;
    for (const bool made : {true, false}) {
        if (after && made && !after_made) continue;  // the made tests were all listed
        const bool resumed = after && after_made == made;
        std::string sql = std::string("SELECT p.* FROM papers p WHERE (p.origin <> 'generated') = ? AND ") + LATEST_VERSION;
        if (resumed) sql += " AND (p.grade, p.subject, p.title, p.paper_id) > (?, ?, ?, ?)";
        sql += " ORDER BY p.grade, p.subject, p.title, p.paper_id LIMIT ?";
        sqlite::Statement query(conn_, sql);
        int index = 0;
        query.bind(++index, made ? 0 : 1);
        if (resumed) {
            query.bind(++index, after->grade);
            query.bind(++index, after->subject);
            query.bind(++index, after->title);
            query.bind(++index, after->paper_id);
        }
        query.bind(++index, count - static_cast<int>(papers.size()));
        while (query.step()) papers.push_back(_paper_record(query));
        if (static_cast<int>(papers.size()) >= count) break;
    }
    return papers;
}

std::optional<PaperRecord> Database::get_paper(const QString& paper_id, long long version) const
{
    sqlite::Statement query(conn_, "SELECT * FROM papers WHERE paper_id = ? AND version = ?");
    query.bind_all(paper_id, static_cast<qint64>(version));
    if (!query.step()) return std::nullopt;
    return _paper_record(query);
}

void Database::set_paper_active(const QString& paper_id, bool active)
{
    Change transaction(*this);
    sqlite::Statement(conn_, "UPDATE papers SET is_active = ? WHERE paper_id = ?")
        .bind_all(active ? 1 : 0, paper_id)
        .run();
    transaction.commit();
}

void Database::remove_paper(const QString& paper_id)
{
    // Only the rows go: attempts at the paper stay, and its files stay where they are.
    Change transaction(*this);
    sqlite::Statement(conn_, "DELETE FROM papers WHERE paper_id = ?").bind_all(paper_id).run();
    transaction.commit();
}

}  // namespace ilvor::storage

// Attempts, their autosaved and marked answers, and a parent's marks.
#include "core/base/format.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ilvor::storage {

namespace {

// Every read of attempts starts here: the paper's title and subject come from the
// exact version taken, and stay readable once that version is removed. The columns
// are in the order of Attempt's fields, which _attempt reads by position.
constexpr const char* _ATTEMPT_SQL =
    "SELECT a.id, a.student_id, a.paper_id, a.paper_version, a.started_at, a.submitted_at, a.status, a.score,\n"
    "    a.max_score, a.time_taken_s, COALESCE(p.title, a.paper_id), COALESCE(p.subject, ''), a.mode\n"
    "FROM attempts a\n"
    "LEFT JOIN papers p ON p.paper_id = a.paper_id AND p.version = a.paper_version";

// Every paper version a child took, each once, in order: a few seeks of the
// child's index of versions per version, from each one to the next, so that the
// cost follows the versions and not how many tests the child took of each (a
// DISTINCT would step over every test).
#define NEXT_VERSION \
    "(SELECT MIN(paper_version) FROM attempts WHERE student_id = ?1 AND paper_id = t.paper_id " \
    "AND paper_version > t.version)"
#define NEXT_PAPER "(SELECT MIN(paper_id) FROM attempts WHERE student_id = ?1 AND paper_id > t.paper_id)"
constexpr const char* CHILD_VERSIONS =
    "WITH RECURSIVE taken(paper_id, version) AS ("
    " SELECT * FROM (SELECT paper_id, paper_version FROM attempts WHERE student_id = ?1"
    "  ORDER BY paper_id, paper_version LIMIT 1)"
    " UNION ALL"
    " SELECT IIF(" NEXT_VERSION " IS NULL, " NEXT_PAPER ", t.paper_id),"
    "  IFNULL(" NEXT_VERSION ", (SELECT paper_version FROM attempts WHERE student_id = ?1"
    "   AND paper_id > t.paper_id ORDER BY paper_id, paper_version LIMIT 1))"
    " FROM taken t WHERE t.paper_id IS NOT NULL"
    ") SELECT paper_id, version FROM taken WHERE paper_id IS NOT NULL";
#undef NEXT_VERSION
#undef NEXT_PAPER

// The paper versions an attempts read needs: only those that `taken` (a read
// of attempts' paper_id and paper_version) names, through the papers' key, or
// all of them when it names none.
std::string papers_of(const char* columns, const std::string& taken = {})
{
    std::string sql = std::string("SELECT ") + columns + " FROM papers";
    if (!taken.empty()) sql += " WHERE (paper_id, version) IN (" + taken + ")";
    return sql;
}

void write_text(const std::string& utf8, QString& out)
{
    out += u'"';
    // UTF-16 units: a character beyond U+FFFF comes out as its surrogate pair.
    for (const QChar c : QString::fromStdString(utf8)) {
        switch (c.unicode()) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
}

void write_value(const Json& value, QString& out)
{
    switch (value.type()) {
    case Json::value_t::boolean: out += value.get<bool>() ? QLatin1String("true") : QLatin1String("false"); break;
    case Json::value_t::number_integer: out += QString::number(value.get<long long>()); break;
    case Json::value_t::number_unsigned: out += QString::number(value.get<unsigned long long>()); break;
    case Json::value_t::number_float: {
        // A value that is no finite number has no JSON text; null keeps the stored text readable.
        const double number = value.get<double>();
        out += std::isfinite(number) ? format::float_text(number) : QStringLiteral("null");
        break;
    }
    case Json::value_t::string: write_text(value.get_ref<const std::string&>(), out); break;
    case Json::value_t::array: {
        out += u'[';
        bool first = true;
        for (const Json& element : value) {
            if (!first) out += QLatin1String(", ");
            first = false;
            write_value(element, out);
        }
        out += u']';
        break;
    }
    case Json::value_t::object: {
        out += u'{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += QLatin1String(", ");
            first = false;
            write_text(key, out);
            out += QLatin1String(": ");
            write_value(member, out);
        }
        out += u'}';
        break;
    }
    default: out += QLatin1String("null"); break;
    }
}

// The grading status in a column. The usual statuses share one QString each rather
// than allocating a copy for every answer read.
std::optional<QString> grading_status(const sqlite::Statement& row, int column)
{
    if (row.is_null(column)) return std::nullopt;
    static const std::array<std::pair<QByteArray, QString>, 3> known = {
        {{grading::AUTO.toUtf8(), grading::AUTO},
         {grading::QUEUED.toUtf8(), grading::QUEUED},
         {PARENT_OVERRIDE.toUtf8(), PARENT_OVERRIDE}}};
    const std::string_view text = row.get_utf8(column);
    for (const auto& [utf8, status] : known)
        if (text == std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))) return status;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The order SQLite gives two texts: their UTF-8 bytes, that is code points. UTF-16
// units differ from it only where a surrogate meets a unit from U+E000 on.
int code_point_compare(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Text keys looked up by their UTF-8 bytes without making a string first.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

QString status_after(int pending)
{
    return pending != 0 ? GRADING_PENDING : GRADED;
}

// Sets a parent's mark of one stored answer, after checking it lies between 0
// and the answer's maximum; the attempt's total is left to the caller.
void set_mark(sqlite3* conn, qint64 attempt_id, const QString& question_id, double score)
{
    double maximum = 0;
    {
        sqlite::Statement query(conn, "SELECT max_score FROM responses WHERE attempt_id = ? AND question_id = ?");
        query.bind_all(attempt_id, question_id);
        if (!query.step()) throw KeyError(question_id);
        maximum = query.get_optional_double(0).value_or(0.0);
    }
    if (!(score >= 0 && score <= maximum))
        throw ValueError(QStringLiteral("Mark must be between 0 and the question's marks"));
    sqlite::Statement(conn,
                      "UPDATE responses SET score = ?, grading_status = 'parent_override', graded_at = ?\n"
                      "WHERE attempt_id = ? AND question_id = ?")
        .bind_all(score, detail::now(), attempt_id, question_id)
        .run();
}

}  // namespace

QString response_text(const Json& response)
{
    QString out;
    write_value(response, out);
    return out;
}

Attempt Database::_attempt(const sqlite::Statement& row)
{
    return Attempt{row.get_int(0),
                   row.get_int(1),
                   row.get_text(2),
                   row.get_int(3),
                   row.get_text(4),
                   row.get_optional_text(5),
                   row.get_text(6),
                   row.get_optional_double(7),
                   row.get_optional_double(8),
                   row.get_optional_int(9),
                   row.get_text(10),
                   row.get_text(11),
                   row.get_text(12)};
}

qint64 Database::start_attempt(qint64 student_id, const paper::Paper& paper, const QString& mode)
{
    Change transaction(*this);
    sqlite::Statement(conn_,
                      "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, status, mode)\n"
                      "VALUES (?, ?, ?, ?, 'in_progress', ?)")
        .bind_all(student_id, paper.paper_id, static_cast<qint64>(paper.version), detail::now(), mode)
        .run();
    const qint64 id = conn_.last_insert_rowid();
    transaction.commit();
    return id;
}

void Database::save_response(qint64 attempt_id, const QString& question_id, const Json& response)
{
    Change transaction(*this);
    sqlite::Statement(conn_,
                      "INSERT INTO responses (attempt_id, question_id, response_json) VALUES (?, ?, ?) "
                      "ON CONFLICT (attempt_id, question_id) DO UPDATE SET response_json = excluded.response_json")
        .bind_all(attempt_id, question_id, response_text(response))
        .run();
    transaction.commit();
}

void Database::submit_attempt(qint64 attempt_id, const Responses& responses, const grading::AttemptResult& result,
                              qint64 time_taken_s)
{
    static const Json NO_RESPONSE;
    const QString now = detail::now();
    Change transaction(*this);
    sqlite::Statement answer(conn_,
                             "INSERT INTO responses (attempt_id, question_id, response_json, score, max_score, "
                             "grading_status, graded_at) VALUES (?, ?, ?, ?, ?, ?, ?) "
                             "ON CONFLICT (attempt_id, question_id) DO UPDATE SET "
                             "response_json = excluded.response_json, score = excluded.score, "
                             "max_score = excluded.max_score, grading_status = excluded.grading_status, "
                             "graded_at = excluded.graded_at");
    for (const grading::QuestionResult& question : result.results) {
        const auto given = responses.find(question.question_id);
        const Json& response = given == responses.end() ? NO_RESPONSE : given->second;
        answer.reset();
        answer.bind_all(attempt_id, question.question_id, response_text(response), question.score, question.max_score,
                        question.status, question.score ? std::optional<QString>(now) : std::nullopt);
        answer.run();
    }
    sqlite::Statement(conn_,
                      "UPDATE attempts SET submitted_at = ?, status = ?, score = ?, max_score = ?, time_taken_s = ? "
                      "WHERE id = ?")
        .bind_all(now, status_after(result.pending()), result.score(), result.max_score(), time_taken_s, attempt_id)
        .run();
    transaction.commit();
}

std::optional<Attempt> Database::get_attempt(qint64 attempt_id) const
{
    sqlite::Statement query(conn_, std::string(_ATTEMPT_SQL) + " WHERE a.id = ?");
    query.bind(1, attempt_id);
    if (!query.step()) return std::nullopt;
    return _attempt(query);
}

namespace {

// The titles and subjects of the paper versions a list of attempts names. The
// versions are few: each is read once and shared by every attempt of that
// version rather than joined and copied row by row.
class VersionTitles {
public:
    struct Titles {
        long long version = 0;
        QString paper_id;
        QString title;
        QString subject;
    };

    // Reads the versions `query` gives (paper id, version, title, subject).
    void read(sqlite::Statement& query)
    {
        while (query.step())
            papers_[std::string(query.get_utf8(0))].push_back(
                Titles{query.get_int(1), query.get_text(0), query.get_text(2), query.get_text(3)});
    }

    // The version's titles; none when it is not registered.
    const Titles* find(std::string_view paper_id, long long version) const
    {
        const auto found = papers_.find(paper_id);
        if (found == papers_.end()) return nullptr;
        for (const Titles& titles : found->second)
            if (titles.version == version) return &titles;
        return nullptr;
    }

private:
    // By paper id, then version (nearly always one), looked up by the id's UTF-8 bytes.
    std::unordered_map<std::string, std::vector<Titles>, TextHash, std::equal_to<>> papers_;
};

// The rows a list of attempts reads: the end of its statements (from FROM on)
// and what they bind. A child's attempts are read through the index
// attempts_by_child in the list's order; a page of the results list (the newest
// handed-in ones) only as many as asked for. The family's list reads its rows
// backwards in the table's order, which is nearly always newest first already.
struct ListedRows {
    std::optional<qint64> student_id;
    std::optional<std::size_t> limit;
    const std::optional<AttemptKey>& older_than;
    bool child_page = false;
    std::string sql;

    // With `from_oldest`, a child's page is read from the old end of the list:
    // the rows before `key` in it (newer), oldest first.
    ListedRows(std::optional<qint64> student, bool submitted_only, std::optional<std::size_t> most,
               const std::optional<AttemptKey>& key, bool from_oldest = false)
        : student_id(student), limit(most), older_than(key), child_page(student && submitted_only && most)
    {
        sql = " FROM attempts WHERE 1 = 1";
        if (student_id) sql += " AND student_id = ?1";
        if (submitted_only) sql += " AND submitted_at IS NOT NULL";
        if (child_page && older_than) sql += from_oldest ? " AND (started_at, id) > (?2, ?3)" : " AND (started_at, id) < (?2, ?3)";
        sql += !student_id ? " ORDER BY id DESC"
               : child_page && from_oldest ? " ORDER BY started_at, id"
                                           : " ORDER BY started_at DESC, id DESC";
        if (child_page) sql += " LIMIT ?4";
    }

    void bind(sqlite::Statement& statement) const
    {
        if (student_id) statement.bind(1, *student_id);
        if (child_page && older_than) statement.bind(2, older_than->started_at).bind(3, older_than->id);
        if (child_page) statement.bind(4, static_cast<qint64>(*limit));
    }
};

// The titles the rows need. A page's are those of its own rows; a child's
// whole list needs every version the child took; the family's, every version.
VersionTitles titles_of(sqlite3* conn, const ListedRows& rows)
{
    const std::string taken = rows.child_page ? "SELECT paper_id, paper_version" + rows.sql
                              : rows.student_id ? std::string(CHILD_VERSIONS)
                                                : std::string();
    sqlite::Statement query(conn, papers_of("paper_id, version, title, subject", taken));
    rows.bind(query);
    VersionTitles titles;
    titles.read(query);
    return titles;
}

// Newest start first, then highest id. Start stamps compare by code points, as
// SQLite compares texts, whatever their form: the one place the list's order
// is defined.
bool newer_than(const QString& a_started, qint64 a_id, const QString& b_started, qint64 b_id)
{
    if (const int order = code_point_compare(a_started, b_started); order != 0) return order > 0;
    return a_id > b_id;
}

bool newer(const Attempt& a, const Attempt& b)
{
    return newer_than(a.started_at, a.id, b.started_at, b.id);
}

// Builds attempts from the rows of `query` (id, student_id, paper_id,
// paper_version, started_at, submitted_at, status, score, max_score,
// time_taken_s, mode), with the titles of their versions.
class AttemptReader {
public:
    AttemptReader(sqlite::Statement& query, const VersionTitles& titles) : query_(query), titles_(titles) {}

    // The row the query stands on, its start stamp read already.
    void read(Attempt& attempt, QString started_at) const
    {
        attempt.id = query_.get_int(0);
        attempt.student_id = query_.get_int(1);
        attempt.paper_version = query_.get_int(3);
        if (const VersionTitles::Titles* titles = titles_.find(query_.get_utf8(2), attempt.paper_version)) {
            attempt.paper_id = titles->paper_id;
            attempt.paper_title = titles->title;
            attempt.subject = titles->subject;
        } else {
            // The version is no longer registered: the paper id stands in for its title.
            static const QString no_subject = QStringLiteral("");
            attempt.paper_id = query_.get_text(2);
            attempt.paper_title = attempt.paper_id;
            attempt.subject = no_subject;
        }
        attempt.started_at = std::move(started_at);
        attempt.submitted_at = query_.get_optional_text(5);
        attempt.status = _shared_text(6);
        attempt.score = query_.get_optional_double(7);
        attempt.max_score = query_.get_optional_double(8);
        attempt.time_taken_s = query_.get_optional_int(9);
        attempt.mode = _shared_text(10);
    }

private:
    // The usual states and modes share one QString each.
    QString _shared_text(int column) const
    {
        static const std::array<QString, 5> known_texts = {IN_PROGRESS, GRADING_PENDING, GRADED, MODE_TEST,
                                                           MODE_PRACTICE};
        const std::string_view text = query_.get_utf8(column);
        for (const QString& known : known_texts)
            if (known.size() == static_cast<qsizetype>(text.size()) && known == QLatin1String(text.data(), known.size()))
                return known;
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    sqlite::Statement& query_;
    const VersionTitles& titles_;
};

// Whether the row `query` stands on, started at `started_at`, comes after
// `older_than` in the list.
bool after_key(const std::optional<AttemptKey>& older_than, const sqlite::Statement& query, const QString& started_at)
{
    return !older_than || newer_than(older_than->started_at, older_than->id, started_at, query.get_int(0));
}

// Every row the query gives, from `older_than` on.
std::vector<Attempt> read_every_row(sqlite::Statement& query, const AttemptReader& reader,
                                    const std::optional<AttemptKey>& older_than)
{
    std::vector<Attempt> attempts;
    while (query.step()) {
        if (older_than && !after_key(older_than, query, query.get_text(4))) continue;
        // Ids count up from 1, so the first (highest) id bounds the number of rows:
        // room for them all at once spares moving every attempt as the list grows
        // (which took most of the time). Room never written to is never brought
        // into memory; what is far too much is given back below.
        if (attempts.empty())
            attempts.reserve(static_cast<std::size_t>(std::clamp<qint64>(query.get_int(0), 1, 1 << 15)));
        reader.read(attempts.emplace_back(), query.get_text(4));
    }
    if (attempts.size() < attempts.capacity() / 8) attempts.shrink_to_fit();
    return attempts;
}

// Only the newest `limit` rows from `older_than` on, built in full: a heap
// whose front is the oldest kept, so that a row is read in full only when it
// is newer than that one.
std::vector<Attempt> read_newest_rows(sqlite::Statement& query, const AttemptReader& reader, std::size_t limit,
                                      const std::optional<AttemptKey>& older_than)
{
    std::vector<Attempt> attempts;
    while (query.step()) {
        QString started_at = query.get_text(4);
        if (!after_key(older_than, query, started_at)) continue;
        if (attempts.size() == limit) {
            const Attempt& oldest = attempts.front();
            if (!newer_than(started_at, query.get_int(0), oldest.started_at, oldest.id)) continue;
            std::pop_heap(attempts.begin(), attempts.end(), newer);
            attempts.pop_back();
        }
        reader.read(attempts.emplace_back(), std::move(started_at));
        std::push_heap(attempts.begin(), attempts.end(), newer);
    }
    return attempts;
}

// The rows `rows` names, in list_attempts' order.
std::vector<Attempt> read_listed(sqlite3* conn, const ListedRows& rows)
{
    const std::optional<std::size_t>& limit = rows.limit;
    const std::optional<AttemptKey>& older_than = rows.older_than;
    if (limit == std::size_t(0)) return {};
    const VersionTitles titles = titles_of(conn, rows);
    sqlite::Statement query(
        conn, "SELECT id, student_id, paper_id, paper_version, started_at, submitted_at, status, score, max_score, "
               "time_taken_s, mode" + rows.sql);
    rows.bind(query);
    const AttemptReader reader(query, titles);

    std::vector<Attempt> attempts;
    if (rows.child_page) {
        // The query itself keeps to the page.
        while (query.step()) reader.read(attempts.emplace_back(), query.get_text(4));
    } else if (!limit) {
        attempts = read_every_row(query, reader, older_than);
    } else {
        attempts = read_newest_rows(query, reader, *limit, older_than);
    }
    // The rows are put in order here if need be.
    if (!std::is_sorted(attempts.begin(), attempts.end(), newer)) std::sort(attempts.begin(), attempts.end(), newer);
    return attempts;
}

}  // namespace

std::vector<Attempt> Database::list_attempts(std::optional<qint64> student_id, bool submitted_only,
                                            std::optional<std::size_t> limit,
                                            const std::optional<AttemptKey>& older_than) const
{
    return read_listed(conn_.handle(), ListedRows(student_id, submitted_only, limit, older_than));
}

std::vector<Attempt> Database::list_oldest_attempts(qint64 student_id, std::size_t limit,
                                                    const std::optional<AttemptKey>& newer_than) const
{
    return read_listed(conn_.handle(), ListedRows(student_id, true, limit, newer_than, true));
}

std::vector<PaperRecord> Database::taken_paper_versions(qint64 student_id) const
{
    // The cost follows what the child took, not how many tests the family took
    // or papers are registered.
    sqlite::Statement query(conn_, papers_of("*", CHILD_VERSIONS));
    query.bind(1, student_id);
    std::vector<PaperRecord> papers;
    while (query.step()) papers.push_back(_paper_record(query));
    return papers;
}

std::vector<AttemptScore> Database::attempt_scores(qint64 student_id) const
{
    // The subject of each paper version, shared by its attempts.
    std::unordered_map<std::string, std::vector<std::pair<long long, QString>>, TextHash, std::equal_to<>> subjects;
    {
        sqlite::Statement query(conn_, papers_of("paper_id, version, subject", CHILD_VERSIONS));
        query.bind(1, student_id);
        while (query.step())
            subjects[std::string(query.get_utf8(0))].emplace_back(query.get_int(1), query.get_text(2));
    }
    static const QString no_subject = QStringLiteral("");
    const auto subject_of = [&](std::string_view paper_id, long long version) -> const QString& {
        const auto found = subjects.find(paper_id);
        if (found != subjects.end())
            for (const auto& [known, subject] : found->second)
                if (known == version) return subject;
        return no_subject;
    };

    // The index attempts_by_child holds every column read here, in this order.
    sqlite::Statement query(conn_,
                            "SELECT paper_id, paper_version, score, max_score, status = ? FROM attempts "
                            "WHERE student_id = ? AND submitted_at IS NOT NULL ORDER BY started_at DESC, id DESC");
    query.bind_all(GRADING_PENDING, student_id);
    // Room for them all at once: growing the list row by row moved every score
    // read so far several times over, which took most of the time.
    std::vector<AttemptScore> scores;
    scores.reserve(static_cast<std::size_t>(std::max<qint64>(count_attempts(student_id), 0)));
    while (query.step())
        scores.push_back({subject_of(query.get_utf8(0), query.get_int(1)), query.get_optional_double(2),
                          query.get_optional_double(3), query.get_int(4) != 0});
    return scores;
}

std::map<QString, StoredAnswer> Database::get_responses(qint64 attempt_id) const
{
    sqlite::Statement query(conn_,
                            "SELECT question_id, response_json, score, max_score, grading_status, feedback "
                            "FROM responses WHERE attempt_id = ?");
    query.bind(1, attempt_id);
    std::map<QString, StoredAnswer> answers;
    while (query.step()) {
        const std::optional<QString> text = query.get_optional_text(1);
        StoredAnswer answer;
        if (text && !text->isEmpty()) {
            try {
                answer.response = json::parse(text->toUtf8());
            } catch (const ValueError&) {
                answer.unreadable = true;
            }
        }
        answer.score = query.get_optional_double(2);
        answer.max_score = query.get_optional_double(3);
        answer.status = query.get_optional_text(4);
        answer.feedback = query.get_optional_text(5);
        answers.emplace(query.get_text(0), std::move(answer));
    }
    return answers;
}

std::map<QString, AnswerMarks> Database::get_marks(qint64 attempt_id) const
{
    if (!marks_query_)
        marks_query_ = std::make_unique<sqlite::Statement>(
            conn_, "SELECT question_id, score, max_score, grading_status FROM responses WHERE attempt_id = ?");
    sqlite::Statement& query = *marks_query_;
    // Reset however the reading ends, so that no read stays open between calls.
    const struct ResetAfter {
        sqlite::Statement& query;
        ~ResetAfter() { query.reset(); }
    } reset_after{query};

    query.bind(1, attempt_id);
    std::map<QString, AnswerMarks> marks;
    while (query.step()) {
        // Rows come in question id order, so the new entry usually belongs at the end.
        marks.emplace_hint(marks.end(), query.get_text(0),
                           AnswerMarks{query.get_optional_double(1), query.get_optional_double(2),
                                       grading_status(query, 3)});
    }
    return marks;
}

void Database::delete_attempt(qint64 attempt_id)
{
    Change transaction(*this);
    sqlite::Statement(conn_, "DELETE FROM attempts WHERE id = ?").bind_all(attempt_id).run();
    transaction.commit();
}

void Database::override_score(qint64 attempt_id, const QString& question_id, double score)
{
    override_scores(attempt_id, {{question_id, score}});
}

void Database::override_scores(qint64 attempt_id, const std::map<QString, double>& scores)
{
    if (scores.empty()) return;
    Change transaction(*this);
    for (const auto& [question_id, score] : scores) set_mark(conn_.handle(), attempt_id, question_id, score);
    // The attempt's total and state once, whatever the number of marks.
    _recalculate(attempt_id);
    transaction.commit();
}

void Database::_recalculate(qint64 attempt_id)
{
    double total = 0;
    int queued = 0;
    {
        sqlite::Statement sums(conn_,
                               "SELECT COALESCE(SUM(score), 0), SUM(CASE WHEN grading_status = 'queued' THEN 1 ELSE 0 "
                               "END) FROM responses WHERE attempt_id = ?");
        sums.bind(1, attempt_id);
        sums.step();
        total = sums.get_double(0);
        queued = static_cast<int>(sums.get_optional_int(1).value_or(0));
    }
    sqlite::Statement(conn_, "UPDATE attempts SET score = ?, status = ? WHERE id = ?")
        .bind_all(total, status_after(queued), attempt_id)
        .run();
}

}  // namespace ilvor::storage

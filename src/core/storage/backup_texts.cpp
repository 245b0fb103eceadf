#include "core/storage/backup_texts.h"

#include "core/base/errors.h"
#include "core/base/unicode.h"
#include "core/papers/paper_bounds.h"
#include "core/storage/typed_limits.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ilvor::storage {

namespace {

// The texts the program writes where no one types, by their form.
constexpr qsizetype STAMP = 25;              // "2024-05-01T08:00:00+00:00" (clock::utc_stamp)
constexpr qsizetype DAY = 10;                // "2024-05-01"
constexpr qsizetype WORD = 32;               // a word of its own: a test's state, a question's kind
constexpr qsizetype FILE_NAME = 255;         // a photo's file name in the avatars folder
constexpr qsizetype PATH = 32767;            // the longest path a system opens a file by
constexpr qsizetype SETTING_NAME = 64;       // "child_passcode:<id>" and the option names
constexpr qsizetype TEXT = paper::MAX_TEXT;  // an id, a title, a subject, a topic of a paper
constexpr qsizetype LONG_TEXT = paper::MAX_LONG_TEXT;

using enum Writer;

// Every text column of the program's schema, of every version. The texts
// inside a stored answer are bounded one by one (ANSWER_TEXTS), not the answer.
constexpr TextBound BOUNDS[] = {
    {"students", "name", typed_limits::CHILD_NAME, "a child's name", typing},
    {"students", "created_at", STAMP, "the time a child was added", program},
    {"students", "birthday", DAY, "a child's birthday", program},
    {"students", "school", typed_limits::SCHOOL, "a school", typing},
    {"students", "class_section", typed_limits::CLASS_SECTION, "a class or section", typing},
    {"students", "avatar", FILE_NAME, "a child's picture", program},
    {"students", "colour", WORD, "a child's colour", program},
    {"papers", "paper_id", TEXT, "a paper's id", paper},
    {"papers", "title", TEXT, "a paper's title", paper},
    {"papers", "subject", TEXT, "a paper's subject", paper},
    {"papers", "origin", WORD, "where a paper came from", program},
    {"papers", "package_path", PATH, "a paper's file", program},
    {"papers", "installed_at", STAMP, "the time a paper was added", program},
    {"attempts", "paper_id", TEXT, "a test's paper id", paper},
    {"attempts", "started_at", STAMP, "the time a test was started", program},
    {"attempts", "submitted_at", STAMP, "the time a test was handed in", program},
    {"attempts", "status", WORD, "a test's state", program},
    {"attempts", "mode", WORD, "a test's mode", program},
    {"responses", "question_id", TEXT, "a question's id", paper},
    {"responses", "response_json", LONG_TEXT, "an answer", paper},
    {"responses", "grading_status", WORD, "an answer's marking state", program},
    {"responses", "feedback", LONG_TEXT, "a note on an answer", paper},
    {"responses", "grader_meta", LONG_TEXT, "how an answer was marked", program},
    {"responses", "graded_at", STAMP, "the time an answer was marked", program},
    {"settings", "key", SETTING_NAME, "a setting's name", program},
    {"settings", "value", TEXT, "a setting", program},
    {"paper_questions", "paper_id", TEXT, "a paper's id", paper},
    {"paper_questions", "question_id", TEXT, "a question's id", paper},
    {"paper_questions", "type", WORD, "a question's kind", program},
    {"paper_questions", "topic", TEXT, "a question's topic", paper},
    {"attempt_counts", "start_day", DAY, "the day a test was started", program},
    {"area_counts", "paper_id", TEXT, "a paper's id", paper},
    {"area_counts", "area", WORD, "a kind of count", program},
    {"area_counts", "key", TEXT, "a topic's key", paper},
    {"area_counts", "name", TEXT, "a topic's name", paper},
    {"area_counts", "first_started", STAMP, "the time a test was started", program},
    {"day_counts", "day", DAY, "a day of tests", program},
    {"day_counts", "first_submitted", STAMP, "the time a test was handed in", program},
    {"day_counts", "last_submitted", STAMP, "the time a test was handed in", program},
    {"subject_counts", "subject", TEXT, "a paper's subject", paper},
};

const TextBound& ANSWER_TEXTS = BOUNDS[19];
static_assert(std::string_view(BOUNDS[19].table) == "responses" && std::string_view(BOUNDS[19].column) == "response_json");

QString bound_words(Writer writer)
{
    switch (writer) {
    case typing: return QStringLiteral("anyone can type in Ilvor Prax");
    case paper: return QStringLiteral("a paper may hold in Ilvor Prax");
    case program: return QStringLiteral("Ilvor Prax writes there");
    }
    return {};
}

const QString CHANGED = QStringLiteral("It was changed outside Ilvor Prax: ");

[[noreturn]] void refuse_longer(const TextBound& bound)
{
    throw ValueError(CHANGED + QStringLiteral("%1 in it is longer than %2 (at most %3 characters).")
                                   .arg(QString::fromLatin1(bound.what), bound_words(bound.writer),
                                        QString::number(bound.max_chars)));
}

[[noreturn]] void refuse_overloaded(const TextBound& bound)
{
    throw ValueError(CHANGED + QStringLiteral("%1 in it carries more marks on one letter than %2.")
                                   .arg(QString::fromLatin1(bound.what), bound_words(bound.writer)));
}

// How many characters past the bound are read to find the last whole letter
// before it: a letter's marks after it, up to what one letter may carry.
constexpr int CUT_LOOKAHEAD = 64;

// The written answers longer than ?1 characters: each row's id and the start
// of its text, ?2 characters, enough to find where to cut it. The length of the
// stored JSON is looked at first: an answer no longer cannot hold a longer text.
const char* const LONG_WRITTEN_ANSWERS =
    "SELECT rowid, substr(json_extract(response_json, '$'), 1, ?2) FROM main.responses "
    "WHERE length(response_json) > ?1 AND json_valid(response_json) AND json_type(response_json) = 'text' "
    "AND length(json_extract(response_json, '$')) > ?1";

// The start of a written answer (at least a character past the bound) cut to
// the bound at the end of a whole letter.
QString cut_written_answer(const QString& start)
{
    return unicode::whole_letters_within(start, ANSWER_TEXTS.max_chars);
}

// Each text inside a stored answer that may be past its bound or carry
// marks: longer than ?1 characters, or not all ASCII. Only an answer that is
// itself longer than ?1, holds a character outside ASCII or writes one as an
// escape ("\u") can hold one, and only such an answer is read as JSON; an
// answer that is not JSON is read as no answer wherever answers are read.
// Gives the text, whether it is longer, and whether it is the whole answer.
const char* const ANSWER_TEXTS_TO_READ =
    "SELECT t.atom, length(t.atom) > ?1, t.parent IS NULL FROM "
    "(SELECT response_json AS answer FROM main.responses WHERE typeof(response_json) = 'text' AND "
    "(length(response_json) > ?1 OR length(CAST(response_json AS BLOB)) <> length(response_json) OR "
    "instr(response_json, '\\u') > 0) AND json_valid(response_json)) AS r, "
    "json_tree(r.answer) AS t WHERE t.type = 'text' AND "
    "(length(t.atom) > ?1 OR length(CAST(t.atom AS BLOB)) <> length(t.atom))";

void check_answer_texts(const sqlite::Connection& backup)
{
    sqlite::Statement texts(backup, ANSWER_TEXTS_TO_READ);
    texts.bind(1, qint64(ANSWER_TEXTS.max_chars));
    while (texts.step()) {
        const bool longer = texts.get_int(1) != 0, whole = texts.get_int(2) != 0;
        // A written answer longer than the box now takes was typed before the
        // box had its bound: it is taken, and cut to the bound as the backup is
        // restored, when what is kept of it is a text the box takes.
        if (longer && !whole) refuse_longer(ANSWER_TEXTS);
        if (longer && unicode::overloaded_character(
                          texts.get_text(0).left(2 * (ANSWER_TEXTS.max_chars + CUT_LOOKAHEAD))))
            refuse_longer(ANSWER_TEXTS);
        if (!longer && unicode::overloaded_character(texts.get_utf8(0))) refuse_overloaded(ANSWER_TEXTS);
    }
}

// One pass over `table`, refusing the first text of its `columns` past its
// bound or stored as something other than text, or with a letter carrying
// more than one may. Only a text of more bytes than characters can carry a
// mark, and only such a text is read.
void check_table(const sqlite::Connection& backup, const std::string& table,
                 const std::vector<const TextBound*>& columns)
{
    std::string flags, where;
    for (const TextBound* bound : columns) {
        const std::string c = std::string("\"") + bound->column + "\"";
        const std::string most = std::to_string(bound->max_chars);
        const std::string bytes = "length(CAST(" + c + " AS BLOB))";
        std::string past = "typeof(" + c + ") NOT IN ('text', 'null')";
        std::string marked = "0";
        if (bound != &ANSWER_TEXTS) {  // an answer's texts are bounded one by one (check_answer_texts)
            past = "(" + past + " OR length(" + c + ") > " + most + " OR " + bytes + " > 4 * " + most + ")";
            marked = bytes + " <> length(" + c + ")";
        }
        flags += (flags.empty() ? "" : ", ") + past + ", CASE WHEN " + marked + " THEN " + c + " END";
        where += (where.empty() ? "" : " OR ") + past + " OR " + marked;
    }
    sqlite::Statement rows(backup, "SELECT " + flags + " FROM main.\"" + table + "\" WHERE " + where);
    while (rows.step()) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (rows.get_int(int(2 * i)) != 0) refuse_longer(*columns[i]);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (!rows.is_null(int(2 * i + 1)) && unicode::overloaded_character(rows.get_utf8(int(2 * i + 1))))
                refuse_overloaded(*columns[i]);
    }
}

}  // namespace

const TextBound& text_bound(const QString& table, const QString& column)
{
    for (const TextBound& bound : BOUNDS)
        if (table.compare(QLatin1String(bound.table), Qt::CaseInsensitive) == 0 &&
            column.compare(QLatin1String(bound.column), Qt::CaseInsensitive) == 0)
            return bound;
    throw std::logic_error("no bound for the text column " + table.toStdString() + "." + column.toStdString());
}

std::vector<std::pair<QString, QString>> text_columns(const sqlite::Connection& conn)
{
    sqlite::Statement query(conn, "SELECT m.name, c.name FROM main.sqlite_schema AS m, pragma_table_info(m.name) AS c "
                                  "WHERE m.type = 'table' AND upper(c.type) = 'TEXT' ORDER BY m.rowid, c.cid");
    std::vector<std::pair<QString, QString>> columns;
    while (query.step()) columns.emplace_back(query.get_text(0), query.get_text(1));
    return columns;
}

void check_texts(const sqlite::Connection& backup)
{
    // Tables and columns are named in the queries only as the list above spells them.
    std::map<std::string, std::vector<const TextBound*>> by_table;
    for (const auto& [table, column] : text_columns(backup)) {
        const TextBound& bound = text_bound(table, column);
        by_table[bound.table].push_back(&bound);
    }
    for (const auto& [table, columns] : by_table) check_table(backup, table, columns);
    if (by_table.count(ANSWER_TEXTS.table)) check_answer_texts(backup);
}

qsizetype written_answer_bound()
{
    return ANSWER_TEXTS.max_chars;
}

std::vector<std::pair<qint64, QString>> cut_written_answers(const sqlite::Connection& backup)
{
    std::vector<std::pair<qint64, QString>> cut;
    sqlite::Statement written(backup, LONG_WRITTEN_ANSWERS);
    written.bind(1, qint64(ANSWER_TEXTS.max_chars));
    written.bind(2, qint64(ANSWER_TEXTS.max_chars + CUT_LOOKAHEAD));
    while (written.step()) cut.emplace_back(written.get_int(0), cut_written_answer(written.get_text(1)));
    return cut;
}

}  // namespace ilvor::storage

#pragma once
// The bound of every text column of the program's schema, and the check of a
// backup's texts against them (backup_bounds.h, "texts"). A text is no longer
// than its field lets anyone type (typed_limits.h), than a paper may hold it
// (paper_bounds.h), or than the program writes it where no one types (a
// timestamp's fixed form, a day, a word of its own such as a test's state, a
// file's path); each text inside a stored answer is no longer than a paper's
// longest text; and no letter of any of them carries more than one may
// (unicode.h). Only a written answer (an answer of one text) typed longer
// before its box had a bound is taken: it is cut to the bound at a whole
// letter when the backup is restored (cut_long_answers).

#include "core/storage/sqlite.h"

#include <QString>

#include <vector>

namespace ilvor::storage {

// Who writes a column's texts, which says how a refusal names its bound.
enum class Writer { typing, paper, program };

struct TextBound {
    const char* table;
    const char* column;
    qsizetype max_chars;  // characters (code points)
    const char* what;     // how a sentence names one of its texts: "a child's name"
    Writer writer;
};

// The bound of `column` of `table`; a std::logic_error naming the column when
// the program has none for it (a column added without a bound).
const TextBound& text_bound(const QString& table, const QString& column);

// The text columns of the tables in `conn` (table, column), in the schema's order.
std::vector<std::pair<QString, QString>> text_columns(const sqlite::Connection& conn);

// Refuses (a ValueError with the reason in the words the parent reads) a
// backup holding a text past its column's bound, a value that is no text in a
// text column, a letter carrying more than one may, or a text inside a stored
// answer longer than a paper's longest text other than a written answer that
// is cut as it is restored. Reads each table once; reads an answer as JSON only
// when it may hold a text past its bound or a letter carrying marks.
void check_texts(const sqlite::Connection& backup);

// The most characters a written answer keeps.
qsizetype written_answer_bound();

// The written answers of `backup` longer than written_answer_bound(): each
// row's id and its text cut to the bound at the end of a whole letter.
std::vector<std::pair<qint64, QString>> cut_written_answers(const sqlite::Connection& backup);

}  // namespace ilvor::storage

// The texts of a backup as it is restored: every text column of the program's
// schema held to its bound, or the backup refused with the reason; a written
// answer typed longer before its box had a bound cut at a whole letter.
#include "core/library/restore.h"
#include "core/marking/grading.h"
#include "core/storage/backup_texts.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"
#include "support/package_builder.h"
#include "support/paper_file.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::storage::Database;

namespace {

// A family of one child with every detail, one paper and a test of it handed
// in (so that every table holds a row), saved as a backup; and the family's
// live database the backup is restored over.
struct BackupTexts : ::testing::Test {
    BackupTexts()
    {
        Database family(work.filePath(QStringLiteral("family/family.db")));
        const qint64 child = family.add_student(QStringLiteral("Asha"), 2,
                                                {{"birthday", QStringLiteral("2016-04-01")},
                                                 {"school", QStringLiteral("Hill School")},
                                                 {"class_section", QStringLiteral("2B")},
                                                 {"avatar", QStringLiteral("builtin:3")},
                                                 {"colour", QStringLiteral("#3B82F6")}})
                                     .id;
        const paper::LoadedPaper loaded = ilvor::testing::register_paper_copy(
            family, ilvor::testing::write_paper_file(work.filePath(QStringLiteral("source")),
                                                     ilvor::testing::sample_paper("sums")));
        const qint64 attempt = family.start_attempt(child, loaded.paper);
        grading::AttemptResult result;
        for (const auto& question : loaded.paper.questions())
            result.results.push_back({question.id, question.marks, question.marks, grading::AUTO});
        family.submit_attempt(attempt, {}, result, 60);
        family.set_setting(QStringLiteral("daily_goal"), QStringLiteral("10"));
        family.backup_to(backup);
        Database(live).add_student(QStringLiteral("Zed"), 4);
    }

    // A copy of the backup with `sql` run on it.
    QString changed(const std::string& sql, const QString& name)
    {
        const QString copy = work.filePath(name + QStringLiteral(".ilvorbackup"));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(backup, copy));
        const sqlite::Connection conn(copy, SQLITE_OPEN_READWRITE);
        conn.exec(sql.c_str());
        return copy;
    }

    ilvor::testing::TempDataDir data;
    QTemporaryDir work;
    QString backup = work.filePath(QStringLiteral("family.ilvorbackup"));
    QString live = data.file(QStringLiteral("ilvor.db"));
};

// A text of exactly `chars` characters, a different one in each row: the
// column may be part of its table's key.
std::string text_of(qsizetype chars)
{
    const std::string n = std::to_string(chars);
    return "substr(hex(randomblob(16)) || printf('%.*c', " + n + ", 'x'), 1, " + n + ")";
}

}  // namespace

// Every text column of the schema the program makes has a bound: a column
// added without one fails here before any backup holding it is restored.
// Each column holding a text of its bound restores; one a character longer
// refuses the backup with the reason, naming the text and the bound.
TEST_F(BackupTexts, EveryTextColumnIsRestoredAtItsBoundAndRefusedPastIt)
{
    const sqlite::Connection own(live, SQLITE_OPEN_READONLY);
    const auto columns = storage::text_columns(own);
    const sqlite::Connection saved(backup, SQLITE_OPEN_READONLY);
    ASSERT_FALSE(columns.empty());
    for (const auto& [table, column] : columns) {
        SCOPED_TRACE((table + u'.' + column).toStdString());
        const storage::TextBound* bound = nullptr;
        ASSERT_NO_THROW(bound = &storage::text_bound(table, column));
        const std::string update = "UPDATE \"" + table.toStdString() + "\" SET \"" + column.toStdString() + "\" = ";
        const bool answer = table == QLatin1String("responses") && column == QLatin1String("response_json");
        // An answer's bound is each text's inside it; a written answer longer is cut, not refused.
        const std::string at_bound = answer ? "json_quote(" + text_of(bound->max_chars) + ")" : text_of(bound->max_chars);
        const std::string past = answer ? "json_array('a', " + text_of(bound->max_chars + 1) + ")"
                                        : text_of(bound->max_chars + 1);
        sqlite::Statement rows(saved, "SELECT COUNT(*) FROM \"" + table.toStdString() + '"');
        ASSERT_TRUE(rows.step());
        ASSERT_GT(rows.get_int(0), 0) << "the family holds no row to change";

        const QString whole = changed(update + at_bound, QStringLiteral("at_bound"));
        EXPECT_NO_THROW(restore::stage(whole, live));

        const QString longer = changed(update + past, QStringLiteral("past"));
        try {
            restore::stage(longer, live);
            ADD_FAILURE() << "restored";
        } catch (const ValueError& e) {
            const QString reason = QStringLiteral("It was changed outside Ilvor Prax: ") + QString::fromLatin1(bound->what) +
                                   QStringLiteral(" in it is longer than ");
            EXPECT_TRUE(e.message().contains(reason)) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("(at most %1 characters).").arg(bound->max_chars)))
                << e.message().toStdString();
        }
    }
}

// A written answer typed longer than the box takes before the box had its
// bound is cut to the bound at the end of a whole letter: an accent stays on
// its letter, an emoji family and a flag stay whole or go whole.
TEST_F(BackupTexts, AWrittenAnswerIsCutAtAWholeLetter)
{
    const qsizetype most = storage::written_answer_bound();
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xB3\xF0\x9F\x87\xB4");
    const struct Case {
        const char* what;
        QString tail;   // written after most - room letters 'w'
        qsizetype room;
        QString kept;   // what is left of the tail
    } cases[] = {
        {"an accent past the bound", QStringLiteral("cafe\u0301 au lait"), 4, QStringLiteral("caf")},
        {"an accent at the bound", QStringLiteral("cafe\u0301 au lait"), 5, QStringLiteral("cafe\u0301")},
        {"an accent inside a name", QStringLiteral("Rene\u0301e was here"), 4, QStringLiteral("Ren")},
        {"an emoji family", family + QStringLiteral(" at home"), 4, QString()},
        {"an emoji family at the bound", family + QStringLiteral(" at home"), 5, family},
        {"a flag", flag + flag + QStringLiteral(" flags"), 3, flag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString written = QString(most - c.room, u'w') + c.tail;
        const QString copy = changed("UPDATE responses SET response_json = json_quote('" + written.toStdString() +
                                         "') WHERE rowid = (SELECT MIN(rowid) FROM responses)",
                                     QStringLiteral("long_answer"));
        restore::stage(copy, live);
        const Database restored = restore::put_in_place(live);
        const std::optional<QString> answer = ilvor::testing::sql_text(
            restored, "SELECT json_extract(response_json, '$') FROM responses ORDER BY rowid LIMIT 1");
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, QString(most - c.room, u'w') + c.kept);
    }
}

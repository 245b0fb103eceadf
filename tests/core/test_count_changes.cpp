// The change funnel and counting afresh at their seams with the database.
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "core/storage/progress_rows.h"
#include "core/storage/storage.h"
#include "support/database_peek.h"
#include "support/logged_warnings.h"
#include "support/package_builder.h"
#include "support/paper_file.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <vector>

using namespace ilvor;

namespace {

// Counting afresh reads what it counts in several passes; while it does, the
// tables it reads refuse every write.
TEST(CountChanges, CountedTablesRefuseWritesWhileCounted)
{
    ilvor::testing::TempDataDir dir;
    storage::Database db(dir.file(QStringLiteral("t.db")));
    const qint64 child = db.add_student(QStringLiteral("Asha"), 3).id;
    {
        const auto held = ilvor::testing::DatabasePeek(db).hold_counted_tables();
        EXPECT_THROW(ilvor::testing::sql_exec(db, "UPDATE students SET name = 'B'"), SqliteError);
        EXPECT_THROW(ilvor::testing::sql_exec(db, "INSERT INTO responses (attempt_id, question_id) VALUES (1, 'q1')"),
                     SqliteError);
        EXPECT_THROW(db.add_student(QStringLiteral("Ravi"), 2), SqliteError);
        EXPECT_NO_THROW(ilvor::testing::sql_exec(db, "DELETE FROM day_counts"));  // the counts themselves are written
    }
    db.update_student(child, QStringLiteral("Asha K"), 3, {});
    EXPECT_EQ(db.get_student(child)->name, QStringLiteral("Asha K"));
    db.recount_progress();
    EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT COUNT(*) FROM sqlite_temp_schema WHERE name LIKE 'held_%'"), 0);
}

// Counting afresh reads the paper files a few at once; a file that cannot be
// read leaves its version's questions out (and is logged), the others are kept.
TEST(CountChanges, CountingAfreshKeepsTheQuestionsOfEveryFileThatOpens)
{
    ilvor::testing::TempDataDir dir;
    storage::Database db(dir.file(QStringLiteral("t.db")));
    constexpr int PAPERS = 9;
    for (int i = 0; i < PAPERS; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        const QString path = ilvor::testing::write_paper_file(places::papers_dir() + QLatin1Char('/') + id,
                                                              ilvor::testing::sample_paper(id));
        db.register_paper(paper::load_paper(path).paper, path, storage::ORIGIN_PURCHASED);
        if (i == 4) {
            ASSERT_TRUE(QFile::remove(path));
        }
    }
    ilvor::testing::sql_exec(db, "DELETE FROM paper_questions");
    const std::vector<QString> warnings = [&] {
        ilvor::testing::LoggedWarnings logged;
        db.recount_progress();
        return logged.taken();
    }();
    for (int i = 0; i < PAPERS; ++i)
        EXPECT_EQ(db.kept_questions(QStringLiteral("p%1").arg(i), 1).empty(), i == 4) << i;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Reading paper file 4 failed: "))) << warnings[0].toStdString();
}

}  // namespace

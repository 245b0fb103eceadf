// A new child's id: never one that tests made for a removed child still carry.
#include "core/storage/storage.h"

#include "core/papers/paper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using storage::Database;

namespace {

paper::Paper made_test(const QString& id)
{
    paper::Paper paper;
    paper.paper_id = id;
    paper.version = 1;
    paper.title = QStringLiteral("My test");
    paper.grade = 2;
    paper.subject = QStringLiteral("mathematics");
    paper.total_marks = 1;
    return paper;
}

std::vector<QString> paper_ids(const Database& db, qint64 student_id)
{
    std::vector<QString> ids;
    for (const auto& record : db.list_papers(std::nullopt, true, student_id)) ids.push_back(record.paper_id);
    return ids;
}

TEST(StudentIds, NewChildNeverInheritsTestsMadeForARemovedOne)
{
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("ilvor.db")));
    const auto ann = db.add_student(QStringLiteral("Ann"), 2);
    const auto bo = db.add_student(QStringLiteral("Bo"), 2);
    db.register_paper(made_test(QStringLiteral("mix-1")), QStringLiteral("x"), storage::ORIGIN_GENERATED, bo.id);
    db.delete_student(bo.id);

    const auto cy = db.add_student(QStringLiteral("Cy"), 2);
    EXPECT_GT(cy.id, bo.id);
    EXPECT_TRUE(paper_ids(db, cy.id).empty());
    EXPECT_EQ(paper_ids(db, bo.id), std::vector<QString>{QStringLiteral("mix-1")});
    EXPECT_EQ(db.get_student(ann.id)->name, "Ann");
}

TEST(StudentIds, IdsStayAboveEveryMadeTestAndEveryChild)
{
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("ilvor.db")));
    EXPECT_EQ(db.add_student(QStringLiteral("Ann"), 2).id, 1);  // a new family starts at 1

    // A test kept for a child removed long ago, with an id above every child's.
    db.register_paper(made_test(QStringLiteral("focus-1")), QStringLiteral("x"), storage::ORIGIN_GENERATED, 7);
    EXPECT_EQ(db.add_student(QStringLiteral("Bo"), 2).id, 8);
    // Tests for every child carry no id and change nothing.
    db.register_paper(made_test(QStringLiteral("mix-2")), QStringLiteral("x"), storage::ORIGIN_GENERATED);
    EXPECT_EQ(db.add_student(QStringLiteral("Cy"), 2).id, 9);
}

}  // namespace

// Registered papers whose files lie outside the papers folder and the sample
// papers, or are no regular file, as a database or a backup from elsewhere may
// name them: the child's papers page and the parent's question bank open at
// once and show those papers as not available.
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "support/package_builder.h"
#include "support/paper_file.h"
#include "support/ui/child_pages_fixture.h"
#include "support/ui/parent_support.h"
#include "support/ui/parent_tab_fixture.h"
#include "ui/pages/papers_page.h"
#include "ui/parent/question_bank.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::testing;

namespace {

QString make_pipe(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    return path;
}

class PaperLocationsPage : public ChildPages {
protected:
    // Registers a valid paper of this id and title under a path the test chose.
    void register_at(const QString& id, const QString& title, const QString& path)
    {
        const QString written = write_paper({.id = id, .title = title});
        db->register_paper(paper::load_paper(written).paper, path, storage::ORIGIN_PURCHASED);
        QFile::remove(written);
    }

    QTemporaryDir elsewhere;
    storage::Student mia = db->add_student(QStringLiteral("Mia"), 1);
};

}  // namespace

TEST_F(PaperLocationsPage, PapersOutsideThePapersFolderShowAsNotAvailable)
{
    add_paper({.id = "good", .title = "Good paper"});
    // A valid paper file, but outside the data folder's papers folder.
    const QString outside = elsewhere.filePath(QStringLiteral("outside.json"));
    ASSERT_TRUE(QFile::copy(write_paper({.id = "outside", .title = "Outside paper"}), outside));
    register_at(QStringLiteral("outside"), QStringLiteral("Outside paper"), outside);
    register_at(QStringLiteral("piped-out"), QStringLiteral("Pipe outside"),
                make_pipe(elsewhere.filePath(QStringLiteral("pipe.json"))));
    register_at(QStringLiteral("piped-in"), QStringLiteral("Pipe inside"),
                make_pipe(places::papers_dir() + QStringLiteral("/piped/v1/paper.json")));
    register_at(QStringLiteral("device"), QStringLiteral("Device paper"), QStringLiteral("/dev/zero"));

    window->show_papers(mia);
    auto* shown = page<pages::PapersPage>();
    ASSERT_NE(shown, nullptr);
    std::map<QString, QStringList> cards;  // first line to every line of the card
    for (QFrame* frame : shown->findChildren<QFrame*>()) {
        if (frame->objectName() != QStringLiteral("Card")) continue;
        const QStringList lines = shown_texts(frame);
        ASSERT_FALSE(lines.isEmpty());
        cards[lines.first()] = lines;
        if (!lines.first().contains(QStringLiteral(" could not be opened: ")))
            EXPECT_TRUE(has_button(frame, QStringLiteral("Start test")));
        else
            EXPECT_TRUE(frame->findChildren<QPushButton*>().empty()) << lines.first().toStdString();
    }
    EXPECT_EQ(cards.size(), 5u);
    for (const QString& line :
         {QStringLiteral("Outside paper could not be opened: Not in the papers folder of Ilvor Prax: ") + outside,
          QStringLiteral("Pipe outside could not be opened: Not in the papers folder of Ilvor Prax: ")
              + elsewhere.filePath(QStringLiteral("pipe.json")),
          QStringLiteral("Device paper could not be opened: Not in the papers folder of Ilvor Prax: /dev/zero")})
        EXPECT_TRUE(cards.count(line)) << line.toStdString();
    bool pipe_inside_refused = false;
    for (const auto& [first, lines] : cards)
        pipe_inside_refused |= first.startsWith(QStringLiteral("Pipe inside could not be opened: This is a named pipe, not a file: "));
    EXPECT_TRUE(pipe_inside_refused);
    EXPECT_TRUE(answers.errors.empty());
    // Refused, not changed: the file outside is still there as it was.
    EXPECT_TRUE(QFileInfo(outside).isFile());
}

namespace {

class PaperLocationsBank : public ParentTabTest {
protected:
    // Registers sample_paper(id) written at path.
    void register_at(const QString& id, const QString& path)
    {
        const QString written = write_paper_file(QFileInfo(path).path(), sample_paper(id));
        if (written != path) {
            ASSERT_TRUE(QFile::rename(written, path));
        }
        db->register_paper(paper::load_paper(path).paper, path, storage::ORIGIN_PURCHASED);
    }
    static QString bank_total(const parent::QuestionBankTab& tab)
    {
        return tab.findChildren<QLabel*>().value(0) ? tab.findChildren<QLabel*>()[0]->text() : QString();
    }

    QTemporaryDir elsewhere;
};

}  // namespace

TEST_F(PaperLocationsBank, PapersOutsideThePapersFolderAddNoQuestions)
{
    register_at(QStringLiteral("inside"), places::papers_dir() + QStringLiteral("/inside/v1/paper.json"));
    const QString own_only = [&] {
        const parent::QuestionBankTab tab(db);
        return bank_total(tab);
    }();
    ASSERT_TRUE(own_only.contains(QStringLiteral(">1</span>"))) << own_only.toStdString();

    register_at(QStringLiteral("outside"), elsewhere.filePath(QStringLiteral("outside/paper.json")));
    for (const auto& [id, path] : {std::pair{QStringLiteral("piped"), make_pipe(elsewhere.filePath(QStringLiteral("pipe.json")))},
                                   std::pair{QStringLiteral("device"), QStringLiteral("/dev/zero")}}) {
        const QString written = write_paper_file(elsewhere.filePath(id), sample_paper(id));
        db->register_paper(paper::load_paper(written).paper, path, storage::ORIGIN_PURCHASED);
    }
    const parent::QuestionBankTab tab(db);
    EXPECT_EQ(bank_total(tab), own_only);
    EXPECT_TRUE(answers.errors.empty());
}

// A paper whose file went away after the list was filled, and an old result
// of it: printing, starting and opening the result each name the paper and
// why, the page stays as it was, and nothing is an unexpected error.
TEST_F(PaperLocationsPage, APaperThatWentAwayIsNamedWithItsReasonWhereverItIsOpened)
{
    const storage::PaperRecord record = add_paper({.id = "gone", .title = "Gone paper"});
    const qint64 result = finish_attempt(mia, QStringLiteral("gone"), {{QStringLiteral("q1"), 1.0}}).id;
    window->show_papers(mia);
    auto* shown = page<pages::PapersPage>();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QFile::remove(record.package_path));

    const QString why = QStringLiteral("Gone paper could not be opened: No such file or directory: ") + record.package_path;
    for (const QString& button : {QStringLiteral("Print blank paper"), QStringLiteral("Start test")}) {
        answers.messages.clear();
        click(*shown, button);
        ASSERT_EQ(answers.messages.size(), 1u) << button.toStdString();
        EXPECT_EQ(answers.messages[0].text, why);
        EXPECT_EQ(page<pages::PapersPage>(), shown);
    }
    answers.messages.clear();
    window->show_result(result);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text,
              QStringLiteral("Gone paper could not be opened, so this result can't be shown: No such file or directory: ")
                  + record.package_path);
    EXPECT_EQ(page<pages::PapersPage>(), shown);
    EXPECT_TRUE(answers.errors.empty());
}

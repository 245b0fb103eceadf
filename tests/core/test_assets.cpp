// Which files a paper's picture paths may lead to.
#include "core/papers/assets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;

namespace {

// Returns void because ASSERT_TRUE can only be used in such a function. The parent folder must
// exist already, as opening a file does not create it.
void write_file(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("picture");
}

}  // namespace

// Judges the text alone, as none of these files is made. The path must begin with "assets/"
// exactly as written, so "./assets/cat.png" fails, and ".." is refused even in "assets/..".
TEST(Assets, PathFormIsInsideAssetsWithoutClimbing)
{
    const std::vector<std::pair<QString, bool>> cases = {
        {"assets/cat.png", true}, {"assets/sub/cat.png", true},   {"assets/", true},
        {"cat.png", false},       {"/etc/passwd", false},         {"assets/../../x.png", false},
        {"assets/..", false},     {"./assets/cat.png", false},    {"Assets/cat.png", false},
        {"", false},              {"C:/assets/cat.png", false},
    };
    for (const auto& [rel, ok] : cases) EXPECT_EQ(assets::is_asset_path(rel), ok) << rel.toStdString();
}

TEST(Assets, FileMustLieInsideThePaperFolderOnceLinksAreFollowed)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString paper = root.filePath("paper");
    ASSERT_TRUE(QDir().mkpath(paper + "/assets/sub"));
    ASSERT_TRUE(QDir().mkpath(root.filePath("outside")));
    write_file(paper + "/assets/cat.png");
    write_file(root.filePath("outside/secret.png"));
    // Its full path begins with that of the paper folder, so comparing the two without a separator
    // after "paper" would let it in.
    write_file(root.filePath("paper-two.png"));  // a sibling whose name starts like the folder's
    // QFile::link takes the target first and the new link's name second.
    ASSERT_TRUE(QFile::link(root.filePath("outside/secret.png"), paper + "/assets/secret.png"));
    // Through this link assets/out/secret.png looks harmless as text; only following it shows that
    // the file lies outside.
    ASSERT_TRUE(QFile::link(root.filePath("outside"), paper + "/assets/out"));
    ASSERT_TRUE(QFile::link(paper + "/assets/cat.png", paper + "/assets/alias.png"));
    ASSERT_TRUE(QFile::link(paper, root.filePath("paper-link")));
    // The expected path is canonical because the temporary folder may itself lie behind a link.
    const QString cat = QFileInfo(paper + "/assets/cat.png").canonicalFilePath();

    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases = {
        {"assets/cat.png", cat},
        {"assets/alias.png", cat},            // a link that stays inside
        {"assets/sub/../cat.png", cat},
        {"assets/secret.png", std::nullopt},  // a link out of the folder
        {"assets/out/secret.png", std::nullopt},
        {"../outside/secret.png", std::nullopt},
        {"../paper-two.png", std::nullopt},
        {root.filePath("outside/secret.png"), std::nullopt},  // absolute
        {"assets/missing.png", std::nullopt},
        {"assets", std::nullopt},  // a folder
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [rel, expected] : cases)
        EXPECT_EQ(assets::file_inside(paper, rel), expected) << rel.value_or("(none)").toStdString();

    // The paper's folder itself may be reached through a link.
    EXPECT_EQ(assets::file_inside(root.filePath("paper-link"), QString("assets/cat.png")), cat);
    // No folder, or one that does not exist, gives no file even for a well-formed path.
    EXPECT_EQ(assets::file_inside(std::nullopt, QString("assets/cat.png")), std::nullopt);
    EXPECT_EQ(assets::file_inside(root.filePath("missing"), QString("assets/cat.png")), std::nullopt);
}

// The settings table and the typed options over it.
#include "core/settings.h"
#include "core/storage.h"
#include "support/temp_data_dir.h"
#include "test_storage_support.h"

#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::storage::Database;

namespace {

struct SettingsTest : ::testing::Test {
    ilvor::testing::TempDataDir dir;
    Database db{dir.file(QStringLiteral("ilvor.db"))};
};

}  // namespace

TEST_F(SettingsTest, StoredTextIsReturnedAsItIs)
{
    const QString key = QStringLiteral("tts_voice");
    EXPECT_EQ(db.get_setting(key), std::nullopt);
    EXPECT_EQ(db.get_setting(key, QStringLiteral("fallback")), "fallback");
    db.set_setting(key, QString());
    EXPECT_EQ(db.get_setting(key, QStringLiteral("fallback")), "");  // a row: the default does not apply
    db.set_setting(key, QStringLiteral("Ünïcode voice"));
    db.set_setting(key, QStringLiteral("second"));
    EXPECT_EQ(db.get_setting(key), "second");
    EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT COUNT(*) FROM settings"), 1);
    ilvor::testing::sql_exec(db, "UPDATE settings SET value = NULL");
    EXPECT_EQ(db.get_setting(key, QStringLiteral("fallback")), std::nullopt);
}

TEST_F(SettingsTest, YesNoOptionsHaveTheirDefaultsUntilStored)
{
    const std::vector<std::pair<const char*, bool>> defaults = {
        {"show_answers_on_results", true}, {"children_make_tests", true}, {"practice_mode", true},
        {"tts_enabled", true},             {"tts_auto", false},           {"celebrations", true},
        {"anything_else", false}};
    for (const auto& [key, value] : defaults) EXPECT_EQ(settings::get_bool(db, key), value) << key;

    settings::set_bool(db, QStringLiteral("tts_auto"), true);
    settings::set_bool(db, QStringLiteral("celebrations"), false);
    EXPECT_EQ(db.get_setting(QStringLiteral("tts_auto")), "yes");
    EXPECT_EQ(db.get_setting(QStringLiteral("celebrations")), "no");
    EXPECT_TRUE(settings::get_bool(db, QStringLiteral("tts_auto")));
    EXPECT_FALSE(settings::get_bool(db, QStringLiteral("celebrations")));
}

TEST_F(SettingsTest, OnlyTheExactTextYesReadsAsTrue)
{
    const QString key = QStringLiteral("practice_mode");
    for (const char* text : {"Yes", "true", "1", "", " yes"}) {
        db.set_setting(key, QString::fromUtf8(text));
        EXPECT_FALSE(settings::get_bool(db, key)) << text;
    }
    ilvor::testing::sql_exec(db, "UPDATE settings SET value = NULL");
    EXPECT_TRUE(settings::get_bool(db, key));  // NULL counts as never stored
}

TEST_F(SettingsTest, WholeNumberOptionsReadLenientlyAndFallBack)
{
    const QString goal = QStringLiteral("daily_goal");
    EXPECT_EQ(settings::get_int(db, goal), 10);
    EXPECT_EQ(settings::get_int(db, QStringLiteral("other")), 0);

    const std::vector<std::pair<const char*, long long>> cases = {
        {"0", 0},      {" 7 ", 7},     {"+12", 12},   {"-3", -3},  {"", 10},
        {"many", 10},  {"2.5", 10},    {"1e3", 10},   {"- 3", 10}, {"+", 10},
        {"99999999999999999999", 10},  {"\u0663", 3},  // an Arabic-Indic three
    };
    for (const auto& [text, expected] : cases) {
        db.set_setting(goal, QString::fromUtf8(text));
        EXPECT_EQ(settings::get_int(db, goal), expected) << text;
    }
}

TEST_F(SettingsTest, WholeNumbersAreStoredTruncated)
{
    const QString goal = QStringLiteral("daily_goal");
    const std::vector<std::pair<double, const char*>> cases = {{7, "7"}, {7.9, "7"}, {-2.7, "-2"}, {0, "0"}};
    for (const auto& [value, text] : cases) {
        settings::set_int(db, goal, value);
        EXPECT_EQ(db.get_setting(goal), text) << value;
    }
    EXPECT_THROW(settings::set_int(db, goal, std::nan("")), ValueError);
    EXPECT_EQ(db.get_setting(goal), "0");
}

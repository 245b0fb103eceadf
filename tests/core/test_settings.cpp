// The settings table and the typed options over it.
#include "core/storage/settings.h"
#include "core/storage/storage.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::storage::Database;

namespace {

// The folder is declared before the database, so on the way out the database closes first and its
// file is not open when the folder goes.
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
    // Three writes under one key leave one row: a write replaces the value.
    EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT COUNT(*) FROM settings"), 1);
    // A NULL value is a third state: the row exists, so the fallback is not used, yet there is no
    // text to return. No row gives the fallback, and an empty text gives itself.
    ilvor::testing::sql_exec(db, "UPDATE settings SET value = NULL");
    EXPECT_EQ(db.get_setting(key, QStringLiteral("fallback")), std::nullopt);
}

TEST_F(SettingsTest, KeysKeepTheirStoredNamesAndDefaults)
{
    // Stored databases rely on these names and defaults.
    struct Case {
        settings::BoolOption key;
        const char* name;
        bool value;
    };
    // Nothing has been stored yet, so get answers with the default of the option; TTS_AUTO is the
    // one here that starts off.
    for (const Case& c : {Case{settings::SHOW_ANSWERS_ON_RESULTS, "show_answers_on_results", true},
                          Case{settings::CHILDREN_MAKE_TESTS, "children_make_tests", true},
                          Case{settings::PRACTICE_MODE, "practice_mode", true},
                          Case{settings::TTS_ENABLED, "tts_enabled", true},
                          Case{settings::TTS_AUTO, "tts_auto", false},
                          Case{settings::CELEBRATIONS, "celebrations", true}}) {
        EXPECT_EQ(QString(c.key.name), c.name);
        EXPECT_EQ(settings::get(db, c.key), c.value) << c.name;
    }
    EXPECT_EQ(QString(settings::DAILY_GOAL.name), "daily_goal");
    const std::vector<std::pair<settings::TextKey, const char*>> rows = {
        {settings::TTS_LOCALE, "tts_locale"},
        {settings::TTS_VOICE, "tts_voice"},
        {settings::TTS_RATE, "tts_rate"},
        {settings::PARENT_PIN_HASH, "parent_pin_hash"},
        {settings::PARENT_RECOVERY_HASH, "parent_recovery_hash"},
        {settings::PRIVACY_ACCEPTED, "privacy_accepted"},
        {settings::AI_CONSENT, "ai_consent"},
        {settings::AI_CONSENT_AT, "ai_consent_at"}};
    for (const auto& [key, name] : rows) EXPECT_EQ(QString(key.name), name);
    EXPECT_EQ(storage::child_passcode_key(42), "child_passcode:42");
}

TEST_F(SettingsTest, YesNoOptionsAreStoredAsYesOrNo)
{
    settings::set(db, settings::TTS_AUTO, true);
    settings::set(db, settings::CELEBRATIONS, false);
    EXPECT_EQ(db.get_setting(QStringLiteral("tts_auto")), "yes");
    EXPECT_EQ(db.get_setting(QStringLiteral("celebrations")), "no");
    EXPECT_TRUE(settings::get(db, settings::TTS_AUTO));
    EXPECT_FALSE(settings::get(db, settings::CELEBRATIONS));
}

TEST_F(SettingsTest, OnlyTheExactTextYesReadsAsTrue)
{
    const QString key = QStringLiteral("practice_mode");
    // The option's default is true, so a false here proves that the stored text was read; even an
    // empty text counts as stored.
    for (const char* text : {"Yes", "true", "1", "", " yes"}) {
        db.set_setting(key, QString::fromUtf8(text));
        EXPECT_FALSE(settings::get(db, settings::PRACTICE_MODE)) << text;
    }
    ilvor::testing::sql_exec(db, "UPDATE settings SET value = NULL");
    EXPECT_TRUE(settings::get(db, settings::PRACTICE_MODE));  // NULL counts as never stored
}

TEST_F(SettingsTest, WholeNumberOptionsReadLenientlyAndFallBack)
{
    const QString goal = QStringLiteral("daily_goal");
    EXPECT_EQ(settings::get(db, settings::DAILY_GOAL), 10);

    // White space around the number and a leading sign are read; a space after the sign, a
    // fraction or an exponent makes the text unreadable and gives the default of 10. Twenty nines
    // exceed the 64-bit limit of about 9.2e18 and fall back too, with no clamping. 0 and -3 come
    // back as stored, so get sets no lower limit at 1.
    const std::vector<std::pair<const char*, long long>> cases = {
        {"0", 0},      {" 7 ", 7},     {"+12", 12},   {"-3", -3},  {"", 10},
        {"many", 10},  {"2.5", 10},    {"1e3", 10},   {"- 3", 10}, {"+", 10},
        {"99999999999999999999", 10},  {"\u0663", 3},  // an Arabic-Indic three
    };
    for (const auto& [text, expected] : cases) {
        db.set_setting(goal, QString::fromUtf8(text));
        EXPECT_EQ(settings::get(db, settings::DAILY_GOAL), expected) << text;
    }
}

TEST_F(SettingsTest, WholeNumbersAreStoredTruncated)
{
    const QString goal = QStringLiteral("daily_goal");
    // The fraction is dropped toward zero: -2.7 becomes -2, where rounding down would give -3.
    const std::vector<std::pair<double, const char*>> cases = {{7, "7"}, {7.9, "7"}, {-2.7, "-2"}, {0, "0"}};
    for (const auto& [value, text] : cases) {
        settings::set(db, settings::DAILY_GOAL, value);
        EXPECT_EQ(db.get_setting(goal), text) << value;
    }
    // NaN has no whole part, so set refuses it before writing, and the 0 from the last pass of the
    // loop is still there.
    EXPECT_THROW(settings::set(db, settings::DAILY_GOAL, std::nan("")), ValueError);
    EXPECT_EQ(db.get_setting(goal), "0");
}

// The reader and the list of voices, on a fake speech engine.

#include "core/storage/storage.h"
#include "support/temp_data_dir.h"
#include "support/ui/fake_speech.h"
#include "ui/base/speech.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include "support/qt_printers.h"

namespace {

using namespace ilvor::speech;
using ilvor::storage::Database;

using ilvor::testing::FakeSpeechEngine;
using ilvor::testing::SpeechLog;
using ilvor::testing::Voices;

// Checks how a reader picks its voice and speed from the stored settings, and how the voices are
// listed. Most tests install a maker of fake engines, and the fakes write what they are told into
// a log shared with the fixture. The tests then compare that log, as an exact list in order, with
// what they expect. The last test uses the engines of the computer itself, so it can check only
// that the answers agree with each other.
const Voices SOME_VOICES = {
    {"en_US", {"kal", "awb"}},
    {"de_DE", {"Anna", "Bernd"}},
};

// Installs a fake engine maker for one test and puts the previous one back.
struct ReaderTest : ::testing::Test {
    ilvor::testing::TempDataDir dir;
    Database db{dir.file(QStringLiteral("ilvor.db"))};
    std::shared_ptr<SpeechLog> log = std::make_shared<SpeechLog>();
    // Installing an empty maker hands back the one that was there, and leaves the test without an
    // engine until it asks for one.
    EngineFactory previous = set_engine_factory({});

    // The maker is shared by the whole program. Left in place, a fake would also serve later
    // tests, such as the one on the computer's own engines.
    ~ReaderTest() override { set_engine_factory(previous); }

    void computer_has(const Voices& voices, const QString& start_locale = "en_US")
    {
        // The maker holds its own copies of the voices and of the pointer to the log, so it does
        // not depend on the caller's arguments or on the fixture.
        set_engine_factory([voices, start_locale, log = log] {
            ++log->engines;
            return std::make_unique<FakeSpeechEngine>(log, voices, start_locale);
        });
    }
};

TEST_F(ReaderTest, OfferedByTheSettingUnlessForced)
{
    computer_has(SOME_VOICES);
    struct Case {
        const char* enabled;  // nullptr: never stored
        bool force;
        bool available;
    };
    // The absent case has to come first: the cases share one database, and nullptr stores nothing,
    // so later on it would see the value of the case before. "Yes" counts as off, as the match is
    // exact.
    const Case cases[] = {
        {nullptr, false, true}, {"yes", false, true}, {"no", false, false},
        {"Yes", false, false},  {"no", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.enabled ? c.enabled : "(absent)") + (c.force ? " forced" : ""));
        if (c.enabled) db.set_setting("tts_enabled", c.enabled);
        // Starts the count again, so that each case sees only the engines made for its own reader.
        log->engines = 0;
        const Reader reader(&db, c.force);
        EXPECT_EQ(reader.available(), c.available);
        // A reader switched off does not even load the speech engine.
        EXPECT_EQ(log->engines, c.available ? 1 : 0);
    }
    db.set_setting("tts_enabled", "no");
    EXPECT_TRUE(Reader().available());  // without a database the settings do not count
}

TEST_F(ReaderTest, NoEngineOrNoVoiceMeansSilentNeverAnError)
{
    // Four ways to have no speech: a maker that returns nothing, no maker at all, one that throws,
    // and an engine whose start locale has no voice.
    const std::map<std::string, EngineFactory> computers = {
        {"no engine", [] { return std::unique_ptr<SpeechEngine>(); }},
        {"no maker", EngineFactory()},
        {"engine fails to load", []() -> std::unique_ptr<SpeechEngine> { throw std::runtime_error("no plugin"); }},
        // Voices in another locale do not help: the start locale has none.
        {"no voice in the start locale",
         [log = log] { return std::make_unique<FakeSpeechEngine>(log, SOME_VOICES, "fr_FR"); }},
    };
    for (const auto& [name, factory] : computers) {
        SCOPED_TRACE(name);
        set_engine_factory(factory);
        EXPECT_FALSE(Reader().available());
        // Forced, so that silence here comes from the missing speech and not from the setting.
        Reader silent(&db, true);
        EXPECT_FALSE(silent.available());
        EXPECT_NO_THROW(silent.say("Hello"));
        EXPECT_NO_THROW(silent.stop());
        EXPECT_TRUE(list_voices().empty());
    }
    // Only the engine without a voice writes to this log, and it must not be given even a speed.
    EXPECT_TRUE(log->calls.isEmpty());
}

TEST_F(ReaderTest, StoredVoiceAndSpeedAreApplied)
{
    struct Case {
        const char* name;
        std::map<QString, QString> stored;
        // The calls in the order they must come: locale, voice, speed. A voice is set only when it
        // belongs to the stored locale: with de_DE, "Bernd" gives a voice call, while "kal", which
        // is an en_US voice, and "bernd" do not.
        QStringList calls;
    };
    const Case cases[] = {
        {"nothing stored", {}, {"rate -0.15"}},
        {"empty texts", {{"tts_locale", ""}, {"tts_voice", "Anna"}, {"tts_rate", ""}}, {"rate -0.15"}},
        {"a stored zero is used", {{"tts_rate", "0.0"}}, {"rate 0"}},
        {"slow", {{"tts_rate", "-0.35"}}, {"rate -0.35"}},
        {"voice without locale", {{"tts_voice", "Bernd"}}, {"rate -0.15"}},
        {"locale and voice", {{"tts_locale", "de_DE"}, {"tts_voice", "Bernd"}}, {"locale de_DE", "voice Bernd", "rate -0.15"}},
        {"locale alone", {{"tts_locale", "de_DE"}}, {"locale de_DE", "rate -0.15"}},
        {"voice in other case", {{"tts_locale", "de_DE"}, {"tts_voice", "bernd"}}, {"locale de_DE", "rate -0.15"}},
        {"voice of another locale", {{"tts_locale", "de_DE"}, {"tts_voice", "kal"}}, {"locale de_DE", "rate -0.15"}},
        {"locale no longer there", {{"tts_locale", "it_IT"}, {"tts_voice", "Anna"}}, {"locale it_IT", "rate -0.15"}},
        // A damaged speed falls back to the default rather than blocking every test.
        {"damaged speed", {{"tts_rate", "fast"}}, {"rate -0.15"}},
        {"not a finite speed", {{"tts_rate", "nan"}}, {"rate -0.15"}},
        // A decimal comma is no decimal number, not a thousands separator: never -350.
        {"decimal comma", {{"tts_rate", "-0,350"}}, {"rate -0.15"}},
    };
    computer_has(SOME_VOICES);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, since a setting left from the case before would change the
        // calls.
        ilvor::testing::TempDataDir fresh;
        Database settings_db(fresh.file(QStringLiteral("ilvor.db")));
        for (const auto& [key, value] : c.stored) settings_db.set_setting(key, value);
        // Cleared before the reader is made, because it applies its settings while it is being
        // constructed.
        log->calls.clear();
        const Reader reader(&settings_db);
        EXPECT_EQ(log->calls, c.calls);
    }
}

TEST_F(ReaderTest, ForcedReaderAppliesTheStoredChoiceWhenSwitchedOff)
{
    computer_has(SOME_VOICES);
    // Without force, this setting would keep the engine from being made, and the log would stay
    // empty.
    db.set_setting("tts_enabled", "no");
    db.set_setting("tts_locale", "de_DE");
    db.set_setting("tts_voice", "Anna");
    db.set_setting("tts_rate", "0.0");
    const Reader reader(&db, true);
    EXPECT_TRUE(reader.available());
    EXPECT_EQ(log->calls, QStringList({"locale de_DE", "voice Anna", "rate 0"}));
}

TEST_F(ReaderTest, ReaderWithoutDatabaseKeepsTheEngineVoice)
{
    computer_has(SOME_VOICES);
    // Stored but not handed to the reader, so the locale must not show up in the calls; only the
    // default speed does.
    db.set_setting("tts_locale", "de_DE");
    const Reader reader;
    EXPECT_EQ(log->calls, QStringList({"rate -0.15"}));
}

TEST_F(ReaderTest, NewTextCutsOffTheOneBeingSpoken)
{
    computer_has(SOME_VOICES);
    Reader reader(&db);
    // Drops the speed call made on construction, leaving only what say() and stop() do.
    log->calls.clear();
    reader.say("One");
    reader.say("Two");
    reader.stop();
    // Each say() stops first, even when nothing is being spoken, so two texts and one stop() make
    // five calls.
    EXPECT_EQ(log->calls, QStringList({"stop", "say One", "stop", "say Two", "stop"}));
}

TEST_F(ReaderTest, VoicesListEnglishFirstThenByLabelInCharacterOrder)
{
    // Given out of order on purpose of the check: Arabic would come before English by label alone,
    // and "alpha" stands before "Zed".
    computer_has({
        {"ar_EG", {"alpha", "Zed"}},
        {"en_US", {"kal", "awb"}},
        {"fr_FR", {"Alice"}},
        {"en_GB", {"rms"}},
    });
    // Capitals sort before small letters, so "Zed" precedes "alpha". Voices of every locale are
    // listed, not just those of the start locale.
    const std::vector<VoiceEntry> expected = {
        {"English (United Kingdom) - rms", "en_GB", "rms"},
        {"English (United States) - awb", "en_US", "awb"},
        {"English (United States) - kal", "en_US", "kal"},
        {"Arabic (Egypt) - Zed", "ar_EG", "Zed"},
        {"Arabic (Egypt) - alpha", "ar_EG", "alpha"},
        {"French (France) - Alice", "fr_FR", "Alice"},
    };
    EXPECT_EQ(list_voices(), expected);
}

}  // namespace

namespace {

// The computer's own engines, through Qt: whatever is installed, nothing fails,
// and a reader is available exactly when voices are listed. Nothing is spoken.
TEST(SpeechOnThisComputer, VoicesAndReaderAgree)
{
    const std::vector<VoiceEntry> voices = list_voices();
    ilvor::speech::Reader reader;
    // Checked before the skip below, so a computer without voices still proves that its reader is
    // unavailable.
    EXPECT_EQ(reader.available(), !voices.empty());
    EXPECT_NO_THROW(reader.stop());
    if (voices.empty()) GTEST_SKIP() << "no speech voices on this computer";
    for (const VoiceEntry& voice : voices) {
        // The label is the language, the country in brackets, then the voice, as in "English
        // (United States) - kal".
        EXPECT_TRUE(voice.label.endsWith(") - " + voice.voice_name)) << voice.label.toStdString();
        EXPECT_FALSE(voice.locale_name.isEmpty());
    }
}

}  // namespace

#pragma once
// Reading questions aloud: the text spoken for a question, and the reader that
// speaks it with the computer's voices and the parent's choice of voice and speed.
//
// The voices are reached through a small engine interface so that a computer
// without voices (or a test) simply gets a silent reader.

#include "core/papers/paper.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ilvor::storage {
class Database;
}

namespace ilvor::speech {

// Operation code of a sum to the word spoken for it, in the order of ARITHMETIC_OPS.
inline const paper::NameTable SPOKEN_OPS = {
    {QStringLiteral("+"), QStringLiteral("plus")},
    {QStringLiteral("-"), QStringLiteral("minus")},
    {QStringLiteral("x"), QStringLiteral("times")},
    {QStringLiteral("/"), QStringLiteral("divided by")},
};

// The one line read aloud for a question: its prompt, then what the child works
// with (options, items, groups, word tiles or the sum) in the order the screen
// shows it, with every arithmetic sign spoken as a word.
QString spoken_text(const paper::Question& question);

// The speaking speeds a parent can choose, label to rate (0 is the voice's own
// speed, negative is slower), in the order they are offered.
inline const std::array<std::pair<QString, double>, 3> RATES = {{
    {QStringLiteral("Slow"), -0.35},
    {QStringLiteral("A little slow"), -0.15},
    {QStringLiteral("Normal"), 0.0},
}};

// The rate of "A little slow", used whenever no speed is stored.
inline constexpr double DEFAULT_RATE = -0.15;

// One voice of the computer, for the parent's choice of voice.
struct VoiceEntry {
    QString label;        // "English (United States) - kal16"
    QString locale_name;  // QLocale::name(), stored as settings::TTS_LOCALE
    QString voice_name;   // stored as settings::TTS_VOICE

    bool operator==(const VoiceEntry&) const = default;
};

// What the reader needs of a speech engine.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    virtual QList<QLocale> available_locales() const = 0;
    virtual void set_locale(const QLocale& locale) = 0;
    // The names of the voices of the current locale, in the engine's order.
    virtual QStringList voice_names() const = 0;
    // Chooses the voice at this place of voice_names().
    virtual void set_voice(qsizetype index) = 0;
    virtual void set_rate(double rate) = 0;
    // Starts speaking and returns at once.
    virtual void say(const QString& text) = 0;
    // Falls silent at once, not at the end of the sentence.
    virtual void stop() = 0;
};

// Makes an engine, or none when the computer has no speech engine.
using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

// Replaces the maker of engines (tests give a fake one, or one that makes none)
// and returns the one it replaces. The first maker uses Qt's speech engines.
EngineFactory set_engine_factory(EngineFactory factory);

// Every voice of every locale of the computer, English locales first, each group
// by label; empty when there are no voices.
std::vector<VoiceEntry> list_voices();

// The read-aloud service of a page. Silent for its whole life when reading aloud
// is switched off or the computer has no voices.
class Reader {
public:
    // With a database, the parent's options apply: settings::TTS_ENABLED (unless force)
    // and the stored locale, voice and rate. Without one the reader is on, with the
    // engine's own voice and the default rate. The reader does not keep db.
    explicit Reader(const storage::Database* db = nullptr, bool force = false);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool available() const { return engine_ != nullptr; }
    // Cuts off whatever is being spoken and starts speaking text.
    void say(const QString& text);
    void stop();

private:
    std::unique_ptr<SpeechEngine> engine_;
};

}  // namespace ilvor::speech

#include "ui/base/speech.h"

#include "core/storage/settings.h"
#include "core/storage/storage.h"

#include <QStringList>
#include <QTextToSpeech>
#include <QVoice>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace ilvor::speech {

namespace {

using paper::Choice;
using paper::Question;

// The letters spoken before multiple-choice options; later options are read
// by their text alone.
const QString OPTION_LETTERS = QStringLiteral("ABCDEFGH");

QStringList texts(const std::vector<Choice>& choices, bool skip_empty = false)
{
    QStringList out;
    for (const Choice& choice : choices)
        if (!skip_empty || !choice.text.isEmpty()) out << choice.text;
    return out;
}

QString number_or_question(const std::optional<long long>& value)
{
    return value ? QString::number(*value) : QStringLiteral("what number");
}

QString sum_tail(const Question& q)
{
    return QLatin1Char(' ') + number_or_question(q.sum_a) + QLatin1Char(' ') + SPOKEN_OPS.at(q.sum_op) +
           QLatin1Char(' ') + number_or_question(q.sum_b) + QStringLiteral(" equals ") +
           number_or_question(q.sum_result) + QLatin1Char('?');
}

QString lettered_options(const Question& q)
{
    QStringList parts;
    for (std::size_t i = 0; i < q.options.size(); ++i) {
        const QString& text = q.options[i].text;
        parts << (i < std::size_t(OPTION_LETTERS.size()) ? OPTION_LETTERS[qsizetype(i)] + QStringLiteral(": ") + text
                                                         : text);
    }
    return QStringLiteral(". ") + parts.join(QStringLiteral(". "));
}

// What follows the prompt for the question's type; empty for the types whose
// prompt alone is read.
QString tail(const Question& q)
{
    const QString& type = q.type;
    const QString comma = QStringLiteral(", ");
    if (type == QLatin1String("arithmetic")) return sum_tail(q);
    if (type == QLatin1String("mcq")) return lettered_options(q);
    if (type == QLatin1String("true_false")) return QStringLiteral(". ") + texts(q.options).join(QStringLiteral(". "));
    if (type == QLatin1String("ordering")) return QStringLiteral(". ") + texts(paper::display_order(q)).join(comma);
    if (type == QLatin1String("match")) return QStringLiteral(". ") + texts(q.left).join(comma);
    if (type == QLatin1String("picture_choice") || type == QLatin1String("odd_one_out")) {
        const QStringList named = texts(q.options, true);
        return named.isEmpty() ? QString() : QStringLiteral(". ") + named.join(comma);
    }
    if (type == QLatin1String("sort_groups"))
        return QStringLiteral(". The groups are ") + texts(q.groups).join(QStringLiteral(" and ")) +
               QStringLiteral(". ") + texts(paper::display_order(q), true).join(comma);
    if (type == QLatin1String("label_picture"))
        return QStringLiteral(". The words are ") + texts(paper::display_order(q)).join(comma);
    if (type == QLatin1String("make_sentence"))
        return QStringLiteral(". The words are ") +
               texts(paper::display_order(q, QStringLiteral("tiles"))).join(comma);
    return {};
}

}  // namespace

QString spoken_text(const Question& question)
{
    QString text = question.prompt;
    text.replace(paper::BLANK_MARK, QStringLiteral(" blank "));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text += tail(question);
    // Only a sign set off by spaces is a sign; "6×7" or "-5" stay as they are.
    for (const auto& [code, sign] : paper::ARITHMETIC_OPS)
        text.replace(QLatin1Char(' ') + sign + QLatin1Char(' '), QLatin1Char(' ') + SPOKEN_OPS.at(code) + QLatin1Char(' '));
    return text;
}

// --- reader and voices --------------------------------------------------------

namespace {

// Qt's speech engine behind the reader's engine interface.
class QtSpeechEngine final : public SpeechEngine {
public:
    explicit QtSpeechEngine(std::unique_ptr<QTextToSpeech> tts) : tts_(std::move(tts)) {}

    QList<QLocale> available_locales() const override { return tts_->availableLocales(); }
    void set_locale(const QLocale& locale) override { tts_->setLocale(locale); }
    QStringList voice_names() const override
    {
        QStringList names;
        for (const QVoice& voice : tts_->availableVoices()) names << voice.name();
        return names;
    }
    void set_voice(qsizetype index) override
    {
        const QList<QVoice> voices = tts_->availableVoices();
        if (index >= 0 && index < voices.size()) tts_->setVoice(voices[index]);
    }
    void set_rate(double rate) override { tts_->setRate(rate); }
    void say(const QString& text) override { tts_->say(text); }
    void stop() override
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0)
        tts_->stop(QTextToSpeech::BoundaryHint::Immediate);
#else
        tts_->stop();
#endif
    }

private:
    std::unique_ptr<QTextToSpeech> tts_;
};

std::unique_ptr<SpeechEngine> qt_engine()
{
    if (QTextToSpeech::availableEngines().isEmpty()) return nullptr;
    auto tts = std::make_unique<QTextToSpeech>();
    if (tts->state() == QTextToSpeech::Error) return nullptr;
    return std::make_unique<QtSpeechEngine>(std::move(tts));
}

EngineFactory& engine_factory()
{
    static EngineFactory factory = qt_engine;
    return factory;
}

QString voice_label(const QLocale& locale, const QString& voice_name)
{
    return QLocale::languageToString(locale.language()) + QStringLiteral(" (") +
           QLocale::territoryToString(locale.territory()) + QStringLiteral(") - ") + voice_name;
}

// The stored speed; the default one when the stored text is no usable number, so
// that a damaged setting never keeps a child from starting a test.
double stored_rate(const QString& text)
{
    // The C locale would take "-0,350" as -350: a comma is never part of the number.
    QLocale c_locale = QLocale::c();
    c_locale.setNumberOptions(c_locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double rate = c_locale.toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(rate)) return rate;
    qWarning("The stored speaking speed is not a number; the default speed is used.");
    return DEFAULT_RATE;
}

}  // namespace

EngineFactory set_engine_factory(EngineFactory factory)
{
    return std::exchange(engine_factory(), std::move(factory));
}

namespace {

// A new engine with at least one voice for the locale it starts with, or none.
// Never raises.
std::unique_ptr<SpeechEngine> usable_engine()
{
    // Speech support that cannot be loaded or made means no engine, never an error.
    try {
        if (!engine_factory()) return nullptr;
        auto engine = engine_factory()();
        if (!engine || engine->voice_names().isEmpty()) return nullptr;
        return engine;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

std::vector<VoiceEntry> list_voices()
{
    const auto engine = usable_engine();
    if (!engine) return {};
    std::vector<VoiceEntry> voices;
    for (const QLocale& locale : engine->available_locales()) {
        engine->set_locale(locale);
        for (const QString& name : engine->voice_names())
            voices.push_back(VoiceEntry{voice_label(locale, name), locale.name(), name});
    }
    // English first; labels compared by character codes, so capitals come first.
    std::stable_sort(voices.begin(), voices.end(), [](const VoiceEntry& a, const VoiceEntry& b) {
        const bool a_english = a.locale_name.startsWith(QLatin1String("en"));
        const bool b_english = b.locale_name.startsWith(QLatin1String("en"));
        if (a_english != b_english) return a_english;
        return a.label < b.label;
    });
    return voices;
}

Reader::Reader(const storage::Database* db, bool force)
{
    if (db && !force && !settings::get(*db, settings::TTS_ENABLED)) return;
    engine_ = usable_engine();
    if (!engine_) return;
    double rate = DEFAULT_RATE;
    if (db) {
        const auto locale = settings::get(*db, settings::TTS_LOCALE);
        const auto voice = settings::get(*db, settings::TTS_VOICE);
        const auto rate_text = settings::get(*db, settings::TTS_RATE);
        if (rate_text && !rate_text->isEmpty()) rate = stored_rate(*rate_text);
        // The voice is only looked for among the stored locale's voices; without a
        // stored locale the engine keeps its own locale and voice.
        if (locale && !locale->isEmpty()) {
            engine_->set_locale(QLocale(*locale));
            const qsizetype index = voice ? engine_->voice_names().indexOf(*voice) : -1;
            if (index >= 0) engine_->set_voice(index);
        }
    }
    engine_->set_rate(rate);
}

void Reader::say(const QString& text)
{
    if (!engine_) return;
    stop();
    engine_->say(text);
}

void Reader::stop()
{
    if (engine_) engine_->stop();
}

}  // namespace ilvor::speech

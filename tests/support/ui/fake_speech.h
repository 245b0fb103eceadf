#pragma once
// A speech engine for tests: the voices it is given, and a log of what it was
// told that the test keeps after the engine is handed to the program.

#include "ui/base/speech.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace ilvor::testing {

struct SpeechLog {
    int engines = 0;    // counted by the test's engine maker
    QStringList calls;  // every setting and command in order: "locale de_DE", "voice Anna", "rate 0", "say One", "stop"
    QStringList said;
    int stops = 0;
};

// Locale name to its voices, in the engine's order.
using Voices = std::vector<std::pair<QString, QStringList>>;
inline const Voices ONE_VOICE = {{"en_GB", {"Fake"}}};

class FakeSpeechEngine final : public speech::SpeechEngine {
public:
    // Starts in `start_locale`, or in the first locale of `voices` when none is given.
    explicit FakeSpeechEngine(std::shared_ptr<SpeechLog> log, Voices voices = ONE_VOICE, QString start_locale = {})
        : log_(std::move(log)), voices_(std::move(voices)), locale_(std::move(start_locale))
    {
        if (locale_.isEmpty() && !voices_.empty()) locale_ = voices_.front().first;
    }

    QList<QLocale> available_locales() const override
    {
        QList<QLocale> out;
        for (const auto& entry : voices_) out << QLocale(entry.first);
        return out;
    }
    void set_locale(const QLocale& locale) override
    {
        locale_ = locale.name();
        log_->calls << "locale " + locale_;
    }
    QStringList voice_names() const override
    {
        for (const auto& entry : voices_)
            if (entry.first == locale_) return entry.second;
        return {};
    }
    void set_voice(qsizetype index) override { log_->calls << "voice " + voice_names().at(index); }
    void set_rate(double rate) override { log_->calls << "rate " + QString::number(rate); }
    void say(const QString& text) override
    {
        log_->calls << "say " + text;
        log_->said << text;
    }
    void stop() override
    {
        log_->calls << "stop";
        ++log_->stops;
    }

private:
    std::shared_ptr<SpeechLog> log_;
    Voices voices_;
    QString locale_;
};

}  // namespace ilvor::testing

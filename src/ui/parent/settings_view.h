#pragma once
// The parent section's settings tab: the options the children's screens obey,
// reading aloud, the Parent PIN, the privacy notice, and backups. Every change
// is stored the moment it is made; there is no Save button.

#include "core/storage/settings.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace ilvor::speech {
class Reader;
}

namespace ilvor::parent {


// The four yes/no options for the children's screens: the option and its label.
struct OptionBox {
    settings::BoolOption key;
    QString label;
};
inline const std::array<OptionBox, 4> OPTION_BOXES = {{
    {settings::SHOW_ANSWERS_ON_RESULTS, QStringLiteral("Show the correct answers on results (screen and print)")},
    {settings::CHILDREN_MAKE_TESTS, QStringLiteral("Children can make their own tests from the question bank")},
    {settings::PRACTICE_MODE,
     QStringLiteral("Children can choose Practice mode (tells them right away if an answer is right)")},
    {settings::CELEBRATIONS, QStringLiteral("Celebrate good results with confetti")},
}};

// The file-dialog filter of backups.
inline const QString BACKUP_FILTER = QStringLiteral("Ilvor Prax backup (*.ilvorbackup)");

// The suggested name of a backup saved today: "Ilvor Prax-backup-2026-12-12.ilvorbackup".
QString backup_file_name();

// A speed as stored as settings::TTS_RATE: the shortest decimal text that reads back
// as the same number, always with a decimal point ("-0.35", "0.0").
QString rate_text(double rate);

class SettingsView : public QObject {
    Q_OBJECT
public:
    // Lays the tab out on `tab` (on `page`) and fills it from `db`.
    SettingsView(std::shared_ptr<storage::Database> db, QWidget& page, QWidget* tab);
    ~SettingsView() override;

    // Lists the computer's voices in the voice list. Looking for voices loads
    // the computer's speech support, which takes a while the first time, so the
    // list is filled only when the tab is first shown; later calls do nothing.
    void fill_voices();

signals:
    // The grown-up chose a backup, it was checked and replacing the family's
    // data with it was confirmed.
    void restore_requested(const QString& path);

private:
    QSpinBox* goal_ = nullptr;
    QCheckBox* tts_box_ = nullptr;
    QCheckBox* tts_auto_ = nullptr;
    QComboBox* voice_ = nullptr;
    QComboBox* rate_ = nullptr;
    // The reader of the latest "Test voice"; none before the first.
    std::unique_ptr<speech::Reader> tester_;

    // The tab's sections, top to bottom: the options for children with the
    // daily goal; reading aloud; the Parent PIN and privacy notice; backups.
    void _add_options(QVBoxLayout* lay);
    void _add_read_aloud(QVBoxLayout* lay);
    void _add_pin(QVBoxLayout* lay);
    void _add_backup(QVBoxLayout* lay);

    void _voice_changed();
    void _test_voice();
    void _backup();
    void _restore();

    QCheckBox* _option_box(const settings::BoolOption& key, const QString& label);
    void _fill_rates();

    const std::shared_ptr<storage::Database> db_;
    // The page the tab is on: its boxes and busy indicator stand over it.
    QWidget& page_;
    // What the spin box and the two lists showed after the last stored change,
    // so that a change that could not be stored is taken back on screen.
    int goal_shown_ = 0;
    int voice_shown_ = 0;
    int rate_shown_ = 0;
    bool voices_filled_ = false;
};

}  // namespace ilvor::parent

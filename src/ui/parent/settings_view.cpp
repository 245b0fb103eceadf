#include "ui/parent/settings_view.h"

#include "core/storage/backup_error.h"
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/base/places.h"
#include "core/base/plural.h"
#include "core/storage/settings.h"
#include "ui/base/busy.h"
#include "ui/base/interaction.h"
#include "ui/controls/number_range.h"
#include "ui/parent/blocks.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/dialogs/privacy.h"
#include "ui/base/speech.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::parent {

namespace {

// Where this computer's own settings add voices: the hint names only the
// system the program runs on.
QString more_voices_hint()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("More voices and accents (e.g. English - India or UK) can be added in "
                          "Windows: Settings > Time & language > Speech > Add voices.");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("More voices and accents can be added in System Settings > Accessibility > "
                          "Spoken Content > System voice > Manage Voices.");
#else
    return QStringLiteral("More voices and accents can be added by installing voices for Speech Dispatcher "
                          "or Flite with this computer's software manager.");
#endif
}

// Runs a write of a change the parent just made. When it fails, `take_back`
// puts the widget back as it was (without signals, so nothing is written) and
// the error goes on to the report of unexpected errors: the screen never shows
// a change that is not stored.
template <class Write, class TakeBack>
void store(QObject* widget, Write write, TakeBack take_back)
{
    try {
        write();
    } catch (...) {
        const QSignalBlocker quiet(widget);
        take_back();
        throw;
    }
}

QHBoxLayout* row_of(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) row->addWidget(widget);
    return row;
}

}  // namespace

QString backup_file_name()
{
    return format::safe_file_name(places::APP_NAME + QStringLiteral("-backup-")
                                  + clock::today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".ilvorbackup"));
}

QString rate_text(double rate)
{
    QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

SettingsView::SettingsView(std::shared_ptr<storage::Database> database, QWidget& page, QWidget* tab)
    : QObject(tab), db_(std::move(database)), page_(page)
{
    auto* frame = new QVBoxLayout(tab);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    auto* lay = new QVBoxLayout(content);
    scroll->setWidget(content);
    frame->addWidget(scroll);

    _add_options(lay);
    _add_read_aloud(lay);
    _add_pin(lay);
    _add_backup(lay);
    lay->addStretch(1);
}

void SettingsView::_add_options(QVBoxLayout* lay)
{
    lay->addWidget(detail::label(QStringLiteral("Options for children"), QStringLiteral("Section")));
    for (const OptionBox& option : OPTION_BOXES) lay->addWidget(_option_box(option.key, option.label));

    goal_ = new QSpinBox;
    goal_->setRange(0, 100);
    goal_->setSpecialValueText(QStringLiteral("Off"));
    goal_->setSuffix(QStringLiteral(" questions a day"));
    number_range::limit(goal_);
    goal_->setValue(static_cast<int>(std::clamp(settings::get(*db_, settings::DAILY_GOAL), 0LL, 100LL)));
    goal_shown_ = goal_->value();
    connect(goal_, &QSpinBox::valueChanged, this, [this](int value) {
        interaction::guarded([&] {
            store(
                goal_, [&] { settings::set(*db_, settings::DAILY_GOAL, value); }, [&] { goal_->setValue(goal_shown_); });
            goal_shown_ = value;
        });
    });
    goal_->setMinimumWidth(220);
    detail::wheel_only_when_focused(goal_);
    goal_->setAccessibleName(QStringLiteral("Daily goal"));
    auto* goal_row = row_of({new QLabel(QStringLiteral("Daily goal:")), goal_});
    // The note takes the free width itself (a wrapping label beside a stretch
    // would wrap far too early); it still keeps to the left.
    goal_row->addWidget(detail::label(QStringLiteral("Shown as a ring on each child's dashboard."), QStringLiteral("Muted")),
                        1);
    lay->addLayout(goal_row);
    lay->addSpacing(12);
}

void SettingsView::_add_read_aloud(QVBoxLayout* lay)
{
    lay->addWidget(detail::label(QStringLiteral("Read aloud"), QStringLiteral("Section")));
    lay->addWidget(detail::label(QStringLiteral("For children who can't read yet: a button reads each question out loud."),
                          QStringLiteral("Muted")));
    tts_box_ = _option_box(settings::TTS_ENABLED, QStringLiteral("Show the \"Read aloud\" button on questions"));
    tts_auto_ = _option_box(settings::TTS_AUTO, QStringLiteral("Read each question automatically when it appears"));
    lay->addWidget(tts_box_);
    lay->addWidget(tts_auto_);

    voice_ = new QComboBox;
    voice_->setObjectName(QStringLiteral("Voice"));
    // Long voice names must not make the tab wider than the window.
    voice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    voice_->setMinimumContentsLength(12);
    rate_ = new QComboBox;
    rate_->setObjectName(QStringLiteral("Speed"));
    _fill_rates();
    detail::wheel_only_when_focused(voice_);
    detail::wheel_only_when_focused(rate_);
    auto* voice_row = new QHBoxLayout;
    voice_row->addWidget(new QLabel(QStringLiteral("Voice / accent")));
    voice_row->addWidget(voice_, 1);
    voice_row->addWidget(new QLabel(QStringLiteral("Speed")));
    voice_row->addWidget(rate_);
    voice_row->addWidget(pages::button(QStringLiteral("Test voice"), [this] { _test_voice(); }));
    lay->addLayout(voice_row);
    lay->addWidget(detail::label(more_voices_hint(),
                          QStringLiteral("Muted")));
    lay->addSpacing(12);
}

void SettingsView::_add_pin(QVBoxLayout* lay)
{
    lay->addWidget(detail::label(QStringLiteral("Parent PIN"), QStringLiteral("Section")));
    auto* pin_row = row_of({pages::button(QStringLiteral("Change PIN"),
                                    [this] {
                                        pin_gate::ResetPinDialog dialog(*db_, &page_, false);
                                        interaction::exec(dialog);
                                    }),
                            pages::button(QStringLiteral("Read the privacy notice"), [this] {
                                privacy::PrivacyDialog notice(*db_, &page_, true);
                                interaction::exec(notice);
                            })});
    pin_row->addStretch(1);
    lay->addLayout(pin_row);
    lay->addSpacing(12);
    lay->addSpacing(12);
}

void SettingsView::_add_backup(QVBoxLayout* lay)
{
    lay->addWidget(detail::label(QStringLiteral("Backup"), QStringLiteral("Section")));
    lay->addWidget(detail::label(QStringLiteral("Results are stored only on this computer. Save a backup now and then "
                                         "(for example to a USB stick)."),
                          QStringLiteral("Muted")));
    auto* backup_row = row_of({pages::button(QStringLiteral("Save a backup\u2026"), [this] { _backup(); }),
                               pages::button(QStringLiteral("Restore from a backup\u2026"), [this] { _restore(); })});
    backup_row->addStretch(1);
    lay->addLayout(backup_row);
    auto* folder = detail::label(QStringLiteral("Data folder: ") + QDir::toNativeSeparators(places::data_dir()),
                          QStringLiteral("Muted"));
    folder->setTextFormat(Qt::PlainText);
    lay->addWidget(folder);
}

SettingsView::~SettingsView() = default;

QCheckBox* SettingsView::_option_box(const settings::BoolOption& key, const QString& label)
{
    auto* box = new QCheckBox(label);
    box->setChecked(settings::get(*db_, key));
    connect(box, &QCheckBox::toggled, this, [this, box, key](bool on) {
        interaction::guarded([&] {
            store(
                box, [&] { settings::set(*db_, key, on); }, [&] { box->setChecked(!on); });
        });
    });
    return box;
}

void SettingsView::fill_voices()
{
    if (voices_filled_) return;
    voices_filled_ = true;
    const std::vector<speech::VoiceEntry> voices = speech::list_voices();
    if (voices.empty()) {
        voice_->addItem(QStringLiteral("No voices found on this computer"));
        voice_->setEnabled(false);
        return;
    }
    const storage::Database& db = *db_;
    const auto stored_locale = settings::get(db, settings::TTS_LOCALE);
    const auto stored_voice = settings::get(db, settings::TTS_VOICE);
    for (const speech::VoiceEntry& entry : voices) {
        voice_->addItem(entry.label, QStringList{entry.locale_name, entry.voice_name});
        if (stored_locale == entry.locale_name && stored_voice == entry.voice_name)
            voice_->setCurrentIndex(voice_->count() - 1);
    }
    voice_shown_ = voice_->currentIndex();
    connect(voice_, &QComboBox::currentIndexChanged, this, interaction::guard([this] { _voice_changed(); }));
}

void SettingsView::_fill_rates()
{
    for (const auto& [name, value] : speech::RATES) rate_->addItem(name, value);
    const QString stored = settings::get(*db_, settings::TTS_RATE).value_or(QString()).trimmed();
    bool number = false;
    double wanted = QLocale::c().toDouble(stored, &number);
    if (!number) wanted = speech::DEFAULT_RATE;  // absent, empty or not a number
    rate_->setCurrentIndex(0);
    for (int i = 0; i < rate_->count(); ++i)
        if (rate_->itemData(i).toDouble() == wanted) rate_->setCurrentIndex(i);
    rate_shown_ = rate_->currentIndex();
    connect(rate_, &QComboBox::currentIndexChanged, this, [this](int index) {
        interaction::guarded([&] {
            store(
                rate_, [&] { settings::set(*db_, settings::TTS_RATE, rate_text(rate_->itemData(index).toDouble())); },
                [&] { rate_->setCurrentIndex(rate_shown_); });
            rate_shown_ = index;
        });
    });
}

void SettingsView::_voice_changed()
{
    const QStringList pair = voice_->currentData().toStringList();
    if (pair.size() != 2) return;
    store(
        voice_,
        [&] { db_->set_settings({{settings::TTS_LOCALE.name, pair[0]}, {settings::TTS_VOICE.name, pair[1]}}); },
        [&] { voice_->setCurrentIndex(voice_shown_); });
    voice_shown_ = voice_->currentIndex();
}

void SettingsView::_test_voice()
{
    tester_.reset();  // the earlier reader falls silent and goes first
    tester_ = std::make_unique<speech::Reader>(db_.get(), true);
    if (tester_->available())
        tester_->say(QStringLiteral("Hello! I will read the questions to you. What is two plus three?"));
    else
        interaction::information(&page_, places::APP_NAME,
                                 QStringLiteral("No speech voices were found on this computer."));
}

void SettingsView::_backup()
{
    const QString path =
        interaction::save_file(&page_, QStringLiteral("Save a backup"), backup_file_name(), BACKUP_FILTER);
    if (path.isEmpty()) return;
    // The worker reads the database through a connection of its own.
    const QString live = db_->path();
    try {
        busy::run(&page_, QStringLiteral("Saving the backup\u2026"), [&] { storage::Database(live).backup_to(path); });
    } catch (const storage::BackupError& refused) {
        interaction::warning(&page_, places::APP_NAME, refused.message());
        return;
    }
    interaction::information(&page_, places::APP_NAME, QStringLiteral("Backup saved:\n") + path);
}

void SettingsView::_restore()
{
    const QString path = interaction::open_file(&page_, QStringLiteral("Restore a backup"), QString(), BACKUP_FILTER);
    if (path.isEmpty()) return;
    qint64 children = 0;
    try {
        children = busy::run(&page_, QStringLiteral("Checking the backup\u2026"),
                             [&] { return storage::Database::check_backup(path); });
    } catch (const ValueError& error) {
        interaction::warning(&page_, places::APP_NAME, error.message());
        return;
    }
    const QString question =
        QStringLiteral("This backup has ") + plural::counted(children, QStringLiteral("child profile"))
        + QStringLiteral(".\n\nRestoring REPLACES everything currently in "
                         "Ilvor Prax (children, results, PIN and settings) with the backup. Continue?");
    if (!interaction::ask_yes_no(&page_, places::APP_NAME, question)) return;
    // The window replaces this page (and its database) on the way: nothing of
    // the page is touched after the call.
    emit restore_requested(path);
}

}  // namespace ilvor::parent

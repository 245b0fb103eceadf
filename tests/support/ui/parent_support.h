#pragma once
// Shared by the tests of the window actions and the parent section: a data
// folder with its database and a real main window, a silent speech engine,
// and the answers that get a grown-up through the PIN gate.

#include "core/library/library.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "core/storage/sqlite.h"
#include "support/database_peek.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/buttons.h"
#include "support/ui/dialog_parts.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/parent/setup_wizard.h"
#include "ui/dialogs/privacy.h"
#include "ui/base/speech.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ilvor::testing {

inline const QString PARENT_PIN = QStringLiteral("2468");

inline void click(const QWidget& parent, const QString& text)
{
    QPushButton* button = find_button(parent, text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the PIN gate with `pin` and Open.
inline Answering::DialogAnswer type_pin(const QString& pin = PARENT_PIN)
{
    return [pin](QDialog& dialog) {
        auto& gate = dynamic_cast<pin_gate::PinDialog&>(dialog);
        QTest::keyClicks(part<QLineEdit>(gate, QStringLiteral("Pin")), pin);
        click(gate, QStringLiteral("Open"));
        return gate.result();
    };
}

// Answers the first-use privacy notice: ticks the box and presses Continue.
inline Answering::DialogAnswer accept_notice()
{
    return [](QDialog& dialog) {
        auto& notice = dynamic_cast<privacy::PrivacyDialog&>(dialog);
        part<QCheckBox>(notice, QStringLiteral("Agree"))->setChecked(true);
        click(notice, QStringLiteral("Continue"));
        return notice.result();
    };
}

// The set-up wizard's parts as a grown-up finds them.
struct WizardParts {
    const QDialog& wizard;
    // Next, which reads Finish on the last page.
    QPushButton* next() const { return part<QPushButton>(wizard, QStringLiteral("Primary")); }
    QPushButton* back() const { return labelled(wizard, QStringLiteral("Back")); }
    QStackedWidget* stack() const { return wizard.findChild<QStackedWidget*>(); }
    QLineEdit* pin1() const { return part<QLineEdit>(wizard, QStringLiteral("Pin")); }
    QLineEdit* pin2() const { return part<QLineEdit>(wizard, QStringLiteral("PinAgain")); }
    QCheckBox* wrote_it() const
    {
        return labelled<QCheckBox>(wizard, QStringLiteral("I have written down my recovery code"));
    }
    QString recovery_code() const { return part<QLabel>(wizard, QStringLiteral("RecoveryCode"))->text(); }
    QLineEdit* child_name() const { return part<QLineEdit>(wizard, QStringLiteral("ChildName")); }
    QComboBox* child_grade() const { return part<QComboBox>(wizard, QStringLiteral("ChildGrade")); }
};

// Answers the set-up wizard page by page up to Finish.
inline Answering::DialogAnswer finish_wizard(const QString& child = QStringLiteral("Mia"),
                                             const QString& pin = PARENT_PIN)
{
    return [child, pin](QDialog& dialog) {
        auto& wizard = dynamic_cast<parent::SetupWizard&>(dialog);
        const WizardParts parts{wizard};
        QTest::mouseClick(parts.next(), Qt::LeftButton);
        parts.pin1()->setText(pin);
        parts.pin2()->setText(pin);
        QTest::mouseClick(parts.next(), Qt::LeftButton);
        parts.wrote_it()->setChecked(true);
        QTest::mouseClick(parts.next(), Qt::LeftButton);
        parts.child_name()->setText(child);
        QTest::mouseClick(parts.next(), Qt::LeftButton);
        return wizard.result();
    };
}

// Makes every write of the settings table fail, as a full disk would; reads go on.
inline void settings_writes_fail(const storage::Database& db, const char* only_key = nullptr)
{
    const std::string when = only_key ? std::string(" WHEN NEW.key = '") + only_key + "'" : std::string();
    for (const char* event : {"INSERT", "UPDATE"}) {
        const std::string sql = std::string("CREATE TRIGGER fail_") + event + " BEFORE " + event + " ON settings"
                                + when + " BEGIN SELECT RAISE(ABORT, 'disk is full'); END";
        ilvor::testing::DatabasePeek(db).statement(sql).run();
    }
}

// The children's names, in the database's order.
inline QStringList child_names(const storage::Database& db)
{
    QStringList out;
    for (const auto& child : db.list_students()) out << child.name;
    return out;
}

// What a test of the whole program needs before it makes a window: a fresh
// data folder, a computer with no voices, and every box answered by `answers`.
class DataFolderTest : public ::testing::Test {
protected:
    ~DataFolderTest() override { speech::set_engine_factory(previous_engines_); }

    speech::EngineFactory previous_engines_ =
        speech::set_engine_factory([]() -> std::unique_ptr<speech::SpeechEngine> { return nullptr; });
    TempDataDir data;
    Answering answers;
};

// A main window on the data folder's database. The PIN gate starts unlocked
// (each window keeps its own count of wrong PINs).
class WindowTest : public DataFolderTest {
protected:
    void accept_privacy() { settings::set(*db(), settings::PRIVACY_ACCEPTED, QStringLiteral("1|2026-01-01T10:00:00+00:00")); }
    void set_pin()
    {
        settings::set(*db(), settings::PARENT_RECOVERY_HASH, security::hash_secret(QStringLiteral("ABCDEFGHJKLM")));
        settings::set(*db(), settings::PARENT_PIN_HASH, security::hash_secret(PARENT_PIN));
    }
    // The database the window was given; once a restore has closed it, the
    // data folder's database (the restored one) opened afresh.
    std::shared_ptr<storage::Database> db() const
    {
        if (!database->is_open()) database = open_folder_database();
        return database;
    }
    // A new window on the same data, as at the next start of the program.
    void restart()
    {
        window->close_database();
        window.reset();
        database = open_folder_database();
        window = std::make_unique<main_window::MainWindow>(database);
    }

    static std::shared_ptr<storage::Database> open_folder_database()
    {
        return std::make_shared<storage::Database>(library::open_database());
    }

    // Replaced by db() only after a restore closed it.
    mutable std::shared_ptr<storage::Database> database = open_folder_database();
    std::unique_ptr<main_window::MainWindow> window = std::make_unique<main_window::MainWindow>(database);
};

}  // namespace ilvor::testing

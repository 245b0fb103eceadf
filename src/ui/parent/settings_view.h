#pragma once
// Placeholder until the settings tab (options, voice, PIN, privacy, backups) is built.

#include <QObject>

class QWidget;

namespace ilvor::parent {

class ParentPage;

class SettingsView : public QObject {
    Q_OBJECT
public:
    // Lays the tab out on `tab` and fills it from the page's database.
    SettingsView(ParentPage& page, QWidget* tab);
};

}  // namespace ilvor::parent

#pragma once
// The privacy notice: its text, whether the current version has been accepted,
// and the dialog that shows it, either before first use (where it must be
// accepted) or read-only from the parent section's settings.

#include "core/storage/storage.h"

#include <QDialog>
#include <QString>

class QWidget;

namespace ilvor::privacy {

// The version of the notice this program shows, compared as text.
inline const QString PRIVACY_VERSION = QStringLiteral("1");

// The notice as one HTML text.
QString privacy_html();

// Whether the stored acceptance is for the current version of the notice.
bool is_accepted(const storage::Database& db);

class PrivacyDialog : public QDialog {
    Q_OBJECT
public:
    // First use: the grown-up ticks "Agree" and presses "Continue", which
    // stores the acceptance. Read-only: only "Close".
    explicit PrivacyDialog(storage::Database& db, QWidget* parent = nullptr, bool read_only = false);

private:
    void _accept_notice();

    storage::Database& db_;
};

}  // namespace ilvor::privacy

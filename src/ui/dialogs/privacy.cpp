/*
 * Builds the text of a privacy notice, shows it in a dialog and records a parent's agreement to
 * it. The stored record starts with the notice's version, and the check for acceptance compares
 * that part with the current version, so a new version makes an earlier agreement stop counting.
 * The dialog has two forms: one to agree to, which writes the record through the database it was
 * given, and one only to read, which writes nothing. Both show the same HTML, built afresh for
 * each dialog.
 */
#include "ui/dialogs/privacy.h"

#include "ui/base/theme.h"

#include "core/base/clock.h"
#include "core/base/places.h"
#include "core/storage/settings.h"
#include "ui/base/interaction.h"
#include "ui/base/screen_fit.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace ilvor::privacy {

namespace {

// The items go in as HTML, not as plain text, so that they can carry bold tags. Whoever calls this
// must escape any value put into an item first.
QString list(const QStringList& items)
{
    QString html = QStringLiteral("<ul>");
    for (const QString& item : items) html += QStringLiteral("<li>%1</li>").arg(item);
    return html + QStringLiteral("</ul>");
}

}  // namespace

// Changed wording asks for agreement again only if PRIVACY_VERSION changes with it, as the text
// itself is not compared with anything.
QString privacy_html()
{
    const QString app = places::APP_NAME.toHtmlEscaped();
    // A folder name may hold characters that HTML reads as markup: "A&B" has to become "A&amp;B"
    // to be shown as it is.
    const QString folder = QDir::toNativeSeparators(places::data_dir()).toHtmlEscaped();
    const QString contact = places::SUPPORT_CONTACT.isEmpty()
        ? QStringLiteral("the contact details on the Ilvor Prax website")
        : places::SUPPORT_CONTACT.toHtmlEscaped();

    QString html;
    html += QStringLiteral("<h2>%1 privacy notice</h2>").arg(app);
    // Both values are filled in by one call, so a "%2" inside the version would stay as it is
    // rather than be replaced by the name.
    html += QStringLiteral("<p><i>Version %1. Please read this before using %2 with your child.</i></p>")
                .arg(PRIVACY_VERSION.toHtmlEscaped(), app);
    html += QStringLiteral("<h3>The short version</h3>");
    html += list({
        QStringLiteral("Your child's work, scores and profile are stored <b>only on this computer</b>."),
        QStringLiteral("%1 has <b>no adverts</b>, does <b>not track</b> your child and <b>never sells</b> data.")
            .arg(app),
        QStringLiteral("Only a parent (with the Parent PIN) can see answers, change settings or delete data."),
    });
    html += QStringLiteral("<h3>What is stored on this computer</h3>");
    html += list({
        QStringLiteral("Each child's first name and grade; optional birthday, school, class and picture "
                       "(only if you add them)."),
        QStringLiteral("Test answers, marks, results and progress."),
        QStringLiteral("Your Parent PIN, stored only in a scrambled (hashed) form that cannot be turned back "
                       "into the PIN."),
    });
    html += QStringLiteral("<p>Folder: <code>%1</code></p>").arg(folder);
    html += QStringLiteral("<h3>What leaves this computer</h3>");
    html += list({
        QStringLiteral("<b>Test answers and results never leave this computer.</b> Written answers are marked "
                       "by you, the parent, in the Parent section."),
        QStringLiteral("<b>Nothing is sent automatically.</b> Ilvor Prax does not go online by itself, and test "
                       "results are never sent anywhere."),
    });
    html += QStringLiteral("<h3>Children</h3>");
    html += QStringLiteral("<p>%1 is designed for school children and is meant to be set up and supervised by a "
                           "parent, guardian or teacher, who gives consent on the child's behalf.</p>")
                .arg(app);
    html += QStringLiteral("<h3>Your choices</h3>");
    html += list({
        QStringLiteral("Remove a child and all of their results: Parent section &gt; Children &gt; Remove."),
        QStringLiteral("Remove everything: uninstall %1 and delete the folder shown above.").arg(app),
        QStringLiteral("Make a copy of your data: Parent section &gt; Settings &gt; Save a backup."),
    });
    html += QStringLiteral("<h3>Questions</h3>");
    html += QStringLiteral("<p>Contact us using %1.</p>").arg(contact);
    return html;
}

bool is_accepted(const storage::Database& db)
{
    // With nothing stored yet, the value read is an empty string rather than an error.
    const QString stored = settings::get(db, settings::PRIVACY_ACCEPTED).value_or(QString());
    // Takes what stands before the first "|": "3|stamp" gives "3". A value without a "|" is
    // compared whole.
    return stored.section(QLatin1Char('|'), 0, 0) == PRIVACY_VERSION;
}

// The dialog keeps a reference to the database, not a copy, so the database must outlive it.
PrivacyDialog::PrivacyDialog(storage::Database& db, QWidget* parent, bool read_only)
    : QDialog(parent), db_(db)
{
    setWindowTitle(places::APP_NAME + QStringLiteral(" - Privacy notice"));
    screen_fit::resize_within(this, QSize(720, 640));
    auto* layout = new QVBoxLayout(this);

    // Made without a parent; adding it to the layout below gives it to the dialog. Border and
    // padding come to 13 pixels either way, 1 + 12 without the focus and 3 + 10 with it.
    auto* text = new QTextBrowser;
    text->setAccessibleName(QStringLiteral("Privacy notice"));
    // The view inside reports the notice's focus as its own (it hands its
    // focus on to the notice): named the same, it reads as the notice.
    text->viewport()->setAccessibleName(text->accessibleName());
    text->setHtml(privacy_html());
    // With the keyboard on it, the notice is framed in the focus colour the
    // other controls show (its text stays where it was).
    text->setStyleSheet(QStringLiteral("QTextBrowser { background: white; border: 1px solid #E3E1EE; "
                                       "border-radius: 10px; padding: 12px; font-size: 15px; }"
                                       "QTextBrowser:focus { border: 3px solid %1; padding: 10px; }")
                            .arg(theme::ACCENT));
    layout->addWidget(text, 1);
    // The notice opens to be read: the arrow keys scroll it, and Tab goes on
    // to the choice below it rather than from link to link.
    text->setTabChangesFocus(true);
    text->setFocus();

    auto* row = new QHBoxLayout;
    // Closing the read-only form also returns Accepted, which then says nothing about agreement:
    // only is_accepted tells that.
    if (read_only) {
        auto* close = new QPushButton(QStringLiteral("Close"));
        close->setObjectName(QStringLiteral("Primary"));
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        row->addStretch();
        row->addWidget(close);
        layout->addLayout(row);
        return;
    }

    auto* agree = new QCheckBox(
        QStringLiteral("I am the parent or guardian, and I have read and agree to this privacy notice"));
    agree->setObjectName(QStringLiteral("Agree"));
    auto* ok = new QPushButton(QStringLiteral("Continue"));
    ok->setObjectName(QStringLiteral("Primary"));
    ok->setEnabled(false);
    auto* quit = new QPushButton(QStringLiteral("Close Ilvor Prax"));
    // Works both ways: clearing the tick disables Continue again.
    connect(agree, &QCheckBox::toggled, ok, &QPushButton::setEnabled);
    // Return continues once the notice is agreed to, and never closes the program.
    ok->setDefault(true);
    // Push buttons in a dialog are auto-default, so this one would otherwise take over Return
    // whenever it had the focus.
    quit->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &PrivacyDialog::_accept_notice);
    // Ends the dialog as Rejected with nothing stored, just as Escape does.
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(agree, 1);
    row->addWidget(ok);
    row->addWidget(quit);
    layout->addLayout(row);

    auto* note = new QLabel(QStringLiteral("You can read this again any time in Parent section > Settings."));
    note->setObjectName(QStringLiteral("Muted"));
    layout->addWidget(note);
}

void PrivacyDialog::_accept_notice()
{
    // The acceptance is stored before the dialog closes. A failed write is
    // reported and leaves the dialog open, so declining stays possible.
    interaction::guarded([&] {
        // Written as version, "|", local time. The version must not hold a "|" itself: "2|b" would
        // be read back as "2" and never match. If this throws, accept is not reached.
        settings::set(db_, settings::PRIVACY_ACCEPTED, PRIVACY_VERSION + QStringLiteral("|") + clock::local_stamp(clock::now_utc()));
        accept();
    });
}

}  // namespace ilvor::privacy

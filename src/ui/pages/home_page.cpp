/*
 * Builds one centred column: logo, name, tagline and a row with two buttons. The page keeps no
 * state of its own; a click only emits a signal, and whatever is connected to it decides what
 * happens next.
 */
#include "ui/pages/home_page.h"

#include "core/base/places.h"
#include "ui/base/brand.h"
#include "ui/base/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ilvor::pages {

HomePage::HomePage(std::shared_ptr<storage::Database> database, QWidget* parent) : Page(std::move(database), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 40, 60, 40);
    // Shares the spare height with the stretch added last, which keeps the column in the middle.
    layout->addStretch();

    auto* logo = new QLabel;
    logo->setPixmap(brand::logo_pixmap(120));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);

    auto* name = label(places::APP_NAME, QStringLiteral("Title"));
    name->setAlignment(Qt::AlignCenter);
    // A widget's own style sheet wins over an inherited one, so this size holds whatever the Title
    // style sets.
    name->setStyleSheet(QStringLiteral("font-size: 44px;"));
    layout->addWidget(name);

    auto* tagline = label(places::TAGLINE, QStringLiteral("Subtitle"));
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);
    layout->addSpacing(36);

    auto* row = new QHBoxLayout;
    row->setSpacing(30);
    row->addStretch();
    auto* student = button(QStringLiteral("I'm a Student"), [this] { emit students_requested(); },
                            QStringLiteral("BigPrimary"));
    auto* grown_up = button(QStringLiteral("Parent / Teacher"), [this] { emit parent_requested(); },
                           QStringLiteral("Big"));
    // Within the loop, button is the loop variable and hides the button() helper called above.
    for (QPushButton* button : {student, grown_up}) {
        button->setMinimumSize(300, 150);
        row->addWidget(button);
    }
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
}

}  // namespace ilvor::pages

#include "app/look.h"

#include "core/base/places.h"
#include "ui/base/brand.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QStyleFactory>

namespace ilvor::look {

namespace {

// The faces the program names, with what stands in for them where they are
// missing (the program was made for Windows; these machines may lack them).
// Windows draws Hindi in its own Devanagari face, which has a bold weight; its
// stand-in is Noto Sans Devanagari, named after the Latin faces so that it is
// the face Devanagari letters fall back to (semibold prompts then come out
// bold, not regular).
const QString DEVANAGARI = QStringLiteral("Noto Sans Devanagari");
struct Substitute {
    const char* face;
    QStringList instead;
};
const Substitute SUBSTITUTES[] = {
    {"Segoe UI",
     {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), DEVANAGARI}},
    {"Arial", {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), DEVANAGARI}},
    {"Nirmala UI", {DEVANAGARI}},
    {"Mangal", {DEVANAGARI}},
    {"Segoe Script", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
    {"Lucida Handwriting", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
    {"Trajan Pro", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
    {"Georgia", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
    {"Palatino Linotype", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
    {"Times New Roman", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
    {"Old English Text MT", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
};

}  // namespace

void substitute_fonts()
{
    for (const Substitute& substitute : SUBSTITUTES)
        QFont::insertSubstitutions(QString::fromLatin1(substitute.face), substitute.instead);
}

void configure_application(QApplication& app)
{
    QApplication::setApplicationName(places::APP_NAME);
    QApplication::setOrganizationName(places::APP_NAME);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(theme::palette());
    app.setStyleSheet(theme::STYLESHEET());
    QApplication::setWindowIcon(brand::app_icon());
    substitute_fonts();
}

}  // namespace ilvor::look

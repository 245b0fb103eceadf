/*
 * Builds the parts that question widgets share: tile styling, picture loading, emptying a layout
 * and small labels. pictures_wanted lists a question's pictures for decoding ahead, and
 * detail::picture later asks the same reader for them one at a time. Both resolve paths through
 * assets::file_inside and take their sizes from the constants here, so the two requests for a
 * picture agree. The only shared state is constant.
 */
#include "ui/question_widgets/tiles.h"

#include "core/papers/assets.h"
#include "printing/picture_file.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace ilvor::question_widgets {

namespace {

// The markers are filled in number order: background, border width, border colour, font size.
const QString TILE_TEMPLATE = QStringLiteral(
    "QToolButton, QPushButton { background: %1; border: %2px solid %3; border-radius: 14px; "
    "font-size: %4px; font-weight: 600; color: #1F1B2E; padding: 6px 12px; }"
    "QToolButton:hover, QPushButton:hover { border-color: #5B21B6; }"
    "QToolButton:checked { background: #E6E1FB; border: 4px solid #5B21B6; }"
    "QPushButton:disabled { color: #C9C6D8; border-color: #EEEDF4; background: #FAFAFD; }"
    "QToolButton:focus, QPushButton:focus { border-color: #F59E0B; }");

}  // namespace

QString detail::tile_style(bool selected, bool big)
{
    // Each arg() call fills the lowest marker left, so the calls must keep this order. An
    // unselected big tile gets white, 2, #CFCBE3 and 30.
    return TILE_TEMPLATE.arg(selected ? QStringLiteral("#E6E1FB") : QStringLiteral("white"))
        .arg(selected ? 4 : 2)
        .arg(selected ? QStringLiteral("#5B21B6") : QStringLiteral("#CFCBE3"))
        .arg(big ? 30 : 20);
}

namespace {

// How large each widget shows its pictures: the whole picture of a tap or
// label question, an option's tile, a chip to sort.
constexpr int WHOLE_PICTURE = 900;
constexpr int OPTION_PICTURE = 130;
constexpr int ITEM_PICTURE = 64;

}  // namespace

std::vector<picture_file::Wanted> pictures_wanted(const paper::Question& question,
                                                  const std::optional<QString>& base_dir)
{
    std::vector<picture_file::Wanted> wanted;
    const auto want = [&](const std::optional<QString>& rel, int size) {
        // A choice without a usable path is skipped: four options of which one has no image give
        // three entries of 130 x 130.
        if (const auto path = assets::file_inside(base_dir, rel)) wanted.push_back({*path, QSize(size, size)});
    };
    const QString& type = question.type;
    if (type == u"tap_picture" || type == u"label_picture") want(question.image, WHOLE_PICTURE);
    if (type == u"picture_choice" || type == u"odd_one_out")
        for (const paper::Choice& option : question.options) want(option.image, OPTION_PICTURE);
    if (type == u"sort_groups")
        for (const paper::Choice& item : question.items) want(item.image, ITEM_PICTURE);
    return wanted;
}

int detail::whole_picture_size()
{
    return WHOLE_PICTURE;
}

int detail::option_picture_size()
{
    return OPTION_PICTURE;
}

int detail::item_picture_size()
{
    return ITEM_PICTURE;
}

Picture detail::picture(const std::optional<QString>& base_dir, const std::optional<QString>& rel, int size)
{
    const auto path = assets::file_inside(base_dir, rel);
    if (!path) return {};
    const picture_file::Shown shown = picture_file::show(*path, QSize(size, size));
    // A refusal leaves the pixmap unset and carries the reason, while an undecodable file gives a
    // pixmap that is set but null. Callers can tell the two apart only while these checks stay
    // separate and come before the scaling.
    if (!shown.refused.isEmpty()) return {std::nullopt, shown.refused};
    if (shown.image.isNull()) return {QPixmap(), QString()};
    // The longer side becomes size: 400 x 200 fitted to 130 gives 130 x 65.
    return {QPixmap::fromImage(shown.image).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation), QString()};
}

QLabel* detail::refused_note(const QString& reason)
{
    auto* label = new QLabel(picture_file::refused_words(reason));
    label->setObjectName(QStringLiteral("PictureRefused"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void detail::clear(QLayout* layout)
{
    // takeAt hands over ownership of the item and returns null once the layout is empty, which
    // ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hiding the focused control would pass the focus on along the
            // window's chain, out of the question: the layout's widget holds it.
            const QWidget* focused = QApplication::focusWidget();
            if (focused && (focused == widget || widget->isAncestorOf(focused)) && layout->parentWidget())
                layout->parentWidget()->setFocus(Qt::OtherFocusReason);
            // Taking the item out leaves the widget a visible child of its parent, so it is hidden
            // until the deferred deletion runs.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            detail::clear(nested);
        }
        // A widget item or spacer is only the layout's record; a nested layout
        // is deleted here too, its widgets already taken out above.
        delete item;
    }
}

QLabel* detail::hint(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("Muted"));
    label->setWordWrap(true);
    return label;
}

void detail::name_with_state(QWidget* tile, const QString& words, const QString& state)
{
    tile->setAccessibleName(words + QStringLiteral(", ") + state);
}

QString button_text(const QString& text)
{
    QString shown = text;
    // replace() edits in place, hence the copy: "Tom & Ann" becomes "Tom && Ann", which a button
    // draws with one "&".
    return shown.replace(u'&', QStringLiteral("&&"));
}

}  // namespace ilvor::question_widgets

/*
 * Lays the options out as checkable tiles and keeps the choice in the tiles' own checked state.
 * The button group lets one tile be checked at a time, value() collects the ids of checked tiles,
 * and set_value checks tiles by id. Reasons for refused pictures are gathered while the tiles are
 * built and shown below the grid.
 */
#include "ui/question_widgets/picture_choice.h"

#include "ui/question_widgets/tiles.h"
#include "ui/controls/wrapped_text.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::question_widgets {

namespace {

QString picture_name(const std::optional<QString>& image, std::size_t index)
{
    // A picture file is named for what it shows ("red_apple.png"): that name,
    // in words, is what a screen reader says for the picture.
    QString name = image ? QFileInfo(*image).completeBaseName() : QString();
    // Separators become spaces and runs of blanks shrink to one. A name made only of separators
    // ends up empty, so the option at index 2 is then called "Picture 3".
    name.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    name = name.simplified();
    return name.isEmpty() ? QStringLiteral("Picture %1").arg(index + 1) : name;
}

}  // namespace

PictureChoiceWidget::PictureChoiceWidget(paper::Question q, std::optional<QString> base_dir)
    : QuestionWidget(std::move(q))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(detail::hint(question().type == u"odd_one_out" ? QStringLiteral("Tap the one that does not belong.")
                                                              : QStringLiteral("Tap the right picture.")));

    auto* grid = new QGridLayout();
    grid->setSpacing(14);
    group_ = new QButtonGroup(this);

    const auto& options = question().options;
    // One option naming an image makes all tiles tall, so the rows line up even where an option
    // has only text.
    const bool pictures = std::any_of(options.begin(), options.end(),
                                      [](const paper::Choice& c) { return c.image && !c.image->isEmpty(); });
    // Three options fill one row; other counts wrap after four, so five options give a row of four
    // and a row of one.
    const int per_row = options.size() == 3 ? 3 : 4;
    QStringList refused;

    for (std::size_t i = 0; i < options.size(); ++i) {
        const paper::Choice& option = options[i];
        auto* tile = new wrapped_text::WrappedToolButton();
        tile->setCheckable(true);
        tile->setCursor(Qt::PointingHandCursor);
        const Picture picture = detail::picture(base_dir, option.image, detail::option_picture_size());
        if (!picture.refused.isEmpty()) refused << picture.refused;
        if (const auto& pixmap = picture.pixmap) {
            tile->setIcon(QIcon(*pixmap));
            tile->setIconSize(QSize(120, 120));
            tile->setToolButtonStyle(option.text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
        }
        tile->setText(button_text(option.text));
        // A tile without text would leave a screen reader nothing to say, so it is named from its
        // picture.
        if (option.text.isEmpty()) tile->setAccessibleName(picture_name(option.image, i));
        tile->setFixedSize(pictures ? QSize(165, 180) : QSize(165, 86));
        tile->setStyleSheet(detail::tile_style());
        // A button group is exclusive by default, so checking a tile unchecks the one before.
        group_->addButton(tile);
        buttons_.emplace_back(option.id, tile);
        // Switching from one tile to another toggles both, so changed() is emitted twice.
        connect(tile, &QToolButton::toggled, this, [this] { emit changed(); });
        // With four to a row, option 5 lands in row 1, column 1, counting from 0.
        const int row = static_cast<int>(i) / per_row, column = static_cast<int>(i) % per_row;
        grid->addWidget(tile, row, column);
    }
    layout->addLayout(grid);
    for (const QString& reason : refused) layout->addWidget(detail::refused_note(reason));
    layout->addStretch();
}

Json PictureChoiceWidget::value() const
{
    Json ids = Json::array();
    for (const auto& [id, tile] : buttons_)
        if (tile->isChecked()) ids.push_back(json::from_qstring(id));
    return ids;
}

void PictureChoiceWidget::set_value(const Json& value)
{
    const Json ids = value.is_array() ? value : Json::array();
    for (const auto& [id, tile] : buttons_) {
        const bool listed = std::find(ids.begin(), ids.end(), json::from_qstring(id)) != ids.end();
        // An exclusive group refuses to uncheck its checked tile directly. With the first tile
        // checked and the second listed, the first call does nothing, and checking the second then
        // releases the first.
        tile->setChecked(listed);
    }
}

}  // namespace ilvor::question_widgets

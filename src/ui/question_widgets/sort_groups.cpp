#include "ui/question_widgets/sort_groups.h"

#include "ui/base/interaction.h"
#include "ui/question_widgets/flow_layout.h"
#include "ui/base/keyboard.h"
#include "ui/question_widgets/focus_keeper.h"
#include "ui/question_widgets/tiles.h"
#include "ui/controls/wrapped_text.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace ilvor::question_widgets {

namespace {

const QString BASKET_STYLE =
    QStringLiteral("QFrame#Basket { background: #F3F1FC; border: 2px dashed #9F96D9; border-radius: 16px; }");
// Room for a line of words under the basket's name.
constexpr int BASKET_HEIGHT = 140;
const QString HEADER_STYLE = QStringLiteral(
    "QPushButton { background: #5B21B6; color: white; border-radius: 10px;"
    "font-size: 20px; font-weight: 700; padding: 7px; border: 3px solid transparent; }"
    "QPushButton:focus { border-color: #F59E0B; }");

// A basket: a press on its free area (not on one of its buttons) drops the
// picked item into it. A disabled basket gets no presses at all.
class Basket : public QFrame {
public:
    explicit Basket(std::function<void()> on_press) : on_press_(std::move(on_press)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        // A button ignores all but the left button, and Qt then hands the press
        // on to the basket: such a press is on the button, not the free area.
        if (_on_button(event->position().toPoint())) return;
        interaction::guarded(on_press_);
    }

private:
    bool _on_button(const QPoint& at) const
    {
        for (QWidget* w = childAt(at); w && w != this; w = w->parentWidget())
            if (qobject_cast<QAbstractButton*>(w)) return true;
        return false;
    }

    std::function<void()> on_press_;
};

QString id_text(const Json& id)
{
    return id.is_string() ? json::to_qstring(id) : QString();
}

// What the hints call the items: "number" when every item is a number
// (sorting odd and even), else "word".
QString item_noun(const std::vector<paper::Choice>& items)
{
    const bool numbers = !items.empty() && std::all_of(items.begin(), items.end(), [](const paper::Choice& item) {
        bool number = false;
        item.text.trimmed().toDouble(&number);
        return number;
    });
    return numbers ? QStringLiteral("number") : QStringLiteral("word");
}

}  // namespace

SortGroupsWidget::SortGroupsWidget(paper::Question q, std::optional<QString> folder)
    : QuestionWidget(std::move(q)), base_dir_(std::move(folder))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(detail::hint(QStringLiteral("Tap a ") + item_noun(question().items)
                            + QStringLiteral(", then tap the basket it belongs in.")));

    // Each item's picture is read once; the chips are built again at every tap.
    for (const paper::Choice& item : question().items) {
        Picture picture = detail::picture(base_dir_, item.image, detail::item_picture_size());
        if (!picture.refused.isEmpty()) layout->addWidget(detail::refused_note(picture.refused));
        pictures_.emplace(item.id, std::move(picture.pixmap));
    }

    tray_ = new QGridLayout();
    tray_->setSpacing(10);
    tray_->setObjectName(QStringLiteral("Tray"));
    layout->addLayout(tray_);

    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    for (const paper::Choice& group : question().groups) {
        const QString group_id = group.id;
        auto* basket = new Basket([this, group_id] { _drop(group_id); });
        basket->setStyleSheet(BASKET_STYLE);
        basket->setObjectName(QStringLiteral("Basket"));
        auto* inside = new QVBoxLayout(basket);

        auto* header = new wrapped_text::WrappedButton(button_text(QStringLiteral("\U0001F9FA  ") + group.text));
        header->setStyleSheet(HEADER_STYLE);
        header->setCursor(Qt::PointingHandCursor);
        connect(header, &QPushButton::clicked, this,
                [this, group_id] { interaction::guarded([&] { _drop(group_id); }); });
        inside->addWidget(header);
        headers_.push_back(header);

        // The words put in a basket sit side by side and wrap, so that a
        // filling basket grows by lines, not by a line for each word, and the
        // question and the words still to place stay in view above it.
        auto* chips = new FlowLayout(nullptr, 8);
        chips->setObjectName(QStringLiteral("BasketItems"));
        inside->addLayout(chips);
        inside->addStretch();
        basket->setMinimumHeight(BASKET_HEIGHT);

        basket_lists_.emplace_back(group_id, chips);
        row->addWidget(basket, 1);
    }
    layout->addLayout(row, 1);
    _redraw();
}

QPushButton* SortGroupsWidget::_chip(const paper::Choice& item, bool is_selected, const QString& basket)
{
    auto* chip = new wrapped_text::WrappedButton(button_text(item.text));
    // Where the word lies, and that it is picked, are seen only by its place
    // and its colour: a screen reader hears both with the word.
    detail::name_with_state(chip, item.text,
                            !basket.isEmpty() ? QStringLiteral("in ") + basket
                            : is_selected     ? QStringLiteral("picked, not sorted yet")
                                              : QStringLiteral("not sorted yet"));
    const auto picture = pictures_.find(item.id);
    if (picture != pictures_.end() && picture->second) {
        const auto& pixmap = picture->second;
        chip->setIcon(QIcon(*pixmap));
        chip->setIconSize(QSize(56, 56));
    }
    chip->setStyleSheet(detail::tile_style(is_selected));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumHeight(56);
    const QString item_id = item.id;
    connect(chip, &QPushButton::clicked, this, [this, item_id] { interaction::guarded([&] { _tap(item_id); }); });
    return chip;
}

void SortGroupsWidget::_tap(const QString& item_id)
{
    const FocusKeeper keeper(this);
    const std::string key = item_id.toStdString();
    if (placed_.contains(key)) {
        placed_.erase(key);
        selected_ = item_id;
        emit changed();
    } else if (selected_ == item_id) {
        selected_.reset();
    } else {
        selected_ = item_id;
    }
    _redraw();
    // A word picked goes next into a basket: the first basket's button; a
    // word put down again keeps the focus.
    keeper.land(selected_ && !headers_.empty() ? headers_.front() : _chip_of(item_id));
}

void SortGroupsWidget::_drop(const QString& group_id)
{
    if (!selected_) return;
    const FocusKeeper keeper(this);
    const auto slot = std::find_if(tray_chips_.begin(), tray_chips_.end(),
                                   [&](const auto& chip) { return chip.first == *selected_; }) - tray_chips_.begin();
    placed_[selected_->toStdString()] = json::from_qstring(group_id);
    selected_.reset();
    emit changed();
    _redraw();
    // The next word to sort: the one that took the dropped word's place in
    // the tray (or the tray's last); once all are sorted, the basket.
    QWidget* next = nullptr;
    if (!tray_chips_.empty()) next = tray_chips_[std::min<std::size_t>(slot, tray_chips_.size() - 1)].second;
    for (std::size_t i = 0; !next && i < basket_lists_.size(); ++i)
        if (basket_lists_[i].first == group_id) next = headers_[i];
    keeper.land(next);
}

QPushButton* SortGroupsWidget::_chip_of(const QString& item_id) const
{
    for (const auto& [id, chip] : tray_chips_)
        if (id == item_id) return chip;
    for (const auto& [id, chip] : basket_chips_)
        if (id == item_id) return chip;
    return nullptr;
}

void SortGroupsWidget::_redraw()
{
    detail::clear(tray_);
    for (const auto& [group_id, chips] : basket_lists_) detail::clear(chips);
    tray_chips_.clear();
    basket_chips_.clear();

    int index = 0;
    for (const paper::Choice& item : paper::display_order(question())) {
        if (placed_.contains(item.id.toStdString())) continue;
        tray_chips_.emplace_back(item.id, _chip(item, selected_ == item.id, {}));
        tray_->addWidget(tray_chips_.back().second, index / 4, index % 4);
        ++index;
    }
    if (index == 0)
        tray_->addWidget(detail::hint(QStringLiteral("All sorted! Tap a ") + item_noun(question().items)
                              + QStringLiteral(" in a basket to move it.")),
                        0, 0);

    for (const paper::Choice& item : question().items) {
        const auto it = placed_.find(item.id.toStdString());
        if (it == placed_.end()) continue;
        const QString group_id = id_text(*it);
        for (std::size_t i = 0; i < basket_lists_.size(); ++i)
            if (const auto& [id, chips] = basket_lists_[i]; id == group_id) {
                basket_chips_.emplace_back(item.id, _chip(item, false, question().groups[i].text));
                chips->addWidget(basket_chips_.back().second);
            }
    }

    // Tab goes through the tray, then each basket: its name, then its words.
    // The exam page follows this order itself: the window's chain may hold the
    // new chips anywhere.
    std::vector<QWidget*>& order = order_;
    order.clear();
    for (const auto& [id, chip] : tray_chips_) order.push_back(chip);
    for (std::size_t i = 0; i < basket_lists_.size(); ++i) {
        order.push_back(headers_[i]);
        for (const paper::Choice& item : question().items) {
            const auto it = placed_.find(item.id.toStdString());
            if (it == placed_.end() || id_text(*it) != basket_lists_[i].first) continue;
            order.push_back(_chip_of(item.id));
        }
    }
    keyboard::chain_tab_order(order);
}

Json SortGroupsWidget::value() const
{
    return placed_;
}

void SortGroupsWidget::set_value(const Json& value)
{
    Json kept = Json::object();
    if (value.is_object()) {
        for (const auto& [item_id, group_id] : value.items()) {
            if (!group_id.is_string()) continue;
            const QString group = id_text(group_id);
            const bool known = std::any_of(question().groups.begin(), question().groups.end(),
                                           [&group](const paper::Choice& g) { return g.id == group; });
            if (known) kept[item_id] = group_id;
        }
    }
    placed_ = std::move(kept);
    _redraw();
}

}  // namespace ilvor::question_widgets

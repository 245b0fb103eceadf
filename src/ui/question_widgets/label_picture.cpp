/*
 * Lets words be put into numbered boxes painted on a picture. The answer lives in placed_ (box id
 * to word id), the word waiting for a box in selected_. A click on a word button goes through
 * _pick() and sets the latter; a tap by mouse or key ends in _tap_box(), which edits the former.
 * These changes, like set_value(), finish with _redraw(), which builds the word buttons anew from
 * both, settles the focus, renews the accessible description and repaints the canvas. Painting,
 * hit test and keyboard cursor share box_rect(), so they agree on where a box is.
 */
#include "ui/question_widgets/label_picture.h"

#include "ui/base/interaction.h"
#include "ui/base/keyboard.h"
#include "ui/question_widgets/focus_keeper.h"
#include "ui/question_widgets/key_cursor.h"
#include "ui/question_widgets/picture_canvas.h"
#include "ui/question_widgets/tiles.h"
#include "ui/controls/wrapped_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <vector>

namespace ilvor::question_widgets {

namespace {

// Gives a null string for a value that is not a JSON string, so the conversion runs on strings
// only.
QString id_text(const Json& id)
{
    return id.is_string() ? json::to_qstring(id) : QString();
}

}  // namespace

// texts_ is filled first, because painting, descriptions and set_value() look words up in it.
// _redraw() uses canvas_, keys_ and bank_, so it is called last, once all three exist.
LabelPictureWidget::LabelPictureWidget(paper::Question q, std::optional<QString> base_dir)
    : QuestionWidget(std::move(q))
{
    for (const paper::Choice& item : question().items) texts_.insert(item.id, item.text);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(detail::hint(QStringLiteral("Tap a word, then tap its box on the picture.")));
    // The words stand in a column beside the picture, so that the picture and
    // every word are seen together on a short screen.
    auto* row = new QHBoxLayout;
    const Picture picture = detail::picture(base_dir, question().image, detail::whole_picture_size());
    if (!picture.refused.isEmpty()) layout->addWidget(detail::refused_note(picture.refused));
    canvas_ = new detail::PictureCanvas(picture.pixmap, 560, 310);
    row->addWidget(canvas_, 0, Qt::AlignLeft | Qt::AlignTop);
    connect(canvas_, &detail::PictureCanvas::tapped, this, &LabelPictureWidget::_tap_picture);
    canvas_->set_overlay([this](QPainter& p, int w, int h) { _draw(p, w, h); });
    keys_ = new detail::KeyCursor(canvas_, QStringLiteral("Picture boxes: arrow keys to move, Space to put the chosen word"));
    keys_->set_on_key([this](detail::Key key, bool) { return _key(key); });
    keys_->set_where([this] {
        if (at_ >= question().points.size()) return QRectF();
        const paper::LabelPoint& pt = question().points[at_];
        return box_rect(pt.x, pt.y, canvas_->width(), canvas_->height());
    });
    // With the cursor on the second box, holding the word "leaf", and nothing chosen, this gives
    // "box 2, holding leaf" and "no word chosen". A question without points leaves the cursor part
    // empty.
    keys_->set_say([this] {
        detail::KeyCursor::Said said;
        if (at_ < question().points.size()) {
            const auto word = placed_.find(question().points[at_].id.toStdString());
            said.cursor = QStringLiteral("box %1, ").arg(at_ + 1)
                          + (word == placed_.end() ? QStringLiteral("empty")
                                                   : QStringLiteral("holding ") + texts_.value(id_text(*word)));
        }
        said.chosen = selected_ ? QStringLiteral("word chosen: ") + texts_.value(*selected_) : QStringLiteral("no word chosen");
        return said;
    });
    bank_ = new QVBoxLayout();
    bank_->setObjectName(QStringLiteral("WordBank"));
    bank_->setSpacing(10);
    row->addSpacing(12);
    row->addLayout(bank_, 1);
    layout->addLayout(row);
    layout->addStretch();
    _redraw();
}

// On a 560 x 310 canvas a point at 0.5, 0.5 gives left 280 - 62 = 218 and top 155 - 20 = 135. A
// point at x = 1 would start at 498 and is held at 434, so the box ends at 558.
QRectF LabelPictureWidget::box_rect(double x, double y, int w, int h)
{
    const double left = std::min(std::max(x * w - 62, 2.0), w - 126.0);
    const double top = std::min(std::max(y * h - 20, 2.0), h - 42.0);
    return QRectF(left, top, 124, 40);
}

void LabelPictureWidget::_tap_picture(double fx, double fy)
{
    const int w = canvas_->width(), h = canvas_->height();
    const QPointF at(fx * w, fy * h);
    // The tap area reaches 6 px beyond the box on each side, 136 x 52 in all. Where two areas
    // overlap, the box earlier in the points wins.
    const auto hit = std::find_if(question().points.begin(), question().points.end(), [&](const paper::LabelPoint& pt) {
        return box_rect(pt.x, pt.y, w, h).adjusted(-6, -6, 6, 6).contains(at);
    });
    if (hit != question().points.end()) _tap_box(static_cast<std::size_t>(hit - question().points.begin()));
}

void LabelPictureWidget::_tap_box(std::size_t index)
{
    at_ = index;
    const std::string box = question().points[index].id.toStdString();
    const bool putting = selected_ && !selected_->isEmpty();
    if (putting) {
        const Json word = json::from_qstring(*selected_);
        // The box ids are collected first, as erasing from placed_ inside the loop over it would
        // invalidate the iterator. With a word in box 1 and a tap on box 2, box 1 is emptied and
        // box 2 gets the word.
        std::vector<std::string> holding;
        for (const auto& [box_id, word_id] : placed_.items())
            if (word_id == word) holding.push_back(box_id);
        for (const auto& box_id : holding) placed_.erase(box_id);
        // This overwrites a word the box already held; that word is then in no box, so _redraw()
        // enables its button again.
        placed_[box] = word;
        selected_.reset();
    } else if (placed_.contains(box)) {
        placed_.erase(box);
    }
    // placed_ is final by now, so a listener that reads value() gets the new answer.
    emit changed();
    _redraw(putting ? Next::word : Next::kept);
}

bool LabelPictureWidget::_key(detail::Key key)
{
    const std::size_t n = question().points.size();
    // Without boxes the key is left to the area's parents. The return also keeps n - 1 from
    // wrapping round to a huge index.
    if (n == 0) return false;
    at_ = std::min(at_, n - 1);
    // The cursor stops at the first and last box instead of wrapping, and the key still counts as
    // used there, so it does not go on to a scroll area.
    switch (key) {
    case detail::Key::left:
    case detail::Key::up:
        if (at_ > 0) --at_;
        break;
    case detail::Key::right:
    case detail::Key::down:
        if (at_ + 1 < n) ++at_;
        break;
    case detail::Key::tap:
        _tap_box(at_);
        break;
    }
    return true;
}

void LabelPictureWidget::_pick(const QString& label_id)
{
    // An empty selected_ equals no id, so the first click chooses and a second one on the same
    // word drops it. changed() is not emitted, since the choice is no part of value().
    if (selected_ == label_id)
        selected_.reset();
    else
        selected_ = label_id;
    _redraw(selected_ ? Next::boxes : Next::kept);
}

void LabelPictureWidget::_draw(QPainter& p, int w, int h) const
{
    QFont font = p.font();
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    int number = 0;
    for (const paper::LabelPoint& pt : question().points) {
        // Filled boxes count too, so a number stays with its box and matches the one in the
        // descriptions.
        ++number;
        const QRectF r = box_rect(pt.x, pt.y, w, h);
        const auto it = placed_.find(pt.id.toStdString());
        const bool filled = it != placed_.end();
        p.setPen(QPen(QColor(QStringLiteral("#5B21B6")), 3));
        p.setBrush(filled ? QColor(Qt::white) : QColor(255, 255, 255, 220));
        p.drawRoundedRect(r, 8, 8);
        p.setPen(QColor(filled ? QStringLiteral("#1F1B2E") : QStringLiteral("#9F96D9")));
        p.drawText(r, Qt::AlignCenter, filled ? texts_.value(id_text(*it)) : QString::number(number));
    }
    if (!keys_->shown()) return;
    detail::paint_focus_frame(p, QRectF(0, 0, w, h));
    if (at_ < question().points.size()) {
        const paper::LabelPoint& pt = question().points[at_];
        p.setPen(QPen(detail::focus_colour(), 4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box_rect(pt.x, pt.y, w, h).adjusted(-5, -5, 5, 5), 12, 12);
    }
}

void LabelPictureWidget::_redraw(Next next)
{
    // A word button with the focus is rebuilt too: its successor takes the
    // focus; a word no longer free gives it to the picture.
    const FocusKeeper keeper(this);
    // The position is remembered rather than the button, which does not outlive the rebuild. The
    // stretch at the end of the bank has no widget, hence the null check.
    int focused = -1;
    for (int i = 0; i < bank_->count(); ++i)
        if (QWidget* button = bank_->itemAt(i)->widget(); button && button->hasFocus()) focused = i;
    detail::clear(bank_);
    std::vector<QWidget*> order{canvas_};
    // Word id to the number of the box it is in (0 for a box the picture lacks).
    std::map<QString, std::size_t> used;
    for (const auto& [box_id, word_id] : placed_.items()) {
        std::size_t number = 0;
        for (std::size_t i = 0; i < question().points.size(); ++i)
            if (question().points[i].id.toStdString() == box_id) number = i + 1;
        // emplace() keeps the first entry, so a word stored for two boxes is described by the one
        // met first.
        used.emplace(id_text(word_id), number);
    }
    for (const paper::Choice& word : paper::display_order(question())) {
        auto* button = new wrapped_text::WrappedButton(button_text(word.text));
        button->setStyleSheet(detail::tile_style(selected_ == word.id));
        button->setMinimumHeight(52);
        const auto box = used.find(word.id);
        // A placed word cannot be chosen again until its box is emptied or given another word.
        button->setEnabled(box == used.end());
        detail::name_with_state(button, word.text,
                                box != used.end()      ? (box->second ? QStringLiteral("in box %1").arg(box->second)
                                                                      : QStringLiteral("in a box"))
                                : selected_ == word.id ? QStringLiteral("chosen")
                                                       : QStringLiteral("not placed yet"));
        const QString word_id = word.id;
        connect(button, &QPushButton::clicked, this,
                [this, word_id] { interaction::guarded([&] { _pick(word_id); }); });
        bank_->addWidget(button);
        order.push_back(button);
    }
    bank_->addStretch();
    keyboard::chain_tab_order(order);
    QWidget* button = focused >= 0 ? bank_->itemAt(focused)->widget() : nullptr;
    if (next == Next::boxes) button = canvas_;
    // The search starts at 1 because order[0] is the canvas. With every word placed it finds
    // nothing, and the focus falls to the canvas below.
    for (std::size_t i = 1; next == Next::word && i < order.size(); ++i)
        if (order[i]->isEnabled()) {
            button = order[i];
            break;
        }
    keeper.land(button && button->isEnabled() ? button : canvas_);
    keys_->tell();
    canvas_->update();
}

Json LabelPictureWidget::value() const
{
    return placed_;
}

void LabelPictureWidget::set_value(const Json& value)
{
    // Anything but an object leaves the answer empty. Box ids are not checked here: an entry for a
    // box the picture lacks stays in the answer, and its word counts as used. The chosen word and
    // the cursor stay, and changed() is not emitted.
    Json kept = Json::object();
    if (value.is_object())
        for (const auto& [box_id, word_id] : value.items())
            if (word_id.is_string() && texts_.contains(json::to_qstring(word_id))) kept[box_id] = word_id;
    placed_ = std::move(kept);
    _redraw();
}

}  // namespace ilvor::question_widgets

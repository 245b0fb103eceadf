/*
 * Lets the child build an answer by moving tiles between a bank and an answer box. chosen_, the
 * ordered list of tile ids, is the state that counts; the buttons are thrown away and rebuilt from
 * it by _redraw. A click changes chosen_, emits changed(), redraws and then places the keyboard
 * focus, in that order. value() and set_value() turn the same list into JSON and back, and
 * set_value() redraws without emitting changed().
 */
#include "ui/question_widgets/word_tiles.h"

#include "ui/base/interaction.h"
#include "ui/question_widgets/flow_layout.h"
#include "ui/base/keyboard.h"
#include "ui/question_widgets/focus_keeper.h"
#include "ui/question_widgets/tiles.h"
#include "ui/controls/wrapped_text.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace ilvor::question_widgets {

namespace {

// The rule names the box because QLabel is a QFrame too: a plain QFrame rule would also draw the
// dashed border round the hint inside.
const QString ANSWER_BOX_STYLE =
    QStringLiteral("QFrame#AnswerBox { background: white; border: 2px dashed #9F96D9; border-radius: 14px; }");

}  // namespace

// big_ is read through question() because q has already been moved into the base class.
TilesWidget::TilesWidget(paper::Question q, std::optional<QString>)
    : QuestionWidget(std::move(q)), big_(question().type == u"spell_word")
{
    // Filled before the first _redraw, which looks up labels here; set_value also uses the keys to
    // recognise the question's own ids.
    for (const paper::Choice& tile : question().tiles) text_.insert(tile.id, tile.text);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(detail::hint(big_ ? QStringLiteral("Tap the letters in the right order to spell the word.")
                                : QStringLiteral("Tap the words in the right order to make a sentence.")));

    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("AnswerBox"));
    box->setStyleSheet(ANSWER_BOX_STYLE);
    box->setMinimumHeight(90);
    answer_ = new FlowLayout(box, 8);
    answer_->setObjectName(QStringLiteral("AnswerTiles"));
    layout->addWidget(box);

    bank_ = new FlowLayout(nullptr, 10);
    bank_->setObjectName(QStringLiteral("BankTiles"));
    layout->addLayout(bank_);

    again_ = new QPushButton(QStringLiteral("Start again"));
    connect(again_, &QPushButton::clicked, this, [this] { interaction::guarded([&] { _reset(); }); });
    layout->addWidget(again_, 0, Qt::AlignLeft);
    layout->addStretch();

    _redraw();
}

QPushButton* TilesWidget::_tile(const QString& tid, std::function<void(const QString&)> on_click)
{
    auto* tile = new wrapped_text::WrappedButton(button_text(text_.value(tid)));
    tile->setStyleSheet(detail::tile_style(false, big_));
    // A single letter would make a narrow button, so letter tiles are at least 64 wide; word tiles
    // take their width from the text.
    tile->setMinimumSize(big_ ? 64 : 0, 60);
    tile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tile->setCursor(Qt::PointingHandCursor);
    // The handler owns a copy of the id. The click rebuilds the tiles and so discards the button
    // that sent it, but its deletion is deferred, so the id stays valid until the handler returns.
    connect(tile, &QPushButton::clicked, this,
            [tid, on_click = std::move(on_click)] { interaction::guarded([&] { on_click(tid); }); });
    return tile;
}

void TilesWidget::_add(const QString& tid)
{
    if (chosen_.contains(tid)) return;
    // Created before the rebuild, while the tile that was used still exists; land() must come
    // after _redraw, when _next_free can see the new buttons.
    const FocusKeeper keeper(this);
    chosen_.append(tid);
    emit changed();
    _redraw();
    keeper.land(_next_free(tid));
}

void TilesWidget::_remove(const QString& tid)
{
    const FocusKeeper keeper(this);
    chosen_.removeOne(tid);
    emit changed();
    _redraw();
    // The tile is free in the bank again, so _next_free returns that very tile.
    keeper.land(_next_free(tid));
}

void TilesWidget::_reset()
{
    const FocusKeeper keeper(this);
    chosen_.clear();
    emit changed();
    _redraw();
    // An empty id matches no tile, so the search starts at the front of the bank.
    keeper.land(_next_free({}));
}

QPushButton* TilesWidget::_next_free(const QString& tid) const
{
    if (bank_tiles_.isEmpty()) return nullptr;
    qsizetype from = 0;
    while (from < bank_tiles_.size() && bank_tiles_[from].first != tid) ++from;
    if (from == bank_tiles_.size()) from = 0;
    // Goes once round the bank, starting at tid itself. With tiles a, b, c, d, where c was just
    // added and d is already used, it tries c, d and then wraps to a.
    for (qsizetype step = 0; step < bank_tiles_.size(); ++step) {
        QPushButton* tile = bank_tiles_[(from + step) % bank_tiles_.size()].second;
        if (tile->isEnabled()) return tile;
    }
    // Every tile is in the answer: its last one.
    return answer_tiles_.isEmpty() ? nullptr : answer_tiles_.last();
}

void TilesWidget::_redraw()
{
    detail::clear(answer_);
    detail::clear(bank_);
    // These lists hold plain pointers to the buttons just given up for deletion, so they are
    // emptied together with the layouts.
    answer_tiles_.clear();
    bank_tiles_.clear();
    for (const QString& tid : chosen_) {
        // Appended before it is named, so that size() is its position counted from 1.
        answer_tiles_.append(_tile(tid, [this](const QString& id) { _remove(id); }));
        // Its place in the answer is seen only by where it stands.
        detail::name_with_state(answer_tiles_.last(), text_.value(tid),
                                (big_ ? QStringLiteral("letter %1 of your answer") : QStringLiteral("word %1 of your answer"))
                                    .arg(answer_tiles_.size()));
        answer_->addWidget(answer_tiles_.last());
    }
    if (chosen_.isEmpty()) {
        QLabel* hint = detail::hint(QStringLiteral("Your answer appears here."));
        hint->setWordWrap(false);  // one line, however few tiles would fit beside it
        answer_->addWidget(hint);
    }

    for (const paper::Choice& tile : paper::display_order(question(), QStringLiteral("tiles"))) {
        QPushButton* button = _tile(tile.id, [this](const QString& tid) { _add(tid); });
        // A used tile stays in the bank, only disabled, instead of being left out.
        button->setEnabled(!chosen_.contains(tile.id));
        if (chosen_.contains(tile.id)) detail::name_with_state(button, tile.text, QStringLiteral("used in your answer"));
        bank_->addWidget(button);
        bank_tiles_.append({tile.id, button});
    }
    // Tab goes through the new tiles as they stand (the answer's, then the
    // bank's) and on to "Start again".
    std::vector<QWidget*> order(answer_tiles_.begin(), answer_tiles_.end());
    // Used tiles are chained as well; Tab passes over disabled buttons.
    for (const auto& [id, tile] : bank_tiles_) order.push_back(tile);
    if (again_) order.push_back(again_);
    keyboard::chain_tab_order(order);
}

Json TilesWidget::value() const
{
    if (chosen_.isEmpty()) return nullptr;
    Json ids = Json::array();
    for (const QString& id : chosen_) ids.push_back(json::from_qstring(id));
    return ids;
}

void TilesWidget::set_value(const Json& value)
{
    QStringList kept;
    // Anything but an array, null included, empties the answer. With tiles a and b, the stored
    // list ["b", 7, "z"] leaves just b.
    if (value.is_array())
        for (const Json& id : value)
            if (id.is_string() && text_.contains(json::to_qstring(id))) kept.append(json::to_qstring(id));
    chosen_ = kept;
    _redraw();
}

}  // namespace ilvor::question_widgets

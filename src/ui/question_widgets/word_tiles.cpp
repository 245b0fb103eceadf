#include "ui/question_widgets/word_tiles.h"

#include "ui/interaction.h"
#include "ui/question_widgets/flow_layout.h"
#include "ui/question_widgets/tiles.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ilvor::question_widgets {

namespace {

const QString ANSWER_BOX_STYLE =
    QStringLiteral("QFrame#AnswerBox { background: white; border: 2px dashed #9F96D9; border-radius: 14px; }");

}  // namespace

TilesWidget::TilesWidget(paper::Question q, std::optional<QString>)
    : QuestionWidget(std::move(q)), big(question().type == u"spell_word")
{
    for (const paper::Choice& tile : question().tiles) text.insert(tile.id, tile.text);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_hint(big ? QStringLiteral("Tap the letters in the right order to spell the word.")
                                : QStringLiteral("Tap the words in the right order to make a sentence.")));

    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("AnswerBox"));
    box->setStyleSheet(ANSWER_BOX_STYLE);
    box->setMinimumHeight(90);
    answer = new FlowLayout(box, 8);
    answer->setObjectName(QStringLiteral("AnswerTiles"));
    layout->addWidget(box);

    bank = new FlowLayout(nullptr, 10);
    bank->setObjectName(QStringLiteral("BankTiles"));
    layout->addLayout(bank);

    again_ = new QPushButton(QStringLiteral("Start again"));
    connect(again_, &QPushButton::clicked, this, [this] { interaction::guarded([&] { _reset(); }); });
    layout->addWidget(again_, 0, Qt::AlignLeft);
    layout->addStretch();

    _redraw();
}

QPushButton* TilesWidget::_tile(const QString& tid, std::function<void(const QString&)> on_click)
{
    auto* tile = new QPushButton(button_text(text.value(tid)));
    tile->setStyleSheet(_tile_style(false, big));
    tile->setMinimumSize(big ? 64 : 0, 60);
    tile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tile->setCursor(Qt::PointingHandCursor);
    connect(tile, &QPushButton::clicked, this,
            [tid, on_click = std::move(on_click)] { interaction::guarded([&] { on_click(tid); }); });
    return tile;
}

void TilesWidget::_add(const QString& tid)
{
    if (chosen.contains(tid)) return;
    const bool had_focus = isAncestorOf(QApplication::focusWidget());
    chosen.append(tid);
    emit changed();
    _redraw();
    _keep_focus(had_focus, tid);
}

void TilesWidget::_remove(const QString& tid)
{
    const bool had_focus = isAncestorOf(QApplication::focusWidget());
    chosen.removeOne(tid);
    emit changed();
    _redraw();
    _keep_focus(had_focus, tid);
}

void TilesWidget::_reset()
{
    chosen.clear();
    emit changed();
    _redraw();
}

void TilesWidget::_keep_focus(bool had_focus, const QString& tid)
{
    if (!had_focus || bank_tiles_.isEmpty()) return;
    qsizetype from = 0;
    while (from < bank_tiles_.size() && bank_tiles_[from].first != tid) ++from;
    if (from == bank_tiles_.size()) from = 0;
    for (qsizetype step = 0; step < bank_tiles_.size(); ++step) {
        QPushButton* tile = bank_tiles_[(from + step) % bank_tiles_.size()].second;
        if (tile->isEnabled()) {
            tile->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // Every tile is in the answer: its last one.
    if (!answer_tiles_.isEmpty()) answer_tiles_.last()->setFocus(Qt::TabFocusReason);
}

void TilesWidget::_redraw()
{
    _clear(answer);
    _clear(bank);
    answer_tiles_.clear();
    bank_tiles_.clear();
    for (const QString& tid : chosen) {
        answer_tiles_.append(_tile(tid, [this](const QString& id) { _remove(id); }));
        answer->addWidget(answer_tiles_.last());
    }
    if (chosen.isEmpty()) {
        QLabel* hint = _hint(QStringLiteral("Your answer appears here."));
        hint->setWordWrap(false);  // one line, however few tiles would fit beside it
        answer->addWidget(hint);
    }

    for (const paper::Choice& tile : paper::display_order(question(), QStringLiteral("tiles"))) {
        QPushButton* button = _tile(tile.id, [this](const QString& tid) { _add(tid); });
        button->setEnabled(!chosen.contains(tile.id));
        bank->addWidget(button);
        bank_tiles_.append({tile.id, button});
    }
    // Tab goes through the new tiles as they stand (the answer's, then the
    // bank's) and on to "Start again".
    QWidget* previous = nullptr;
    const auto chain = [&previous](QWidget* next) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (QPushButton* tile : answer_tiles_) chain(tile);
    for (const auto& [id, tile] : bank_tiles_) chain(tile);
    if (again_) chain(again_);
}

Json TilesWidget::value() const
{
    if (chosen.isEmpty()) return nullptr;
    Json ids = Json::array();
    for (const QString& id : chosen) ids.push_back(json::from_qstring(id));
    return ids;
}

void TilesWidget::set_value(const Json& value)
{
    QStringList kept;
    if (value.is_array())
        for (const Json& id : value)
            if (id.is_string() && text.contains(json::to_qstring(id))) kept.append(json::to_qstring(id));
    chosen = kept;
    _redraw();
}

}  // namespace ilvor::question_widgets

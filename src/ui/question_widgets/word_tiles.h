#pragma once
// The answer input of "make_sentence" (word tiles) and "spell_word" (letter
// tiles): each tapped tile joins the end of the answer and is greyed out in the
// bank; tapping a tile in the answer takes it out; "Start again" empties it.

#include "ui/question_widgets/flow_layout.h"
#include "ui/question_widgets/question_widget.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QPushButton;

namespace ilvor::question_widgets {

class TilesWidget : public QuestionWidget {
    Q_OBJECT

public:
    // base_dir is accepted like every picture widget's and not used.
    explicit TilesWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // The chosen tile ids in order; none (never an empty list) while none is chosen.
    Json value() const override;
    // Shows a stored list; ids that are not the question's tiles are dropped.
    void set_value(const Json& value) override;

private:
    // A new tile button labelled with the tile's text; a click calls on_click(tid).
    QPushButton* _tile(const QString& tid, std::function<void(const QString&)> on_click);
    // Puts a bank tile at the end of the answer (a tile already in it is ignored).
    void _add(const QString& tid);
    // Takes a tile out of the answer.
    void _remove(const QString& tid);
    // Empties the answer.
    void _reset();
    // Rebuilds the answer and the bank from chosen.
    void _redraw();

    const bool big_;
    QStringList chosen_;
    QHash<QString, QString> text_;
    // Both fill a line as far as the width allows before starting the next
    // (named "AnswerTiles" and "BankTiles").
    FlowLayout* answer_ = nullptr;
    FlowLayout* bank_ = nullptr;

    // Where the keyboard goes after a rebuild: the bank tile `tid` when it is
    // free, else the next free one after it (the first free one for no `tid`);
    // with none free, the answer's last tile.
    QPushButton* _next_free(const QString& tid) const;

    QPushButton* again_ = nullptr;
    // The tiles of the latest redraw: the answer's in order, the bank's by id
    // in the bank's order.
    QList<QPushButton*> answer_tiles_;
    QList<std::pair<QString, QPushButton*>> bank_tiles_;
};

}  // namespace ilvor::question_widgets

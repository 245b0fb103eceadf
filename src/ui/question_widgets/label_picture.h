#pragma once
// The answer input of "label_picture" questions: numbered boxes on the picture
// and a row of word buttons under it. The child taps a word, then its box; a
// tap on a filled box while no word is chosen empties it again. From the
// keyboard, the arrow keys move a cursor from box to box in number order and
// Space or Enter taps the box under it.

#include "ui/question_widgets/question_widget.h"

#include <QHash>
#include <QRectF>
#include <optional>

class QVBoxLayout;
class QPainter;

namespace ilvor::question_widgets {

namespace detail {
class KeyCursor;
class PictureCanvas;
enum class Key;
}

class LabelPictureWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit LabelPictureWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // The 124 x 40 box of the point at fractions x, y of a w x h canvas,
    // centred on the point and kept 2 px inside the edges.
    static QRectF box_rect(double x, double y, int w, int h);

    // Box id to word id for the filled boxes; an empty map while none is filled.
    Json value() const override;
    // Shows a stored map; entries whose word is not one of the question's are dropped.
    void set_value(const Json& value) override;

private:
    // A tap at fractions of the canvas: taps the first box hit.
    void _tap_picture(double fx, double fy);
    // A tap on the box of that index of the points: fills it with the chosen
    // word, replaces its word, or empties it; the keyboard's cursor goes there.
    void _tap_box(std::size_t index);
    // Left or Up moves the cursor to the box before, Right or Down to the box
    // after; Space or Enter taps its box.
    bool _key(detail::Key key);
    // A word button: chooses that word, or drops the choice when it was chosen.
    void _pick(const QString& label_id);
    // Paints the boxes, numbered or showing their word.
    void _draw(QPainter& p, int w, int h) const;
    // Where the focus goes after a rebuild, when it was in the question: kept
    // on the word it was on (or the picture), on the picture's boxes once a
    // word is chosen, on the first free word once a word is put in a box.
    enum class Next { kept, boxes, word };
    // Rebuilds the word bank and repaints the boxes.
    void _redraw(Next next = Next::kept);

    QHash<QString, QString> texts_;
    Json placed_ = Json::object();
    std::optional<QString> selected_;
    std::size_t at_ = 0;  // the index of the box under the keyboard's cursor
    detail::PictureCanvas* canvas_ = nullptr;
    detail::KeyCursor* keys_ = nullptr;
    QVBoxLayout* bank_ = nullptr;  // the word buttons (named "WordBank")
};

}  // namespace ilvor::question_widgets

#pragma once
// Paper texts on screen keep to their column: the functions and controls
// here lay their plain texts out in lines as line_breaks.h breaks them, from
// layouts kept between a widget's passes (kept_layout.h). A text of many
// colour pictures is shaped on the text thread, and what shows it is laid
// out and painted again as it comes.

#include "ui/controls/kept_layout.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QString>
#include <QToolButton>

#include <functional>

class QPainter;
class QTableView;

namespace ilvor::wrapped_text {

// A button's text as shown: "&&" is one "&", a lone "&" marks a shortcut key.
QString without_mnemonics(const QString& text);

// The height `text` takes in `font` when laid out in lines of at most `width`
// pixels as above.
int height_for(const QString& text, const QFont& font, int width);

// Runs `act` while `context` lives whenever a text shaped on the text thread
// (see kept_layout.h) has come, as what lays such texts out must do again.
void when_texts_shaped(QObject* context, std::function<void()> act);

// Has `widget`, which lays texts out with the functions here, laid out and
// painted again as texts shaped on the text thread come.
void follow_text_thread(QWidget* widget);

// Draws `text` so laid out inside `rect`, each line placed by `alignment`'s
// horizontal part, in the painter's pen.
void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment);

// `text` with a line break wherever the layout above ends a line at `width`
// pixels, for a widget whose style draws the text itself.
QString broken(const QString& text, const QFont& font, int width);

// An item delegate for lists and tables whose cells hold a paper's text:
// each cell's text is laid out as above in its column's width, and the
// cell asks for the height those lines take (rows grow rather than cut).
// A cell whose text the text thread shapes is laid out again, and painted
// again, as its numbers and its lines' pictures come.
class WrappedItemDelegate : public QStyledItemDelegate {
public:
    explicit WrappedItemDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The height of the cell's lines in a cell of `option`'s rectangle, beside
    // its picture if it has one.
    int lines_height(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    // Whether a cell was sized or painted before its text or its lines had come.
    mutable bool waiting_ = false;
};

// Makes `column` of `table` (its model set) show its texts whole: laid out
// as above in the column's width, each row as tall as its lines.
void wrap_column(QTableView* table, int column);

// A label whose plain text is laid out as above. Its minimum width is a
// few letters, never its longest word; it takes the height its width needs.
class WrappedLabel : public QLabel {
public:
    explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the text is plain, and so laid out here; rich text (the
    // program's own markup) is left to QLabel.
    bool _laid_out_here() const;

    mutable kept_layout::KeptLayout kept_;
};

// A push button whose text is laid out as above, for a paper's words on an
// answer button: it keeps its text (text(), its accessible name) as a plain
// button does and grows taller instead of wider.
class WrappedButton : public QPushButton {
public:
    explicit WrappedButton(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room round the text inside the button (its style's padding and border).
    QMargins _text_margins() const;
    QString _shown_text() const;

    mutable kept_layout::KeptLayout kept_;
};

// A tool button (a picture tile) of a fixed size whose text is laid out as
// above within the button's width; text that does not fit below is clipped.
class WrappedToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kept_layout::KeptLayout kept_;
};

}  // namespace ilvor::wrapped_text

#pragma once
// Paper texts on screen keep to their column: a line breaks between words,
// and inside a word only when that one word is wider than the column (a
// 400-letter word, a long number, a web address), so that no text of a paper
// can widen a page into a sideways scroll.

#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QString>
#include <QTextOption>
#include <QToolButton>

class QPainter;

namespace ilvor::wrapped_text {

// The height `text` takes in `font` when laid out in lines of at most `width`
// pixels as above.
int height_for(const QString& text, const QFont& font, int width);

// Draws `text` so laid out inside `rect`, each line placed by `alignment`'s
// horizontal part, in the painter's pen.
void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment);

// `text` with a line break wherever the layout above ends a line at `width`
// pixels, for a widget whose style draws the text itself.
QString broken(const QString& text, const QFont& font, int width);

// An item delegate for lists and tables whose cells hold a paper's text:
// each cell's text is laid out as above in its column's width, and the
// cell asks for the height those lines take (rows grow rather than cut).
class WrappedItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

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
    bool laid_out_here() const;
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
    QMargins text_margins() const;
    QString shown_text() const;
};

// A tool button (a picture tile) of a fixed size whose text is laid out as
// above within the button's width; text that does not fit below is clipped.
class WrappedToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ilvor::wrapped_text

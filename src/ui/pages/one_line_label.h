#pragma once
// A heading that stays on one line however long the name in it is: what does
// not fit is cut from the typed text of its line with "…", never from the
// program's words, and the whole line is its tool tip and its accessible name.
// Shown as plain text, never as markup.

#include "ui/pages/headline.h"

#include <QLabel>
#include <QString>

namespace ilvor::pages {

class OneLineLabel : public QLabel {
    Q_OBJECT
public:
    OneLineLabel(const Headline& line, const QString& name, QWidget* parent = nullptr);
    // A line that is all typed text: cut at its end.
    OneLineLabel(const QString& text, const QString& name, QWidget* parent = nullptr);

    QString full_text() const { return line_.whole(); }
    void set_line(const Headline& line);
    void set_full_text(const QString& text) { set_line({{}, text, {}}); }
    // As wide as the whole line.
    QSize sizeHint() const override;
    // As narrow as the program's words around "…": the layout may give it less
    // than its whole line, never less than its own words.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Cuts the typed text only when the whole line is wider than the room.
    void _elide();
    // A text's width in whole pixels, never less than it takes.
    int _width(const QString& text) const;

    Headline line_;
};

}  // namespace ilvor::pages

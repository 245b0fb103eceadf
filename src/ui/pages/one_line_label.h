#pragma once
// A heading that stays on one line however long the name in it is: what does
// not fit is cut short with "…", and the whole text is its tool tip and its
// accessible name. Shown as plain text, never as markup.

#include <QLabel>
#include <QString>

namespace ilvor::pages {

class OneLineLabel : public QLabel {
    Q_OBJECT
public:
    OneLineLabel(const QString& text, const QString& name, QWidget* parent = nullptr);

    QString full_text() const { return full_; }
    void set_full_text(const QString& text);
    // As wide as the whole text.
    QSize sizeHint() const override;
    // As narrow as "…": the layout may give it less than its whole text.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Cuts the shown text only when the whole text is wider than the room.
    void _elide();
    // The whole text's width in whole pixels, never less than it takes.
    int _text_width() const;

    QString full_;
};

}  // namespace ilvor::pages

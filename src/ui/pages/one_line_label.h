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
    void _elide();

    QString full_;
};

}  // namespace ilvor::pages

#include "ui/pages/page.h"

#include "core/base/format.h"
#include "ui/base/interaction.h"
#include "ui/controls/wrapped_text.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ilvor::pages {

QLabel* label(const QString& text, const QString& name, bool wrap)
{
    // A wrapping label keeps to its column however long a word of it is.
    QLabel* label = wrap ? new wrapped_text::WrappedLabel(text) : new QLabel(text);
    // Texts from papers and children are shown exactly as written: a title
    // such as "<b>&" is never read as markup.
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) label->setObjectName(name);
    label->setWordWrap(wrap);
    return label;
}

QPushButton* button(const QString& text, std::function<void()> on_click, const QString& name)
{
    auto* button = new QPushButton(text);
    if (!name.isEmpty()) button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, button,
                     [on_click = std::move(on_click)](bool) { interaction::guarded(on_click); });
    return button;
}

std::pair<QFrame*, QVBoxLayout*> detail::card()
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("Card"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 16, 20, 16);
    return {frame, layout};
}

QScrollArea* detail::scroll(QWidget* inner)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    // No Tab stop of its own: Tab goes through the page's controls, and the
    // area brings the one in focus into view.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(inner);
    return area;
}

void clear_layout(QLayout* layout)
{
    if (!layout) return;
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear_layout(inner);
        }
        delete item;
    }
}

QString fmt(std::optional<double> n)
{
    return format::mark(n);
}

Page::Page(std::shared_ptr<storage::Database> database, QWidget* parent) : QWidget(parent), db_(std::move(database)) {}

}  // namespace ilvor::pages

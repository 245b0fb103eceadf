#pragma once
// Helpers of the picture, sorting, drawing and tile widget tests, on top of the
// shared input-widget test helpers (fixture paper, marking, value recorder).

#include "test_widgets1_support.h"
#include "ui/question_widgets/tiles.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <optional>

namespace widgets2_test {

using namespace widgets1_test;

// The fixture paper's folder, against which its picture paths resolve.
inline const std::optional<QString>& fixture_dir()
{
    return fixture().paper.base_dir;
}

// Deletes the widgets that a rebuild handed over for deferred deletion.
inline void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes a w x h PNG of one colour; returns its path.
inline QString write_png(const QString& path, int w, int h, QColor colour = Qt::darkCyan)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path, "PNG");
    return path;
}

// The buttons laid out in a layout (nested layouts included), in layout order.
template <class Button = QAbstractButton>
std::vector<Button*> buttons_in(QLayout* layout)
{
    std::vector<Button*> found;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* b = qobject_cast<Button*>(item->widget())) found.push_back(b);
        if (item->layout()) {
            auto inner = buttons_in<Button>(item->layout());
            found.insert(found.end(), inner.begin(), inner.end());
        }
    }
    return found;
}

// The item of the question whose button in layout shows the picked tile look
// (the sorting tray, the word bank of a labelled picture), or none.
inline std::optional<QString> picked_in(const ilvor::question_widgets::QuestionWidget& w, QLayout* layout)
{
    for (QPushButton* b : buttons_in<QPushButton>(layout)) {
        if (b->styleSheet() != ilvor::question_widgets::detail::tile_style(true)) continue;
        for (const auto& item : w.question().items)
            if (b->text() == ilvor::question_widgets::button_text(item.text)) return item.id;
    }
    return std::nullopt;
}

// The texts of those buttons.
template <class Button = QAbstractButton>
QStringList texts_in(QLayout* layout)
{
    QStringList texts;
    for (auto* b : buttons_in<Button>(layout)) texts << b->text();
    return texts;
}

// The texts of the labels laid out in a layout.
inline QStringList labels_in(QLayout* layout)
{
    QStringList texts;
    for (int i = 0; i < layout->count(); ++i)
        if (auto* l = qobject_cast<QLabel*>(layout->itemAt(i)->widget())) texts << l->text();
    return texts;
}

// The (row, column) of a widget in a grid layout.
inline std::pair<int, int> cell_of(QGridLayout* grid, QWidget* w)
{
    int row = -1, column = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(w), &row, &column, &rs, &cs);
    return {row, column};
}

// A click in the middle of a button.
inline void click(QAbstractButton* b, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(b, button);
}

}  // namespace widgets2_test

#pragma once
// A page label whose text is shown exactly as given and never read as markup,
// for every text that carries a child's name or a paper's words: a title such
// as "<b>Sums</b> & more" must not turn bold or lose its tags.

#include "ui/pages/page.h"

#include <QLabel>

namespace ilvor::pages {

namespace detail {

inline QLabel* plain_label(const QString& text, const QString& name = {}, bool wrap = true)
{
    QLabel* shown = label(text, name, wrap);
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

}  // namespace detail

}  // namespace ilvor::pages

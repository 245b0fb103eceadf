#pragma once
// Choosing a tab of the parent section by its label, as a grown-up does: the
// view of a tab other than the first is made when the tab is first shown.

#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace ilvor::testing {

// Shows the tab of the parent section `page` labelled `label` ("Children",
// "Papers", "Question bank", "Settings") and returns it; none, after a
// failure, when the section has no such tab.
inline QWidget* show_tab(const QWidget& page, const QString& label)
{
    auto* tabs = page.findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == label) {
            tabs->setCurrentIndex(i);
            return tabs->widget(i);
        }
    ADD_FAILURE() << "no tab " << label.toStdString();
    return nullptr;
}

}  // namespace ilvor::testing

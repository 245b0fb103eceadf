// The parent section of a benchmark's family, open in a main window of its own.
#pragma once

#include "core/storage/storage.h"
#include "ui/window/main_window.h"
#include "ui/parent/parent_page.h"

#include <QApplication>
#include <QString>
#include <QTabWidget>

#include <memory>

namespace ilvor::bench {

struct ParentWindow {
    std::shared_ptr<storage::Database> db;
    std::unique_ptr<main_window::MainWindow> window;
    parent::ParentPage* page = nullptr;
};

// The parent section open on the database at `path`, shown and painted, on
// its tab `tab`.
inline ParentWindow parent_section(const QString& path, const QString& tab)
{
    ParentWindow w;
    w.db = std::make_shared<storage::Database>(path);
    w.window = std::make_unique<main_window::MainWindow>(w.db);
    w.page = new parent::ParentPage(w.db, w.window->centralWidget());
    w.window->show_page(w.page);
    w.window->show();
    auto* tabs = w.page->findChild<QTabWidget*>();
    int found = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == tab) found = i;
    if (found < 0) qFatal("no tab %s", qPrintable(tab));
    tabs->setCurrentIndex(found);
    QApplication::processEvents();
    return w;
}

}  // namespace ilvor::bench

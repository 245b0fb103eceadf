#pragma once
// A real main window showing the parent page over a fresh data folder with the
// sample papers installed; every box is answered through testing::Answering.

#include "app/startup.h"
#include "core/library/library.h"
#include "core/storage/storage.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/themed_app.h"
#include "ui/window/main_window.h"
#include "ui/parent/parent_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPoint>
#include <gtest/gtest.h>

#include <memory>

namespace ilvor::testing {

// The program's own look: its palette, stylesheet and the fonts it falls
// back to at start-up decide what fits. The substitutions stay once made
// (the program makes them once too), so a test measures the same whatever
// ran before it.
struct ProgramLook {
    ProgramLook() { look::substitute_fonts(); }
    ThemedApp themed;
};

// Whether `widget` lies across the whole inside `area`'s width (a tab's
// content scrolls only up and down, so nothing may run past its right edge).
inline bool whole_across(const QWidget* widget, const QWidget* area)
{
    const int x = widget->mapTo(area, QPoint(0, 0)).x();
    return x >= 0 && x + widget->width() <= area->width();
}

// Saves a picture of `widget` under /tmp when ILVOR_SHOTS is set, to look at.
inline void shot(QWidget* widget, const QString& name)
{
    if (!qEnvironmentVariableIsEmpty("ILVOR_SHOTS")) widget->grab().save(QStringLiteral("/tmp/") + name + ".png");
}

class ParentTabTest : public ::testing::Test {
protected:
    TempDataDir data;
    Answering answers;
    std::shared_ptr<storage::Database> db =
        std::make_shared<storage::Database>(data.file(QStringLiteral("ilvor.db")));
    std::unique_ptr<main_window::MainWindow> window;
    parent::ParentPage* page = nullptr;

    void install_samples()
    {
        ASSERT_TRUE(library::install_sample_papers(*db).isEmpty());
    }

    // Builds the window and shows a new parent page in it.
    void open_page()
    {
        if (!window) window = std::make_unique<main_window::MainWindow>(db);
        page = new parent::ParentPage(db, window->centralWidget());
        window->show_page(page);
        window->resize(1100, 780);
    }

    // Shows the page in a window of the smallest size the window allows, on
    // tab number `tab`, laid out.
    void open_smallest(int tab)
    {
        open_page();
        window->resize(window->minimumSize());
        window->show();
        page->findChild<QTabWidget*>()->setCurrentIndex(tab);
        QApplication::processEvents();
    }

    // The first button below `root` with exactly this text.
    template <class Button = QAbstractButton>
    static Button* button(QWidget* root, const QString& text)
    {
        for (auto* b : root->findChildren<Button*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
};

}  // namespace ilvor::testing

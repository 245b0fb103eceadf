#pragma once
// A real main window showing the parent page over a fresh data folder with the
// sample papers installed; every box is answered through testing::Answering.

#include "core/library.h"
#include "core/storage.h"
#include "support/answering.h"
#include "support/temp_data_dir.h"
#include "ui/main_window.h"
#include "ui/parent/parent_page.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

#include <memory>

namespace ilvor::testing {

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
        ASSERT_TRUE(library::install_sample_papers(*db, QStringLiteral(ILVOR_RESOURCES_DIR "/papers")).isEmpty());
    }

    // Builds the window and shows a new parent page in it.
    void open_page()
    {
        if (!window) window = std::make_unique<main_window::MainWindow>(db);
        page = new parent::ParentPage(window.get());
        window->_show(page);
        window->resize(1100, 780);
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

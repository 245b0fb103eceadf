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
#include <QDialog>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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

    // Closes the next dialog or message box that a module still runs for real
    // (not yet through the program's one interaction) once it is up, and
    // keeps its window title. Gives up after a few turns of the event loop.
    static std::shared_ptr<QString> close_next_real_dialog(int tries = 20)
    {
        auto title = std::make_shared<QString>();
        close_when_up(title, tries);
        return title;
    }

private:
    static void close_when_up(std::shared_ptr<QString> title, int tries)
    {
        QTimer::singleShot(10, [title, tries] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                *title = dialog->windowTitle();
                dialog->reject();
            } else if (tries > 1) {
                close_when_up(title, tries - 1);
            }
        });
    }
};

}  // namespace ilvor::testing

#pragma once
// The base of the child-facing pages and the small builders that give their
// widgets the shared look (the look itself comes from the theme's style sheet
// through object names). A page is handed what it shows when it is built and
// asks the rest of the program for anything else by its own signals.

#include "core/storage/storage.h"
#include "ui/pages/page_contract.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ilvor::pages {

// A label showing text as plain text; an empty name counts as no name.
QLabel* label(const QString& text, const QString& name = {}, bool wrap = true);
// A button with the pointing-hand cursor whose click runs on_click (guarded,
// without the click's toggle state).
QPushButton* button(const QString& text, std::function<void()> on_click, const QString& name = {});
// Removes every item of the layout (nested layouts too); widgets are detached
// at once and deleted on the next turn of the event loop.
void clear_layout(QLayout* layout);
// A mark or score: "-" for none, else as format::mark writes it (2, 1.5, 0.00001, 1234567.5).
QString fmt(std::optional<double> n);

namespace detail {
// A white card and the layout installed on it.
std::pair<QFrame*, QVBoxLayout*> card();
// A border-less scroll area that owns and stretches inner.
QScrollArea* scroll(QWidget* inner);
}  // namespace detail

class Page : public QWidget, public pages::PageContract {
    Q_OBJECT
public:
    // A page built with a parent takes that parent's style as each widget is
    // added, which is much faster than restyling the whole tree later.
    explicit Page(std::shared_ptr<storage::Database> db, QWidget* parent = nullptr);

    QString title() const override { return title_; }

protected:
    std::shared_ptr<storage::Database> db_;
    QString title_;
};

}  // namespace ilvor::pages

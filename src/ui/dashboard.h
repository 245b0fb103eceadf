#pragma once
// A child's own dashboard: picture, totals, the day's goal, the week, scores
// over time, subjects, kinds of question, topics, strengths, what to practise
// next and badges, on one scrolling page. Everything is read once, when the
// page is built; a changed picture is shown by building a new page.

#include "core/insights.h"
#include "core/rewards.h"
#include "core/storage.h"
#include "ui/main_window.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace ilvor::dashboard {

namespace detail {
// The order the badges are shown in: earned ones first, in list order; then
// the others by their share of the target, largest first, equal shares (and
// a target of 0, counted as no share) keeping list order.
std::vector<rewards::Badge> badge_order(const std::vector<rewards::Badge>& badges);
}  // namespace detail

class ProfilePage : public QWidget, public main_window::PageContract {
    Q_OBJECT
public:
    ProfilePage(main_window::MainWindow* window, const storage::Student& student);
    QString title() const override { return title_; }

    // The child's progress summary the page was built from.
    const insights::Insights& info() const { return info_; }

    // The encouragement line under the child's name.
    static QString _cheer(const insights::Insights& info);
    // A word-wrapped label in the muted look.
    static QLabel* _muted(const QString& text);
    // One chip per area ("<name>  <percent>%"), two to a row, in the given colours,
    // made inside `parent` when given.
    static QWidget* _chips(const std::vector<insights::Area>& areas, const QString& bg, const QString& fg,
                           QWidget* parent = nullptr);

    // Lets the child pick a new picture; when one is picked it is stored and a
    // fresh dashboard replaces this one.
    void _change_picture();

private:
    void _back_to_tests();

    main_window::MainWindow* window_;
    std::shared_ptr<storage::Database> db;
    storage::Student student;
    QString title_;
    insights::Insights info_;
};

}  // namespace ilvor::dashboard

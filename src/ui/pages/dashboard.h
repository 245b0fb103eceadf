#pragma once
// A child's own dashboard: picture, totals, the day's goal, the week, scores
// over time, subjects, kinds of question, topics, strengths, what to practise
// next and badges, on one scrolling page. Everything is read once, when the
// page is built; a changed picture is shown by building a new page.

#include "core/progress/insights.h"
#include "core/progress/rewards.h"
#include "core/storage/storage.h"
#include "ui/pages/page_contract.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLayout;
class QVBoxLayout;

namespace ilvor::pages {

namespace detail {
// The order the badges are shown in: earned ones first, in list order; then
// the others by their share of the target, largest first, equal shares (and
// a target of 0, counted as no share) keeping list order.
std::vector<rewards::Badge> badge_order(const std::vector<rewards::Badge>& badges);
// The encouragement line under the child's name: the first rule that holds.
QString cheer(const insights::Insights& info);
}  // namespace detail

class ProfilePage : public QWidget, public pages::PageContract {
    Q_OBJECT
public:
    // Built with a parent, the page takes that parent's style as it is built.
    ProfilePage(std::shared_ptr<storage::Database> db, const storage::Student& student, QWidget* parent = nullptr);
    QString title() const override { return headline_.whole(); }
    pages::Headline headline() const override { return headline_; }
    // "Back to tests": the page is there to be looked at, and going back to
    // the tests is the one thing to do next (not changing the picture).
    QWidget* first_control() override { return back_; }

signals:
    // The child's picture changed: a fresh dashboard of the child as now stored.
    void profile_requested(const storage::Student& student);
    void papers_requested(const storage::Student& student);
    // The child is no longer in the database.
    void home_requested();
    void practice_requested(const storage::Student& student, const std::vector<insights::Area>& areas);

private:
    // A word-wrapped label in the muted look.
    static QLabel* _muted(const QString& text);
    // One chip per area ("<name>  <percent>%"), two to a row, in the given colours,
    // made inside `parent` when given.
    static QWidget* _chips(const std::vector<insights::Area>& areas, const QString& bg, const QString& fg,
                           QWidget* parent = nullptr);

    // The page's rows, top to bottom, each made from the summary read once.
    QLayout* _header();
    QLayout* _stat_cards(QWidget* host) const;
    QLayout* _goal_week_and_scores(QWidget* host) const;
    void _add_area_panels(QVBoxLayout* page, QWidget* host) const;
    QLayout* _strengths_and_practice(QWidget* host);
    void _add_badges(QVBoxLayout* page, QWidget* host) const;

    // Lets the child pick a new picture; when one is picked it is stored and a
    // fresh dashboard is asked for.
    void _change_picture();
    void _back_to_tests();

    std::shared_ptr<storage::Database> db_;
    storage::Student student_;
    const pages::Headline headline_;
    QWidget* back_ = nullptr;
    insights::Insights info_;
};

}  // namespace ilvor::pages

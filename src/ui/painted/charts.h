#pragma once
// The small charts of the dashboards, painted with the toolkit's painter: the
// progress line chart, the daily-goal ring, percentage bars and the week's bars.
// Each is built without a parent (a layout gives it one), recomputes its
// geometry from its size at every paint and reads the theme's colours then.

#include "core/progress/insights.h"
#include "core/storage/storage.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace ilvor::charts {

// Percentages of each test over time, one line per subject, oldest on the left.
class ProgressChart : public QWidget {
public:
    // Subject code to line colour; every other code is drawn in "#6B6880".
    static const std::vector<std::pair<QString, QString>> COLORS;

    // Subject code to percentages, oldest first, in the order the subjects first
    // occur from the oldest attempt.
    using Series = std::vector<std::pair<QString, std::vector<double>>>;

    // With `thin_dense_lines`, a line with more points than device pixels
    // across is drawn thinned to the same picture; without, every point is
    // drawn one by one.
    explicit ProgressChart(bool thin_dense_lines = true);

    // Replaces the data with attempts given newest first, as the database lists
    // them; attempts whose maximum is 0 or none are left off.
    void set_attempts(const std::vector<storage::Attempt>& attempts);

    // The lines set_attempts makes of attempts given newest first: plain data,
    // so that years of tests can be turned into lines off the window's thread.
    static Series series_of(const std::vector<storage::AttemptScore>& attempts);
    // Replaces the data with lines series_of made.
    void set_series(Series series);

    const Series& series() const { return series_; }

    // A line with more points than device pixels across, reduced to what the
    // pixels show: its strokes, its lone dots (in quarter device pixels, x
    // then y) and the bars that join dots close together at one height.
    struct DenseLine {
        std::vector<QLineF> lines;
        std::vector<std::pair<long long, long long>> dots;
        std::vector<QRectF> bars;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const bool thin_dense_lines_;
    Series series_;
    // Each dense line of series_ reduced for the size and pixel ratio below,
    // made at the first paint after the data or either changed.
    std::vector<std::optional<DenseLine>> dense_;
    QSize dense_size_;
    double dense_dpr_ = 0;
};

// A ring that fills clockwise from the top as the day's goal is reached.
class GoalRing : public QWidget {
public:
    GoalRing(int done, int goal, int size = 150);

    int done() const { return done_; }
    int goal() const { return goal_; }

    // The share of the goal done, at most 1; 0 when the goal is 0.
    double share() const;
    // The arc's span in sixteenths of a degree, negative (clockwise).
    int span() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const int done_;
    const int goal_;
};

// Labelled horizontal percentage bars, one row per entry. A label is shown
// whole where the list is wide enough, else cut short with its row's tooltip
// showing it whole; the list's accessible name reads every row whole.
class BarList : public QWidget {
public:
    struct Row {
        QString label;
        int pct = 0;
        QString detail;  // shown as the tooltip; may be empty
    };

    // Where one row is painted at a given width.
    struct RowShape {
        QRectF label;
        QRectF track;
        QRectF fill;
        QRectF percent;
        QColor fill_colour;
    };

    explicit BarList(std::vector<Row> rows, QString empty = QStringLiteral("Nothing yet"));

    std::vector<RowShape> shapes(double width) const;

    // A row's label as painted at the list's width: whole, or cut short with "…".
    QString shown_label(int row) const;
    // The row whose band (34 px high) holds the point; -1 for none.
    int row_at(QPoint point) const;
    // What a row's tooltip shows: its whole label, which the list cuts short
    // where the column is narrow, and under it its detail when it has one;
    // both escaped, as rich text.
    QString row_tip(int row) const;

    const std::vector<Row>& rows() const { return rows_; }
    // What the list shows when it has no rows.
    const QString& empty_text() const { return empty_; }

protected:
    // A tooltip over a row shows that row's tip; elsewhere the widget's own.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A label cut to the room it has.
    static QString _shown(const QString& label, double room);

    const std::vector<Row> rows_;
    const QString empty_;
    double widest_label_ = 0;  // the widest label's width in the list's font
};

// One bar per day of the last week, scaled to the busiest day; today is last.
class WeekBars : public QWidget {
public:
    // (short day name, questions answered that day): the days of a progress
    // summary's week, so the summary's list is passed as it is.
    using Day = insights::WeekDay;

    // Where one day is painted at a given size; the bar and count only when its
    // count is not 0.
    struct DayShape {
        bool has_bar = false;
        QRectF bar;
        QColor bar_colour;
        QRectF label;
        QRectF count;
    };

    explicit WeekBars(std::vector<Day> week);

    std::vector<DayShape> shapes(QSizeF size) const;

    const std::vector<Day>& week() const { return week_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<Day> week_;
};

}  // namespace ilvor::charts

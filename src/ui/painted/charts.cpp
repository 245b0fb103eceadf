#include "ui/painted/charts.h"

#include "core/papers/paper.h"
#include "core/base/plural.h"
#include "ui/base/theme.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSizePolicy>
#include <QStringList>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>

namespace ilvor::charts {

using DenseLine = ProgressChart::DenseLine;

namespace {

QFont chart_font()
{
    return QFont(QStringLiteral("Segoe UI"));
}

// A line with more than one point to a device pixel: each pixel column's line
// runs through its first, lowest, highest and last points only, which covers
// the same pixels as the line through all of them, and the dots as below. The
// line inside a column is stroked once, from its lowest to its highest point
// (its first and last points lie between them, less than a pixel across);
// the step from one column to the next is stroked only where it leaves the
// heights both columns cover already. So the strokes follow the chart's pixel
// columns, not how many tests each holds: a column of a hundred tests costs as
// much as one of three. The picture matches drawing every point to within a
// third of a pixel. Made once for the chart's size, drawn at every paint.
DenseLine reduce_dense_series(const std::vector<QPointF>& points, double dpr)
{
    DenseLine made;
    struct Column {
        double at = 0;  // the pixel column
        QPointF first, last;
        QPointF low, high;  // in the order the points come
        double top = 0, bottom = 0;
    };
    std::vector<Column> columns;
    std::size_t begin = 0;
    while (begin < points.size()) {
        const double column = std::floor(points[begin].x() * dpr);
        std::size_t end = begin + 1;
        while (end < points.size() && std::floor(points[end].x() * dpr) == column) ++end;
        std::size_t low = begin;
        std::size_t high = begin;
        for (std::size_t i = begin; i < end; ++i) {
            if (points[i].y() < points[low].y()) low = i;
            if (points[i].y() > points[high].y()) high = i;
        }
        Column shape;
        shape.at = column;
        shape.first = points[begin];
        shape.last = points[end - 1];
        shape.low = points[std::min(low, high)];
        shape.high = points[std::max(low, high)];
        shape.top = points[low].y();
        shape.bottom = points[high].y();
        columns.push_back(shape);
        begin = end;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column& now = columns[c];
        if (c > 0) {
            const Column& before = columns[c - 1];
            // Both ends inside the heights both neighbouring columns cover: the
            // columns' own strokes cover this step's pixels.
            const double top = std::max(before.top, now.top);
            const double bottom = std::min(before.bottom, now.bottom);
            const auto inside = [&](const QPointF& point) { return point.y() >= top && point.y() <= bottom; };
            if (now.at - before.at > 1 || !inside(before.last) || !inside(now.first))
                made.lines.emplace_back(before.last, now.first);
        }
        // In the three columns at either end of the line it is drawn through
        // every point kept: there no further column covers what a column's one
        // stroke leaves out.
        if (c < 3 || c + 3 >= columns.size()) {
            for (const auto& [from, to] : {std::pair{now.first, now.low}, std::pair{now.low, now.high}, std::pair{now.high, now.last}})
                if (from != to) made.lines.emplace_back(from, to);
        } else if (now.low != now.high) {
            made.lines.emplace_back(now.low, now.high);
        }
    }

    // The dots, at their places to the quarter device pixel, each place once.
    // Along one height, dots at most three device pixels apart are drawn as
    // one rounded bar: their union, to within a third of a pixel. So the marks
    // drawn follow the chart's pixels and the scores' heights, not how many
    // tests there are.
    std::vector<std::pair<long long, long long>> places;  // (height, across), in quarter pixels
    places.reserve(points.size());
    for (const QPointF& point : points)
        places.emplace_back(std::llround(point.y() * dpr * 4), std::llround(point.x() * dpr * 4));
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    constexpr long long JOINED = 3 * 4;
    const double quarter = 4 * dpr;
    for (std::size_t first = 0; first < places.size();) {
        std::size_t last = first;
        while (last + 1 < places.size() && places[last + 1].first == places[first].first
               && places[last + 1].second - places[last].second <= JOINED)
            ++last;
        const auto [qy, qx] = places[first];
        if (first == last) {
            made.dots.emplace_back(qx, qy);
        } else {
            const double y = qy / quarter;
            const double from = qx / quarter;
            const double to = places[last].second / quarter;
            made.bars.emplace_back(from - 4, y - 4, to - from + 8, 8);
        }
        first = last + 1;
    }
    return made;
}

// Draws a line reduce_dense_series made, in `pen`. A dot alone is stamped
// from a picture of one dot drawn at its quarter-pixel offset: a small copy
// rather than a smoothed ellipse.
void draw_dense_series(QPainter& p, const DenseLine& line, const QPen& pen, double dpr)
{
    for (const QLineF& segment : line.lines) p.drawLine(segment);

    // One dot per quarter-pixel offset, in device pixels, with `margin` pixels
    // around its centre.
    const int margin = static_cast<int>(std::ceil((4 + pen.widthF() / 2) * dpr)) + 2;
    std::array<QImage, 16> stamps;
    for (int phase = 0; phase < 16 && !line.dots.empty(); ++phase) {
        QImage& stamp = stamps[static_cast<std::size_t>(phase)];
        stamp = QImage(2 * margin + 1, 2 * margin + 1, QImage::Format_ARGB32_Premultiplied);
        stamp.fill(Qt::transparent);
        QPainter sp(&stamp);
        sp.setRenderHint(QPainter::Antialiasing);
        QPen scaled = pen;
        scaled.setWidthF(pen.widthF() * dpr);
        sp.setPen(scaled);
        sp.setBrush(pen.color());
        sp.drawEllipse(QPointF(margin + (phase % 4) / 4.0, margin + (phase / 4) / 4.0), 4 * dpr, 4 * dpr);
        sp.end();
        stamp.setDevicePixelRatio(dpr);
    }
    for (const auto& [qx, qy] : line.dots) {
        const long long px = qx >= 0 ? qx / 4 : -((-qx + 3) / 4);
        const long long py = qy >= 0 ? qy / 4 : -((-qy + 3) / 4);
        const int phase = static_cast<int>((qx - 4 * px) + 4 * (qy - 4 * py));
        p.drawImage(QPointF((px - margin) / dpr, (py - margin) / dpr), stamps[static_cast<std::size_t>(phase)]);
    }
    for (const QRectF& bar : line.bars) p.drawRoundedRect(bar, 4, 4);
}

}  // namespace

// ---- progress chart ----

const std::vector<std::pair<QString, QString>> ProgressChart::COLORS = {
    {QStringLiteral("mathematics"), QStringLiteral("#5B21B6")},
    {QStringLiteral("english"), QStringLiteral("#D97706")},
    {QStringLiteral("evs"), QStringLiteral("#15803D")},
    {QStringLiteral("hindi"), QStringLiteral("#B91C1C")},
};

ProgressChart::ProgressChart(bool thin_dense_lines) : QWidget(nullptr), thin_dense_lines_(thin_dense_lines)
{
    setMinimumHeight(200);
}

namespace {

// One line per subject of attempts given newest first (Attempt or AttemptScore).
template <typename Scored>
ProgressChart::Series lines_of(const std::vector<Scored>& attempts)
{
    ProgressChart::Series series;
    for (auto it = attempts.rbegin(); it != attempts.rend(); ++it) {
        if (!it->max_score || *it->max_score == 0) continue;
        const double pct = 100 * it->score.value_or(0) / *it->max_score;
        auto entry = std::find_if(series.begin(), series.end(),
                                  [&](const auto& pair) { return pair.first == it->subject; });
        if (entry == series.end()) entry = series.insert(series.end(), {it->subject, {}});
        entry->second.push_back(pct);
    }
    return series;
}

}  // namespace

void ProgressChart::set_attempts(const std::vector<storage::Attempt>& attempts)
{
    series_ = lines_of(attempts);
    dense_.clear();
    update();
}

ProgressChart::Series ProgressChart::series_of(const std::vector<storage::AttemptScore>& attempts)
{
    return lines_of(attempts);
}

void ProgressChart::set_series(Series series)
{
    series_ = std::move(series);
    dense_.clear();
    update();
}

void ProgressChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(Qt::white));
    QFont font = chart_font();
    font.setPointSize(9);
    p.setFont(font);

    const double left = 44;
    const double top = 14;
    const double right = width() - 130;
    const double bottom = height() - 26;
    const auto y_of = [&](double pct) { return bottom - (bottom - top) * pct / 100; };

    for (int pct = 0; pct <= 100; pct += 25) {
        const double y = y_of(pct);
        p.setPen(QPen(QColor(0xE5, 0xE3, 0xEE), 1));
        p.drawLine(QPointF(left, y), QPointF(right, y));
        p.setPen(QColor(theme::MUTED));
        p.drawText(QRectF(0, y - 8, left - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(pct) + QLatin1Char('%'));
    }

    if (series_.empty()) {
        p.setPen(QColor(theme::MUTED));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No results yet"));
        return;
    }

    std::size_t longest = 0;
    for (const auto& [code, values] : series_) longest = std::max(longest, values.size());
    const double step = (right - left) / std::max<double>(static_cast<double>(longest) - 1, 1);
    const double dpr = p.device()->devicePixelRatioF();

    // The dense lines are reduced to the pixels once for the data and the size.
    if (dense_size_ != size() || dense_dpr_ != dpr) dense_.clear();
    dense_size_ = size();
    dense_dpr_ = dpr;
    dense_.resize(series_.size());

    double legend_y = top;
    for (std::size_t s = 0; s < series_.size(); ++s) {
        const QString& code = series_[s].first;
        const std::vector<double>& values = series_[s].second;
        QColor colour(QStringLiteral("#6B6880"));
        for (const auto& [known, value] : COLORS)
            if (known == code) colour = QColor(value);
        const QPen pen(colour, 2.5);
        p.setPen(pen);
        const auto points = [&] {
            std::vector<QPointF> made;
            made.reserve(values.size());
            for (std::size_t i = 0; i < values.size(); ++i) made.emplace_back(left + i * step, y_of(values[i]));
            return made;
        };
        p.setBrush(colour);
        if (!thin_dense_lines_ || step * dpr >= 1) {
            const std::vector<QPointF> all = points();
            for (std::size_t i = 1; i < all.size(); ++i) p.drawLine(all[i - 1], all[i]);
            for (const QPointF& point : all) p.drawEllipse(point, 4, 4);
        } else {
            if (!dense_[s]) dense_[s] = reduce_dense_series(points(), dpr);
            draw_dense_series(p, *dense_[s], pen, dpr);
        }
        p.drawRect(QRectF(right + 16, legend_y + 4, 10, 10));
        p.setPen(QColor(theme::TEXT));
        p.drawText(QPointF(right + 32, legend_y + 13), paper::subject_or_code(code));
        legend_y += 20;
    }

    p.setPen(QColor(theme::MUTED));
    p.drawText(QRectF(left, bottom + 4, right - left, 18), Qt::AlignCenter, QStringLiteral("Tests, oldest to newest"));
}

// ---- goal ring ----

GoalRing::GoalRing(int done, int goal, int size) : QWidget(nullptr), done_(done), goal_(goal)
{
    setFixedSize(size, size);
}

double GoalRing::share() const
{
    if (goal_ == 0) return 0;
    return std::min(static_cast<double>(done_) / goal_, 1.0);
}

int GoalRing::span() const
{
    return static_cast<int>(-5760 * share());  // truncated toward zero
}

void GoalRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 16;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);

    p.setPen(QPen(QColor(0xE9, 0xE6, 0xF5), 14, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 0, 5760);
    const double done_share = share();
    const QColor arc_colour(done_share >= 1 ? theme::SUCCESS : theme::PRIMARY);
    p.setPen(QPen(arc_colour, 14, Qt::SolidLine, Qt::RoundCap));
    if (done_share > 0) p.drawArc(ring, 1440, span());

    const QPointF centre = ring.center();
    QFont font = chart_font();
    font.setPixelSize(std::max(1, static_cast<int>(side * 0.26)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(theme::TEXT));
    p.drawText(QRectF(ring.left(), centre.y() - side * 0.3, side, side * 0.36), Qt::AlignCenter,
               QString::number(done_));

    // The goal under the number, in a size that keeps it inside the ring: no
    // wider than the ring's inner edge (less a gap) where the text ends lowest.
    const QString caption = QStringLiteral("of ") + plural::counted(goal_, QStringLiteral("question"));
    const QRectF caption_box(ring.left(), centre.y() + side * 0.08, side, side * 0.16);
    const double inner = side / 2.0 - 7 - 4;
    const double lowest = caption_box.bottom() - centre.y();
    const double room = 2 * std::sqrt(std::max(0.0, inner * inner - lowest * lowest));
    font.setBold(false);
    int pixels = std::max(1, static_cast<int>(side * 0.11));
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetricsF(font).horizontalAdvance(caption) > room) font.setPixelSize(--pixels);
    p.setFont(font);
    p.setPen(QColor(theme::MUTED));
    p.drawText(caption_box, Qt::AlignCenter, caption);
}

// ---- bar list ----

namespace {

// The font of a bar list's labels and percentages.
QFont bar_font()
{
    QFont font = chart_font();
    font.setPixelSize(14);
    return font;
}

// The narrowest a bar's track is made to give its label more room.
constexpr double MIN_TRACK = 60;

}  // namespace

BarList::BarList(std::vector<Row> rows, QString empty) : QWidget(nullptr), rows_(std::move(rows)), empty_(std::move(empty))
{
    setMinimumHeight(std::max(40, 34 * static_cast<int>(rows_.size()) + 8));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QFontMetricsF metrics(bar_font());
    QStringList spoken;
    for (const Row& row : rows_) {
        widest_label_ = std::max(widest_label_, std::ceil(metrics.horizontalAdvance(row.label)));
        spoken.append(row.label + QStringLiteral(": ") + QString::number(row.pct) + QLatin1Char('%'));
    }
    // The whole labels, for a screen reader, however short the painted ones are cut.
    setAccessibleName(rows_.empty() ? empty_ : spoken.join(QStringLiteral("; ")));
}

std::vector<BarList::RowShape> BarList::shapes(double width) const
{
    // The label column: the common 170 px (less on a narrow list, so that lists
    // side by side line up), or wider where a label needs it and the bar can
    // spare it.
    const double usual = std::min(170.0, 0.38 * width);
    const double label_w = std::max(usual, std::min(widest_label_, width - 70 - MIN_TRACK));
    const double bar_x = label_w + 10;
    const double bar_w = width - label_w - 70;
    std::vector<RowShape> result;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const double y = 6 + 34.0 * static_cast<double>(i);
        const int pct = rows_[i].pct;
        RowShape shape;
        shape.label = QRectF(0, y, label_w, 24);
        shape.track = QRectF(bar_x, y + 5, bar_w, 14);
        shape.fill = QRectF(bar_x, y + 5, std::max(bar_w * pct / 100, 14.0), 14);
        shape.percent = QRectF(bar_x + bar_w + 8, y, 60, 24);
        shape.fill_colour = QColor(pct >= 80 ? "#15803D" : pct >= 60 ? "#D97706" : "#B91C1C");
        result.push_back(shape);
    }
    return result;
}

int BarList::row_at(QPoint point) const
{
    if (point.x() < 0 || point.x() >= width() || point.y() < 6) return -1;
    const auto row = static_cast<std::size_t>((point.y() - 6) / 34);
    return row < rows_.size() ? static_cast<int>(row) : -1;
}

QString BarList::_shown(const QString& label, double room)
{
    return QFontMetrics(bar_font()).elidedText(label, Qt::ElideRight, static_cast<int>(room));
}

QString BarList::shown_label(int row) const
{
    const auto at = static_cast<std::size_t>(row);
    return _shown(rows_.at(at).label, shapes(width()).at(at).label.width());
}

QString BarList::row_tip(int row) const
{
    const Row& entry = rows_.at(static_cast<std::size_t>(row));
    QString tip = entry.label.toHtmlEscaped();
    if (!entry.detail.isEmpty()) tip += QStringLiteral("<br>") + entry.detail.toHtmlEscaped();
    return tip;
}

bool BarList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const int row = row_at(help->pos()); row >= 0) {
            const QRect band(0, 6 + 34 * row, width(), 34);
            QToolTip::showText(help->globalPos(), row_tip(row), this, band);
            return true;
        }
    }
    return QWidget::event(event);
}

void BarList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(bar_font());

    if (rows_.empty()) {
        p.setPen(QColor(theme::MUTED));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, empty_);
        return;
    }

    const std::vector<RowShape> row_shapes = shapes(width());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const RowShape& shape = row_shapes[i];
        p.setPen(QColor(theme::TEXT));
        p.drawText(shape.label, Qt::AlignLeft | Qt::AlignVCenter, _shown(row.label, shape.label.width()));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xEC, 0xEA, 0xF6));
        p.drawRoundedRect(shape.track, 7, 7);
        p.setBrush(shape.fill_colour);
        p.drawRoundedRect(shape.fill, 7, 7);
        p.setPen(QColor(theme::TEXT));
        p.drawText(shape.percent, Qt::AlignLeft | Qt::AlignVCenter, QString::number(row.pct) + QLatin1Char('%'));
        if (!row.detail.isEmpty()) setToolTip(row.detail);
    }
}

// ---- week bars ----

WeekBars::WeekBars(std::vector<Day> week) : QWidget(nullptr), week_(std::move(week))
{
    setMinimumHeight(120);
}

std::vector<WeekBars::DayShape> WeekBars::shapes(QSizeF size) const
{
    const double top = 18;
    const double bottom = size.height() - 22;
    int most = 1;
    for (const auto& [day, n] : week_) most = std::max(most, n);
    const double step = size.width() / std::max<double>(static_cast<double>(week_.size()), 1);
    std::vector<DayShape> result;
    for (std::size_t i = 0; i < week_.size(); ++i) {
        const int n = week_[i].answers;
        const double x = static_cast<double>(i) * step;
        const double h = ((bottom - top) * n) / most;
        DayShape shape;
        shape.has_bar = n != 0;
        shape.bar = QRectF(x + 0.25 * step, bottom - h, 0.5 * step, h);
        shape.bar_colour = QColor(i + 1 == week_.size() ? theme::PRIMARY : QStringLiteral("#B9B1EA"));
        shape.label = QRectF(x, bottom + 2, step, 18);
        shape.count = QRectF(x, bottom - h - 17, step, 16);
        result.push_back(shape);
    }
    return result;
}

void WeekBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = chart_font();
    font.setPixelSize(12);
    p.setFont(font);

    const std::vector<DayShape> day_shapes = shapes(size());
    for (std::size_t i = 0; i < week_.size(); ++i) {
        const DayShape& shape = day_shapes[i];
        if (shape.has_bar) {
            p.setPen(Qt::NoPen);
            p.setBrush(shape.bar_colour);
            p.drawRoundedRect(shape.bar, 5, 5);
        }
        p.setPen(QColor(theme::MUTED));
        p.drawText(shape.label, Qt::AlignCenter, week_[i].name);
        if (shape.has_bar) {
            p.setPen(QColor(theme::TEXT));
            p.drawText(shape.count, Qt::AlignCenter, QString::number(week_[i].answers));
        }
    }
}

}  // namespace ilvor::charts

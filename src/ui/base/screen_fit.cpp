#include "ui/base/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <utility>

namespace ilvor::screen_fit {

namespace {

std::optional<QRect>& area_in_place()
{
    static std::optional<QRect> area;
    return area;
}

}  // namespace

std::optional<QRect> set_available_area(std::optional<QRect> area)
{
    std::swap(area, area_in_place());
    return area;
}

QRect available_area(const QWidget* widget)
{
    if (area_in_place()) return *area_in_place();
    const QWidget* anchor = widget->parentWidget() ? widget->parentWidget()->window() : widget;
    QScreen* screen = anchor->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize fitted_size(QSize wanted, const QRect& area)
{
    if (area.isEmpty()) return wanted;
    return wanted.boundedTo((area.size() - FRAME_ROOM).expandedTo(QSize(1, 1)));
}

bool exceeds(QSize wanted, const QRect& area)
{
    return !area.isEmpty() && fitted_size(wanted, area) != wanted;
}

void resize_within(QWidget* window, QSize wanted)
{
    window->resize(fitted_size(wanted, available_area(window)));
}

void show_within(QWidget* window, QSize wanted)
{
    const QRect area = available_area(window);
    window->resize(fitted_size(wanted, area));
    if (exceeds(wanted, area))
        window->showMaximized();
    else
        window->show();
}

}  // namespace ilvor::screen_fit

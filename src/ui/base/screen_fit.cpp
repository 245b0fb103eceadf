/*
 * Fits windows to the free area of their screen: a wanted size is cut to that area less
 * FRAME_ROOM, the allowance for the window's frame. An area put in place by set_available_area
 * goes before the screen's in all these sums. An empty area means no screen was found, and sizes
 * then pass uncut.
 */
#include "ui/base/screen_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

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

QSize frame_room(const QWidget& window)
{
    const QSize measured = window.frameGeometry().size() - window.size();
    const QSize most = FRAME_ROOM * 3;
    // A difference over three times the allowance in either direction is dropped whole; a smaller
    // one, such as the zero before a frame exists, is raised to the allowance.
    if (measured.width() > most.width() || measured.height() > most.height()) return FRAME_ROOM;
    return measured.expandedTo(FRAME_ROOM);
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
    // The floor of 1 by 1 keeps the size positive when the area is smaller than the allowance.
    return wanted.boundedTo((area.size() - FRAME_ROOM).expandedTo(QSize(1, 1)));
}

bool exceeds(QSize wanted, const QRect& area)
{
    return !area.isEmpty() && fitted_size(wanted, area) != wanted;
}

int title_bar_width(const QWidget& window)
{
    // Title bars write in a bold font, and hold the window's icon and two or
    // three buttons, each about as wide as the bar is high.
    QFont title_font = QApplication::font("QMdiSubWindowTitleBar");
    title_font.setBold(true);
    const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    // A title 200 wide and a bar 30 high give 200 + 5 * 30 = 350.
    const int width = QFontMetrics(title_font).horizontalAdvance(window.windowTitle()) + 5 * bar;
    const QRect area = available_area(&window);
    return area.isEmpty() ? width : std::min(width, area.width());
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

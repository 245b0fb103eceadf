#pragma once
// The window of the start's floors (bench_bare_window, bench_splash_window): a
// bare Qt main window of the program's size, empty or showing one line of
// text, shown as the program shows its own and timed to its first paint.
#include "bench_first_paint.h"

#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QSplashScreen>

namespace ilvor::bench {

// Shows the floor's window, finishing splash on it when there is one, and
// prints the time of its first paint.
inline void show_floor_window(bool with_text, QSplashScreen* splash = nullptr)
{
    QMainWindow window;
    if (with_text) window.setCentralWidget(new QLabel(QStringLiteral("Who is practising today?")));
    // As the program shows its window: maximised on a screen smaller than it.
    const QSize size(1100, 780);
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    window.resize(size.boundedTo(area.size()));
    wait_for_first_paint(window, [&] {
        if (size.width() > area.width() || size.height() > area.height())
            window.showMaximized();
        else
            window.show();
        if (splash) splash->finish(&window);
    });
    print_first_paint();
}

}  // namespace ilvor::bench

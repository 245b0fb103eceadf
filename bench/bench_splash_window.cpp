// The floor of any start that shows the program's splash: in a process of its
// own, the application given the program's look and the splash picture shown
// and painted once, as start-up does, then the one-line text window of
// bench_bare_window shown in its place, the splash finished on it, and the
// time of the window's first paint printed. Nothing else of the program (no
// crash log, database, sample papers or main window) is made.
#include "bench_floor_window.h"

#include "app/look.h"
#include "ui/base/brand.h"

#include <QSplashScreen>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ilvor::look::configure_application(app);
    QSplashScreen splash(ilvor::brand::splash_pixmap(), Qt::WindowStaysOnTopHint);
    splash.show();
    QApplication::processEvents();
    ilvor::bench::show_floor_window(true, &splash);
    return 0;
}

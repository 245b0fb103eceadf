// The floor of the program's start: a bare Qt main window of the program's
// size and style (Fusion), shown in a process of its own, which prints the time
// of its first paint (bench_first_paint.h) and ends. bench_startup starts it
// beside the program's own start; on its own it only prints that line.
#include "bench_first_paint.h"

#include <QMainWindow>
#include <QScreen>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    // As the program shows its window: maximised on a screen smaller than it.
    const QSize size(1100, 780);
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    window.resize(size.boundedTo(area.size()));
    ilvor::bench::wait_for_first_paint(window, [&] {
        if (size.width() > area.width() || size.height() > area.height())
            window.showMaximized();
        else
            window.show();
    });
    ilvor::bench::print_first_paint();
    return 0;
}

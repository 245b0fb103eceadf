// The floor of the program's start: a bare Qt main window of the program's
// size and style (Fusion), shown in a process of its own, which prints the time
// of its first paint (bench_first_paint.h) and ends. bench_startup starts it
// beside the program's own start; on its own it only prints that line.
// With ILVOR_BENCH_TEXT set the window shows one line of text: the same floor
// with Qt's font database set up and a font loaded, which any window that
// shows a word pays and a bare window does not.
#include "bench_floor_window.h"

#include <QStyleFactory>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ilvor::bench::show_floor_window(!qEnvironmentVariableIsEmpty("ILVOR_BENCH_TEXT"));
    return 0;
}

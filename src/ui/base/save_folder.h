#pragma once
// The folder a file chooser for saving opens in: the folder a file was last
// saved to while the program runs, at first the family's documents folder,
// never the folder the program happened to be started from.

#include <QString>

namespace ilvor::save_folder {

// The folder to offer: the last one saved to, else the documents folder (the
// home folder when there is none).
QString folder();

// `suggested` as the chooser is to offer it: a bare file name in folder(); a
// full path as it is.
QString offered(const QString& suggested);

// Remembers the folder of `chosen`, a file the user chose to save to; an
// empty path (cancelled) changes nothing.
void remember(const QString& chosen);

// Forgets the last folder saved to; a new run of the program starts so.
void forget();

}  // namespace ilvor::save_folder

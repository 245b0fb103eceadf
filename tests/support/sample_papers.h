#pragma once
// The sample papers shipped with the program, read from the source tree.

#include <QStringList>

namespace ilvor::testing {

// Every sample paper file, by name.
QStringList sample_files();

}  // namespace ilvor::testing

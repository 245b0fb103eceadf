#pragma once
// The sample papers shipped with the program, where the program under test
// finds them (places::SAMPLE_PAPERS, the build's copy of resources/papers).

#include <QStringList>
#include "core/base/places.h"

namespace ilvor::testing {

// Every sample paper file, by name.
QStringList sample_files();

}  // namespace ilvor::testing

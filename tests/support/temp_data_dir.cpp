/*
 * Points ILVOR_DATA_DIR at a new temporary folder while the object lives, then puts the
 * environment back.
 */
#include "support/temp_data_dir.h"

#include <stdexcept>

namespace ilvor::testing {

TempDataDir::TempDataDir()
    : had_previous_(qEnvironmentVariableIsSet("ILVOR_DATA_DIR")), previous_(qgetenv("ILVOR_DATA_DIR"))
{
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary data folder");
    qputenv("ILVOR_DATA_DIR", dir_.path().toUtf8());
}

TempDataDir::~TempDataDir()
{
    // qgetenv returns empty bytes for both an unset and an empty variable, hence the flag.
    if (had_previous_)
        qputenv("ILVOR_DATA_DIR", previous_);
    else
        qunsetenv("ILVOR_DATA_DIR");
}

}  // namespace ilvor::testing

#pragma once
// Puts a screen's free area in place for one test and the screens' own back
// after it: windows are tried on a netbook's, a laptop's or a desktop's screen
// without one.

#include "ui/screen_fit.h"

#include <QRect>

#include <optional>

namespace ilvor::testing {

class OnScreen {
public:
    explicit OnScreen(const QRect& area) : old_(screen_fit::set_available_area(area)) {}
    ~OnScreen() { screen_fit::set_available_area(old_); }
    OnScreen(const OnScreen&) = delete;
    OnScreen& operator=(const OnScreen&) = delete;

private:
    std::optional<QRect> old_;
};

// A 1920x1080 desktop less a task bar: every window has the size it asks for.
inline const QRect DESKTOP(0, 0, 1920, 1040);

}  // namespace ilvor::testing

#pragma once
// Fixes the process time zone (TZ) for one test and restores the previous one
// when it goes, so that local calendar days can be checked on any machine.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ilvor::testing {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace ilvor::testing

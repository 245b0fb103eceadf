#pragma once
// The program's version text, written in the start-up log entry and the self-test line.

namespace ilvor {
inline constexpr const char* VERSION = "1.1";
}

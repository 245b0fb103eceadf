#pragma once
// The most characters (code points) a person may type into each text the
// program keeps from the keyboard. The fields that take them stop there
// (ui/controls/limited_field.h), and a backup holding a longer one was not written by
// this program, so its check refuses it (backup_texts.h).

namespace ilvor::typed_limits {

inline constexpr int CHILD_NAME = 40;
inline constexpr int SCHOOL = 80;
inline constexpr int CLASS_SECTION = 20;

}  // namespace ilvor::typed_limits

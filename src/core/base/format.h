#pragma once
// Locale-independent number formatting shared by every screen, sheet and file.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace ilvor::format {

// A number as a person reads it, on screen and on paper: every digit it holds,
// in plain decimals, never in exponent form, with no trailing zeros: the
// fewest digits that read back as the same double (12345.75, 1000000.5,
// 0.00001, 10000000000000000, 2). Zero is "0" whatever its sign; a value that
// is not finite is "nan", "inf" or "-inf".
QString number(double value);

// A mark, score or total as number() writes it, once the rounding of a sum is
// undone: marks are given in at most nine decimals, so a sum of them that lies
// within its own rounding of a whole number of billionths is written as that
// number (0.1 + 0.2 as "0.3", not "0.30000000000000004"). Every other value
// keeps every digit it holds ("2", "1.5", "1234567.5", "0.6666666666666666").
QString mark(double value);
// As mark(), with "-" for a missing number.
QString mark(std::optional<double> value);

// Rounds to the nearest whole number, ties going to the even one (12.5 -> 12, 13.5 -> 14).
long long round_half_even(double value);

// A mark, score or maximum as a whole number of billionths. Marks are given in at
// most nine decimals, so this undoes the rounding of a sum of them (2.9999999999999996
// -> 3000000000); none when the value is not finite or too large to hold.
std::optional<__int128> whole_billionths(double value);

// 100 x part / whole as a whole percentage, rounded half to even; 0 when whole is 0.
// Worked out on whole billionths, so 3 of 8 is 38 (37.5) however the marks were
// added up; beyond what billionths can hold, on the floating-point values.
int whole_percent(double part, double whole);

// The shortest decimal text that reads back as the same double, always with a
// point or an exponent ("2.0", "0.1", "1e+16", "1e-05", "inf", "nan"): the float
// form of the stored answer text, and of keys that name cached drawings.
QString float_text(double value);

// The text form of a document value, as papers are read and answers compared: a
// text as it stands, a whole number without a point, a number with a fraction in
// plain decimals with its point (7 -> "7", 2.0 -> "2.0", 0.00001 -> "0.00001"),
// true/false as "True"/"False", null as "None", lists and objects as compact JSON.
QString value_text(const nlohmann::ordered_json& value);

// A document value as a person reads it, on screen, on paper or in a message:
// a text as it stands, every number as number() writes it (2.0 -> "2",
// 0.00001 -> "0.00001", 1e16 -> "10000000000000000"), null as nothing,
// true/false as "True"/"False", lists and objects as compact JSON whose
// numbers are written the same way.
QString shown_value(const nlohmann::ordered_json& value);

// v rounded to the given number of decimal places, ties to even on the exact
// binary value (0.03125 -> 0.0312 at 4 places); not-finite values pass through.
double round_decimals(double v, int places);

// The label of the option at index over an alphabet, going on past its end as
// spreadsheet columns do: with "abc..z", 0 -> "a", 25 -> "z", 26 -> "aa", 27 -> "ab".
QString letter_label(std::size_t index, const QString& alphabet);

// A file name for a save dialog to suggest, made from a child's name, a paper
// title or the like: path separators, the characters Windows forbids
// (: * ? " < > |), control characters and the marks that turn the direction of
// text (a right-to-left override would show "gpj.exe" as "exe.jpg") each become
// "-". So the name stays in the folder the dialog opens, and reads as it is.
QString safe_file_name(const QString& name);

}  // namespace ilvor::format

#pragma once
// Unicode services for comparing typed answers and secrets: NFKC, full case
// folding (one character may fold to several, 'ß' -> "ss"), full upper case,
// and the Unicode classes of white space, decimal digits and letters.

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace ilvor::unicode {

QString nfkc(const QString& text);
// Full case folding through ICU (Qt's toCaseFolded is simple folding only).
QString casefold(const QString& text);
// Full upper case ('ß' -> "SS").
QString upper(const QString& text);

bool is_space(char32_t c);      // Unicode White_Space
bool is_digit(char32_t c);      // any Unicode decimal digit
int digit_value(char32_t c);    // 0-9, or -1 when c is not a decimal digit
bool is_letter(char32_t c);

// Removes Unicode white space at both ends.
QString strip(const QString& text);
// True when the text has no character other than white space.
bool is_blank(const QString& text);
// Splits at runs of Unicode white space; no empty entries.
QStringList split_space(const QString& text);
// Replaces every run of white space by one blank and strips the ends.
QString collapse_space(const QString& text);

// Code points of a text (characters as the user counts them).
std::u32string code_points(const QString& text);

// The letters a child spells a word with: its grapheme clusters (a letter with
// its accents or vowel signs), and in the Indian scripts whole syllables: a
// cluster that ends in a virama joins the one after it ("वि", "द्या", "र्थी").
// Joined together they give the text back unchanged.
QStringList spelling_letters(const QString& text);
QString from_code_points(const std::u32string& points);

// The longest start of `text` of at most `most` characters (code points) that
// ends at the end of a whole letter (a grapheme cluster): a letter is never
// parted from its accents, nor an emoji sequence or a flag cut in two.
// Every bound on a text cuts it here. `text` itself when it is within `most`.
QString whole_letters_within(const QString& text, qsizetype most);

// What one character (a grapheme cluster: a letter with its accents, vowel
// signs, tone marks, an emoji sequence) may carry. Real writing stacks a few
// combining marks on a letter (Vietnamese two, Thai, Hindi and Tibetan three
// or four, pointed Hebrew up to five) and its longest clusters (emoji
// families, flags, conjuncts) hold about a dozen code points. A character of
// thousands is no writing, and laying one out costs hundreds of times what
// the same number of letters does.
inline constexpr int MAX_CHARACTER_MARKS = 8;    // combining marks (Mn, Me) in a row
inline constexpr int MAX_CHARACTER_POINTS = 32;  // code points in all

// The place (in code points from 0) of the first character of `text` that
// carries more than the above, or none. Every text that comes in, from a
// file or typed, is held to it.
std::optional<qsizetype> overloaded_character(const QString& text);
// The same for valid UTF-8, read in place.
std::optional<qsizetype> overloaded_character(std::string_view utf8);
// `text` with every combining mark past MAX_CHARACTER_MARKS in a row, and
// every code point past MAX_CHARACTER_POINTS in one character, left out.
QString without_overload(const QString& text);

}  // namespace ilvor::unicode

#pragma once
// Unicode services for comparing typed answers and secrets: NFKC, full case
// folding (one character may fold to several, 'ß' -> "ss"), full upper case,
// and the Unicode classes of white space, decimal digits and letters.

#include <QString>
#include <QStringList>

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

}  // namespace ilvor::unicode

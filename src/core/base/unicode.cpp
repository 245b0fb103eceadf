#include "core/base/unicode.h"

#include <QChar>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <unicode/utext.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace ilvor::unicode {

QString nfkc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC);
}

QString casefold(const QString& text)
{
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

QString upper(const QString& text)
{
    return text.toUpper();
}

bool is_space(char32_t c)
{
    return QChar::isSpace(c);
}

bool is_digit(char32_t c)
{
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

int digit_value(char32_t c)
{
    return is_digit(c) ? QChar::digitValue(c) : -1;
}

bool is_letter(char32_t c)
{
    return QChar::isLetter(c);
}

std::u32string code_points(const QString& text)
{
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

QString from_code_points(const std::u32string& points)
{
    QString text = QString::fromUcs4(points.data(), static_cast<qsizetype>(points.size()));
    // fromUcs4 reads a leading U+FEFF as a byte order mark and drops it; here it is
    // a character of the text like any other.
    if (!points.empty() && points.front() == 0xFEFF) text.prepend(QChar(0xFEFF));
    return text;
}

// Every Unicode white space character is in the Basic Multilingual Plane, and
// half of a surrogate pair is no space: the white space of a text is found by
// looking at its UTF-16 units one by one, without converting it.
namespace {

bool is_space_unit(QChar unit) { return is_space(unit.unicode()); }

}  // namespace

QString strip(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && is_space_unit(text[begin])) ++begin;
    while (end > begin && is_space_unit(text[end - 1])) --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

bool is_blank(const QString& text)
{
    for (const QChar unit : text)
        if (!is_space_unit(unit)) return false;
    return true;
}

QStringList split_space(const QString& text)
{
    QStringList parts;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || is_space_unit(text[i]);
        if (space && start >= 0) {
            parts << text.mid(start, i - start);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return parts;
}

QString collapse_space(const QString& text)
{
    return split_space(text).join(QLatin1Char(' '));
}

namespace {

// Whether a cluster ends in a virama (the sign that takes the vowel from a
// consonant so it joins the next), looking past a joiner or non-joiner after it.
bool ends_in_virama(const QString& cluster)
{
    const std::u32string points = code_points(cluster);
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (*it == 0x200C || *it == 0x200D) continue;
        return u_getCombiningClass(static_cast<UChar32>(*it)) == 9;
    }
    return false;
}

// ICU's rules for the characters of a text, made once per thread: making
// them costs far more than splitting a word (papers are read on several
// threads at once). None when ICU cannot give them.
icu::BreakIterator* character_breaks()
{
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return breaks.get();
}

// The grapheme clusters of a text as ICU finds them; the code points when ICU
// cannot give its break rules.
QStringList grapheme_clusters(const QString& text)
{
    QStringList out;
    icu::BreakIterator* breaks = character_breaks();
    if (!breaks) {
        for (const char32_t c : code_points(text)) out << QString::fromUcs4(&c, 1);
        return out;
    }
    const icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    breaks->setText(u);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        out << text.mid(start, end - start);
    return out;
}

bool is_mark(UChar32 c)
{
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// Walks the characters of `text`, calling `past(start, limit)` with the native
// range of every code point past a character's bounds until it returns false.
// Returns the place (in code points) of the first character with one. Without
// ICU's rules only the marks in a row are counted.
template <typename Past>
std::optional<qsizetype> walk(UText* text, Past past)
{
    icu::BreakIterator* breaks = character_breaks();
    UErrorCode status = U_ZERO_ERROR;
    if (breaks) breaks->setText(text, status);
    if (U_FAILURE(status)) breaks = nullptr;
    std::optional<qsizetype> first;
    int64_t next_break = 0;
    qsizetype index = 0, character = 0;
    int marks = 0, points = 0;
    utext_setNativeIndex(text, 0);
    for (;;) {
        const int64_t start = UTEXT_GETNATIVEINDEX(text);
        const UChar32 c = UTEXT_NEXT32(text);
        if (c == U_SENTINEL) break;
        if (start >= next_break) {
            character = index;
            points = 0;
            while (next_break <= start) {
                next_break = breaks ? breaks->next() : start + 1;
                if (next_break == icu::BreakIterator::DONE) next_break = INT64_MAX;
            }
        }
        marks = is_mark(c) ? marks + 1 : 0;
        if (++points > MAX_CHARACTER_POINTS || marks > MAX_CHARACTER_MARKS) {
            if (!first) first = character;
            if (!past(start, UTEXT_GETNATIVEINDEX(text))) break;
        }
        ++index;
    }
    return first;
}

bool is_ascii(std::string_view utf8)
{
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

QStringList spelling_letters(const QString& text)
{
    QStringList out;
    bool join = false;
    for (const QString& cluster : grapheme_clusters(text)) {
        if (join)
            out.last() += cluster;
        else
            out << cluster;
        join = ends_in_virama(out.last());
    }
    return out;
}

std::optional<qsizetype> overloaded_character(std::string_view utf8)
{
    // Letters, digits and signs of ASCII carry nothing; most texts are such.
    if (is_ascii(utf8)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    const std::optional<qsizetype> place = walk(text, [](int64_t, int64_t) { return false; });
    utext_close(text);
    return place;
}

namespace {

// Walks `text` as walk above, in place.
template <typename Past>
std::optional<qsizetype> walk(const QString& text, Past past)
{
    UErrorCode status = U_ZERO_ERROR;
    UText* u = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.utf16()), text.size(), &status);
    if (U_FAILURE(status)) return std::nullopt;
    const std::optional<qsizetype> place = walk(u, past);
    utext_close(u);
    return place;
}

}  // namespace

QString whole_letters_within(const QString& text, qsizetype most)
{
    qsizetype units = 0, points = 0;  // the UTF-16 units of the first `most` characters
    while (units < text.size() && points < most) {
        units += text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate() ? 2 : 1;
        ++points;
    }
    if (units >= text.size()) return text;
    icu::BreakIterator* breaks = character_breaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* u = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.utf16()), text.size(), &status);
    if (breaks && U_SUCCESS(status)) {
        breaks->setText(u, status);
        if (U_SUCCESS(status) && !breaks->isBoundary(int32_t(units)))
            units = std::max<int32_t>(0, breaks->preceding(int32_t(units)));
    }
    utext_close(u);
    return text.left(units);
}

std::optional<qsizetype> overloaded_character(const QString& text)
{
    return walk(text, [](int64_t, int64_t) { return false; });
}

QString without_overload(const QString& text)
{
    QString kept;
    qsizetype from = 0;
    const bool any = walk(text, [&](int64_t start, int64_t limit) {
                         kept += QStringView(text).mid(from, qsizetype(start) - from);
                         from = qsizetype(limit);
                         return true;
                     }).has_value();
    return any ? kept.append(QStringView(text).mid(from)) : text;
}

}  // namespace ilvor::unicode

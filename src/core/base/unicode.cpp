#include "core/base/unicode.h"

#include <QChar>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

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

// The grapheme clusters of a text as ICU finds them; the code points when ICU
// cannot give its break rules.
QStringList grapheme_clusters(const QString& text)
{
    QStringList out;
    // Made once per thread: making one loads its rules, which costs far more
    // than splitting a word (papers are read on several threads at once).
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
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

}  // namespace ilvor::unicode

/*
 * Text helpers that normalise, fold, classify and split Unicode strings. The trimming and
 * splitting functions widen a QString to code points, test each with is_space, and convert back
 * through from_code_points, so a surrogate pair is judged as one character. No state is kept
 * between calls.
 */
#include "core/unicode.h"

#include <QChar>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace ilvor::unicode {

QString nfkc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC);
}

QString casefold(const QString& text)
{
    // ICU folds its own copy, so the caller's text is untouched.
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can change the length ("ß" becomes "ss"), so the size comes from u; the QString
    // copies the buffer before u is destroyed.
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

QString strip(const QString& text)
{
    const std::u32string cps = code_points(text);
    // Half-open range: "  ab " gives begin 2, end 4. For all-space text begin reaches end and the
    // result is empty.
    std::size_t begin = 0, end = cps.size();
    while (begin < end && is_space(cps[begin])) ++begin;
    while (end > begin && is_space(cps[end - 1])) --end;
    return from_code_points(cps.substr(begin, end - begin));
}

bool is_blank(const QString& text)
{
    for (char32_t c : code_points(text))
        if (!is_space(c)) return false;
    // Empty text also counts as blank.
    return true;
}

QStringList split_space(const QString& text)
{
    QStringList parts;
    std::u32string current;
    for (char32_t c : code_points(text)) {
        if (is_space(c)) {
            // Skipping an empty run keeps leading or repeated spaces from producing empty parts.
            if (!current.empty()) parts << from_code_points(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last word has no space after it to trigger the append above.
    if (!current.empty()) parts << from_code_points(current);
    return parts;
}

QString collapse_space(const QString& text)
{
    return split_space(text).join(QLatin1Char(' '));
}

}  // namespace ilvor::unicode

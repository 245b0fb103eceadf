/*
 * Turns a question into one string to be read aloud. spoken_text cleans up the prompt, appends
 * what tail() returns for the question's type and then replaces spaced arithmetic signs in the
 * whole string. The tail brings its own leading separator, because it is joined straight onto the
 * prompt. Where an order is drawn for display, the items come from paper::display_order.
 */
#include "ui/speech.h"

#include <QStringList>

namespace ilvor::speech {

namespace {

using paper::Choice;
using paper::Question;

// The letters spoken before multiple-choice options; later options are read
// by their text alone.
const QString OPTION_LETTERS = QStringLiteral("ABCDEFGH");

// skip_empty drops choices that have a picture but no words, which would otherwise leave bare
// commas in the joined text.
QStringList texts(const std::vector<Choice>& choices, bool skip_empty = false)
{
    QStringList out;
    for (const Choice& choice : choices)
        if (!skip_empty || !choice.text.isEmpty()) out << choice.text;
    return out;
}

QString number_or_question(const std::optional<long long>& value)
{
    return value ? QString::number(*value) : QStringLiteral("what number");
}

// An unset number is the one asked for: 7, "x", unset and 42 give " 7 times what number equals
// 42?".
QString sum_tail(const Question& q)
{
    return QLatin1Char(' ') + number_or_question(q.sum_a) + QLatin1Char(' ') + SPOKEN_OPS.at(q.sum_op) +
           QLatin1Char(' ') + number_or_question(q.sum_b) + QStringLiteral(" equals ") +
           number_or_question(q.sum_result) + QLatin1Char('?');
}

QString lettered_options(const Question& q)
{
    QStringList parts;
    for (std::size_t i = 0; i < q.options.size(); ++i) {
        const QString& text = q.options[i].text;
        // "cat" and "dog" give ". A: cat. B: dog"; the bound keeps a ninth option from indexing
        // past the eight letters.
        parts << (i < std::size_t(OPTION_LETTERS.size()) ? OPTION_LETTERS[qsizetype(i)] + QStringLiteral(": ") + text
                                                         : text);
    }
    return QStringLiteral(". ") + parts.join(QStringLiteral(". "));
}

// What follows the prompt for the question's type; empty for the types whose
// prompt alone is read.
QString tail(const Question& q)
{
    const QString& type = q.type;
    const QString comma = QStringLiteral(", ");
    if (type == QLatin1String("arithmetic")) return sum_tail(q);
    if (type == QLatin1String("mcq")) return lettered_options(q);
    if (type == QLatin1String("true_false")) return QStringLiteral(". ") + texts(q.options).join(QStringLiteral(". "));
    if (type == QLatin1String("ordering")) return QStringLiteral(". ") + texts(paper::display_order(q)).join(comma);
    // Only the left column is read out.
    if (type == QLatin1String("match")) return QStringLiteral(". ") + texts(q.left).join(comma);
    if (type == QLatin1String("picture_choice") || type == QLatin1String("odd_one_out")) {
        const QStringList named = texts(q.options, true);
        // With pictures alone there is nothing to name, so not even the separator is added.
        return named.isEmpty() ? QString() : QStringLiteral(". ") + named.join(comma);
    }
    if (type == QLatin1String("sort_groups"))
        return QStringLiteral(". The groups are ") + texts(q.groups).join(QStringLiteral(" and ")) +
               QStringLiteral(". ") + texts(paper::display_order(q), true).join(comma);
    if (type == QLatin1String("label_picture"))
        return QStringLiteral(". The words are ") + texts(paper::display_order(q)).join(comma);
    // The "tiles" argument is the one TilesWidget passes for its bank, so the same ordering call
    // serves both speech and screen.
    if (type == QLatin1String("make_sentence"))
        return QStringLiteral(". The words are ") +
               texts(paper::display_order(q, QStringLiteral("tiles"))).join(comma);
    return {};
}

}  // namespace

QString spoken_text(const Question& question)
{
    QString text = question.prompt;
    // The blank mark goes first, so that it is still whole if it contains underscores. Both
    // replacements run before the tail is added and so touch the prompt alone.
    text.replace(paper::BLANK_MARK, QStringLiteral(" blank "));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text += tail(question);
    // Only a sign set off by spaces is a sign; "6×7" or "-5" stay as they are.
    for (const auto& [code, sign] : paper::ARITHMETIC_OPS)
        text.replace(QLatin1Char(' ') + sign + QLatin1Char(' '), QLatin1Char(' ') + SPOKEN_OPS.at(code) + QLatin1Char(' '));
    return text;
}

}  // namespace ilvor::speech

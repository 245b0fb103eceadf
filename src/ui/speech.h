#pragma once
// Reading questions aloud: the text spoken for a question.

#include "core/paper.h"

#include <QString>

namespace ilvor::speech {

// Operation code of a sum to the word spoken for it, in the order of ARITHMETIC_OPS.
inline const paper::NameTable SPOKEN_OPS = {
    {QStringLiteral("+"), QStringLiteral("plus")},
    {QStringLiteral("-"), QStringLiteral("minus")},
    {QStringLiteral("x"), QStringLiteral("times")},
    {QStringLiteral("/"), QStringLiteral("divided by")},
};

// The one line read aloud for a question: its prompt, then what the child works
// with (options, items, groups, word tiles or the sum) in the order the screen
// shows it, with every arithmetic sign spoken as a word.
QString spoken_text(const paper::Question& question);

}  // namespace ilvor::speech

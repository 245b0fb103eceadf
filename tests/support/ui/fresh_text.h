#pragma once
// A text the text thread has never been asked for in this run of the program:
// it keeps what it shaped, also from one repeat of a test to the next, so a
// test that needs a text still to be shaped makes one of its own each time.

#include <QString>

namespace ilvor::testing {

// `text` with a number after it that no call gave before.
inline QString fresh_text(const QString& text)
{
    static int made = 0;
    return text + QStringLiteral(" %1").arg(++made);
}

}  // namespace ilvor::testing

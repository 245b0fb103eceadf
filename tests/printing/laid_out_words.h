#pragma once
// Where the lines of a laid-out document break inside a word.

#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace ilvor::testing {

// The places where a line of the laid-out document ends inside a word (at no
// line-break opportunity of its text: a space, a hyphen, a line break), as
// "end of the line / start of the next".
inline QStringList words_cut(const QTextDocument& document)
{
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() < 2) continue;
        const QString text = block.text();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            breaks.setPosition(start);
            // (The finder does not count the place after a forced line break,
            // nor after a space that follows a no-break space.)
            if (!breaks.isAtBoundary() && text.at(start - 1) != QChar::LineSeparator && text.at(start - 1) != QLatin1Char(' '))
                out << text.mid(std::max(0, start - 24), std::min(start, 24)) + " / " + text.mid(start, 24);
        }
    }
    return out;
}

}  // namespace ilvor::testing

/*
 * Makes the small building blocks of the dashboard: stat cards, titled panels and badge cards, and
 * the texts for an age and a length of time. The widgets are finished when returned, except that a
 * panel comes with its layout for the caller to fill below the heading. They are created inside
 * the parent they are given, and the caller still has to place them in a layout. Nothing is stored
 * between calls.
 */
#include "ui/pages/dashboard_cards.h"

#include "core/base/clock.h"
#include "core/base/format.h"
#include "core/base/plural.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::pages {

namespace {

// A word-wrapping label that asks for the width of its text on one line, so
// that it wraps only where the row has no room for it (a plain wrapping label
// prefers to wrap even where it fits).
class WrapWhenNarrow : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        const QSize wrapped = QLabel::sizeHint();
        const QMargins m = contentsMargins();
        // Measures the text as it is written, so it holds only for plain text; markup would be
        // counted as characters. The margins are added because they take width from the text, and
        // the extra pixel leaves room for rounding. The height stays the one QLabel works out for
        // wrapped text.
        const int one_line = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 1;
        return {std::max(wrapped.width(), one_line), wrapped.height()};
    }
};

QLabel* centred(QWidget* parent, const QString& text, const QString& style, bool wrap = true)
{
    // The large value on a card is made without wrapping, so its number is not broken over two
    // lines; titles and notes may wrap.
    QLabel* label = wrap ? new WrapWhenNarrow(text, parent) : new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(wrap);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

QString age_text(const std::optional<QString>& birthday, std::optional<QDate> today)
{
    if (!birthday || birthday->isEmpty()) return {};
    const QDate born = QDate::fromString(*birthday, Qt::ISODate);
    if (!born.isValid()) return {};
    // A caller can pass the day to count from, which makes the result repeatable; otherwise the
    // clock's day is used.
    const QDate now = today.value_or(clock::today());
    int years = now.year() - born.year();
    // The year difference is one too high until the birthday has come round. For a child born on
    // 10 September nine calendar years ago, 1 March gives 9 - 1 = 8, since (3, 1) sorts before (9,
    // 10). Someone born on 29 February turns a year older on 1 March in a common year.
    if (std::pair(now.month(), now.day()) < std::pair(born.month(), born.day())) --years;
    // A birthday set in the future would give a negative age: show none.
    if (years < 0) return {};
    return plural::counted(years, QStringLiteral("year")) + QStringLiteral(" old");
}

QFrame* detail::card(const QString& title, const QString& value, const QString& note, const QString& colour, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("Card"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(0);
    layout->addWidget(centred(
        frame, value, QStringLiteral("font-size: 30px; font-weight: 800; color: ") + colour + QStringLiteral(";"), false));
    layout->addWidget(centred(frame, title, QStringLiteral("font-size: 14px; font-weight: 600;")));
    // With an empty note no label is made at all, so the card has no blank line at the bottom.
    if (!note.isEmpty()) {
        QLabel* label = centred(frame, note, QStringLiteral("font-size: 12px;"));
        label->setObjectName(QStringLiteral("Muted"));
        layout->addWidget(label);
    }
    return frame;
}

// The heading is already in the layout, so whatever the caller adds appears below it. The frame
// owns both the heading and the layout, and neither may be deleted separately.
std::pair<QFrame*, QVBoxLayout*> detail::panel(const QString& title, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("Card"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 14);
    auto* heading = new QLabel(title, frame);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("Section"));
    layout->addWidget(heading);
    return {frame, layout};
}

QString detail::duration(long long seconds)
{
    // Rounding comes before the split into hours, so 3599 seconds become 60 minutes and read "1 h
    // 0 min". Choosing the form from the seconds first would give "60 min".
    const long long minutes = format::round_half_even(static_cast<double>(seconds) / 60.0);
    if (minutes >= 60)
        return QString::number(minutes / 60) + QStringLiteral(" h ") + QString::number(minutes % 60)
               + QStringLiteral(" min");
    return QString::number(minutes) + QStringLiteral(" min");
}

QLabel* badge_card(const QString& name, const QString& description, bool earned, const QString& progress,
                   QWidget* parent)
{
    const QString colour = earned ? theme::ACCENT : QStringLiteral("#C9C6D8");
    QString progress_line;
    // The progress line carries its own line break, so an empty progress text leaves no gap under
    // the description.
    if (!progress.isEmpty())
        progress_line = QStringLiteral("<br><span style='font-size:12px; font-weight:700; color:")
                        + (earned ? QStringLiteral("#15803D") : QStringLiteral("#5B21B6")) + QStringLiteral("'>")
                        + progress.toHtmlEscaped() + QStringLiteral("</span>");
    // The label shows rich text, so name, description and progress are escaped before they are
    // joined in; a "<" in one of them would otherwise be taken as markup.
    const QString html = QStringLiteral("<div style='text-align:center'><span style='font-size:34px; color:") + colour
                         + QStringLiteral("'>") + (earned ? QStringLiteral("\u2605") : QStringLiteral("\u2606"))
                         + QStringLiteral("</span><br><b>") + name.toHtmlEscaped()
                         + QStringLiteral("</b><br><span style='font-size:12px; color:#6B6880'>")
                         + description.toHtmlEscaped() + QStringLiteral("</span>") + progress_line
                         + QStringLiteral("</div>");
    auto* label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // A minimum and not a fixed height: short badges keep the same size, while a long description
    // can still make its card taller.
    label->setMinimumHeight(120);
    label->setStyleSheet(QStringLiteral("background: white; border: 2px solid ")
                         + (earned ? theme::ACCENT : QStringLiteral("#E3E1EE"))
                         + QStringLiteral("; border-radius: 14px; padding: 8px;"));
    return label;
}

}  // namespace ilvor::pages

/*
 * Makes the texts of a table of attempts and answers a view's requests for cells, headers and
 * flags. The model passes display requests on to cell(), which a subclass supplies, while the date
 * and score classes keep each text they make so that a repeated day or score costs a lookup. Their
 * text() methods add to those stores, so neither can be called on a const object.
 */
#include "ui/pages/attempt_rows.h"

#include "core/base/format.h"
#include "printing/layouts.h"
#include "ui/pages/page.h"

#include <array>

namespace ilvor::pages {

QString test_text(const storage::Attempt& attempt)
{
    if (attempt.mode == storage::MODE_PRACTICE) return attempt.paper_title + QStringLiteral(" (practice)");
    return attempt.paper_title;
}

namespace {

// A missing score counts as 0 when there is a maximum, so no score out of 20 gives "0%". A missing
// or zero maximum gives "-" before whole_percent is reached.
QString percent_of(const std::optional<double>& score, const std::optional<double>& max_score)
{
    if (!max_score || *max_score == 0) return QStringLiteral("-");
    return QString::number(format::whole_percent(score.value_or(0.0), *max_score)) + QStringLiteral("%");
}

}  // namespace

QString percent_text(const storage::Attempt& attempt)
{
    return percent_of(attempt.score, attempt.max_score);
}

QString percent_text(const storage::AttemptScore& attempt)
{
    return percent_of(attempt.score, attempt.max_score);
}

QString DateTexts::text(const std::optional<QString>& stamp)
{
    if (stamp) {
        const QByteArray utf8 = stamp->toUtf8();
        std::optional<QDate> day;
        // The stamp has to be readable and also yield a day; otherwise it goes to format_date
        // below, as a missing stamp does.
        if (days_.offset_stamp_day(std::string_view(utf8.constData(), std::size_t(utf8.size())), day) && day) {
            // A day seen for the first time gets a null string here, which marks its text as still
            // to be made.
            QString& text = by_day_[day->toJulianDay()];
            if (text.isNull()) text = layouts::format_date(day->toString(Qt::ISODate));
            return text;
        }
    }
    return layouts::format_date(stamp);
}

QString ScoreTexts::text(const storage::Attempt& attempt)
{
    return text({attempt.subject, attempt.score, attempt.max_score, attempt.status == storage::GRADING_PENDING});
}

QString ScoreTexts::text(const storage::AttemptScore& attempt)
{
    const bool waiting = attempt.waiting;
    // The subject is not in the key, so 7 out of 10 is one entry for all subjects; the waiting
    // state is, because it changes the text.
    QString& text = made_[{attempt.score, attempt.max_score, waiting}];
    if (text.isNull()) {
        text = fmt(attempt.score) + QStringLiteral(" / ") + fmt(attempt.max_score);
        if (waiting) text += waiting_note_;
    }
    return text;
}

QVariant AttemptTableModel::data(const QModelIndex& index, int role) const
{
    // Other roles get an empty QVariant, which leaves fonts, colours and alignment to the view's
    // defaults.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    return cell(index.row(), index.column());
}

QVariant AttemptTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const std::array<QString, ATTEMPT_COLUMNS> headers = {QStringLiteral("Date"), QStringLiteral("Test"),
                                                                 QStringLiteral("Subject"), QStringLiteral("Score"),
                                                                 QStringLiteral("%")};
    // The range check keeps section inside the array; vertical headers fall through to the base
    // class, which numbers the rows.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ATTEMPT_COLUMNS)
        return headers[std::size_t(section)];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags AttemptTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace ilvor::pages

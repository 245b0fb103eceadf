#pragma once
// The texts of a table of a child's submitted tests, one row per attempt:
// date, test, subject, score and percentage, and the read-only model the
// tables that list attempts are built on.

#include "core/base/clock_days.h"
#include "core/storage/storage.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <map>
#include <optional>
#include <tuple>

namespace ilvor::pages {

// The columns every table of attempts shows.
enum AttemptColumn { DATE_COLUMN, TEST_COLUMN, SUBJECT_COLUMN, SCORE_COLUMN, PERCENT_COLUMN, ATTEMPT_COLUMNS };

// The paper's title, marked " (practice)" for a practice run.
QString test_text(const storage::Attempt& attempt);
// The whole percentage of the maximum, "-" without a maximum.
QString percent_text(const storage::Attempt& attempt);
QString percent_text(const storage::AttemptScore& attempt);

// The dates of many submission stamps as the result pages write them. Each
// day's text is made once; a stamp in the stored form is read without
// QDateTime, whose conversion to local time looks the time zone up again for
// every stamp (most of the cost of five years of rows). Any other stamp goes
// through format_date itself.
class DateTexts {
public:
    QString text(const std::optional<QString>& stamp);

private:
    clock::StampDays days_;
    QHash<qint64, QString> by_day_;
};

// The score cell, "score / maximum" followed by `waiting_note` while written
// answers wait for marks, made once for each score, maximum and state.
class ScoreTexts {
public:
    explicit ScoreTexts(QString waiting_note) : waiting_note_(std::move(waiting_note)) {}

    QString text(const storage::Attempt& attempt);
    QString text(const storage::AttemptScore& attempt);
    // Every text made so far, once each.
    template <typename Visit>
    void each(Visit visit) const
    {
        for (const auto& entry : made_) visit(entry.second);
    }
    void clear() { made_.clear(); }

private:
    QString waiting_note_;
    std::map<std::tuple<std::optional<double>, std::optional<double>, bool>, QString> made_;
};

// A read-only table of attempts with the five columns' headers: a row is
// selected whole and nothing is edited. Subclasses give the rows and each
// cell's text.
class AttemptTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ATTEMPT_COLUMNS; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    virtual QString cell(int row, int column) const = 0;
};

}  // namespace ilvor::pages

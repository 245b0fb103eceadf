/*
 * Lays out a sum with one number left out and turns what is typed there into the answer text and
 * back. The constructor picks a row with one number box or columns with one digit box per place.
 * The first fills edit_, the second digits_, and reading, restoring and keyboard order tell the
 * layouts apart by these. Digit boxes hand the arrow keys to the sum, which moves the focus
 * between them.
 */
#include "ui/question_widgets/arithmetic_widget.h"

#include "core/base/format.h"
#include "ui/controls/box_chain.h"
#include "ui/controls/number_range.h"
#include "ui/question_widgets/number_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace ilvor::question_widgets {

namespace {

// One digit. A digit typed into a full box takes the place of the one there,
// so that the leftmost box (which keeps the focus) can be typed over.
class OneDigit : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& text, int& position) const override
    {
        // The cursor stands just after the typed digit, so the character before it is the one to
        // keep. Typing 3 after a 7 gives "73" with position 2 and keeps text[1]; typing it in
        // front gives "37" with position 1 and keeps text[0]. Both leave "3".
        if (text.size() == 2 && text[0].isDigit() && text[1].isDigit()) {
            text = QString(text[std::clamp(position - 1, 0, 1)]);
            position = 1;
        }
        // Intermediate rather than Invalid, since Invalid would stop the user from emptying the
        // box.
        if (text.isEmpty()) return Intermediate;
        return text.size() == 1 && text[0].isDigit() ? Acceptable : Invalid;
    }
};

}  // namespace

// ---- digit box ----

DigitBox::DigitBox(ArithmeticWidget* owner, int column) : owner_(owner), column_(column)
{
    setMaxLength(2);  // room for the typed digit beside the one it replaces
    setValidator(new OneDigit(this));
    number_range::limit(this, QStringLiteral("One digit, 0 to 9"));
    setAlignment(Qt::AlignCenter);
    setFixedSize(DIGIT_W, 64);
    setStyleSheet(QStringLiteral("font-size: 32px; font-weight: 700; padding: 0; border-radius: 6px;"));
}

void DigitBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Selected once the event that gave the focus (a click places the cursor) is done.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void DigitBox::keyPressEvent(QKeyEvent* event)
{
    // The arrows are used up here even at the end of the row; other keys, digits and Backspace
    // among them, go on to the line edit.
    switch (event->key()) {
    case Qt::Key_Left:
        owner_->_step(column_, -1);
        return;
    case Qt::Key_Right:
        owner_->_step(column_, +1);
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- sum widget ----

ArithmeticWidget::ArithmeticWidget(paper::Question q) : QuestionWidget(std::move(q))
{
    const QString* shown = paper::ARITHMETIC_OPS.find(question().sum_op);
    const QString sign = shown ? *shown : question().sum_op;
    if (question().layout == u"vertical")
        _build_columns(sign);
    else
        _build_row(sign);
}

QLabel* ArithmeticWidget::_sign(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-size: 34px; font-weight: 700; padding: 0 6px;"));
    return label;
}

void ArithmeticWidget::_build_row(const QString& sign)
{
    // Made before the row is put together, because part() hands out edit_ in place of the missing
    // number.
    edit_ = detail::number_box(110);
    edit_->setAccessibleName(QStringLiteral("The missing number"));
    connect(edit_, &QLineEdit::textChanged, this, [this] { emit changed(); });

    const auto part = [this](std::optional<long long> number) -> QWidget* {
        if (!number) return edit_;
        auto* label = new QLabel(QString::number(*number));
        label->setStyleSheet(QStringLiteral("font-size: 38px; font-weight: 700;"));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };

    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addWidget(part(question().sum_a));
    row->addWidget(_sign(sign));
    row->addWidget(part(question().sum_b));
    row->addWidget(_sign(QStringLiteral("=")));
    row->addWidget(part(question().sum_result));
    row->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch();
}

void ArithmeticWidget::_build_columns(const QString& sign)
{
    const std::pair<QString, std::optional<long long>> shown[] = {
        {QStringLiteral("a"), question().sum_a},
        {QStringLiteral("b"), question().sum_b},
        {QStringLiteral("result"), question().sum_result},
    };
    QString missing;
    for (const auto& [key, number] : shown)
        if (!number) {
            missing = key;
            break;
        }

    // The answer only sizes the columns; it is never shown or checked.
    long long answer = 0;
    // Numbers that cannot be worked out do not keep the sum from being shown: answer becomes 0,
    // one digit wide, and the shown numbers set the width.
    try {
        const paper::SumParts parts =
            paper::arithmetic_parts(question().sum_a, question().sum_op, question().sum_b, question().sum_result, missing);
        answer = missing == u"a" ? parts.a : missing == u"b" ? parts.b : parts.result;
    } catch (...) {
        answer = 0;
    }

    qsizetype width = 0;
    for (const auto& entry : shown)
        if (entry.second) width = std::max(width, QString::number(*entry.second).size());
    // Sums and products get one column more than their longest number, needed or not: 47 + 38 has
    // three boxes although 85 fills two. The next line widens further: 99 x 99 starts at three
    // columns and gets four for 9801.
    if (missing == u"result" && (question().sum_op == u"+" || question().sum_op == u"x")) ++width;
    width = std::max(width, QString::number(answer).size());
    const int columns = static_cast<int>(width);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    rows->addLayout(_number_row(QString(), question().sum_a, columns));
    rows->addLayout(_number_row(sign, question().sum_b, columns));
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("background: #1F1B2E; min-height: 3px; max-height: 3px;"));
    // Each cell is DIGIT_W wide with the row's spacing of 8 before it, so three columns give 44 +
    // 3 * 60 = 224 px. The 8 must match the spacing in _number_row.
    rule->setFixedWidth(SIGN_W + columns * (DIGIT_W + 8));
    rows->addWidget(rule);
    rows->addLayout(_number_row(QString(), question().sum_result, columns));

    auto* hint = new QLabel(QStringLiteral("Type one digit in each box. Start with the ones on the right."));
    hint->setObjectName(QStringLiteral("Muted"));

    auto* across = new QHBoxLayout;
    across->addSpacing(30);
    across->addLayout(rows);
    across->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(across);
    layout->addWidget(hint);
    layout->addStretch();

    // Typed from the ones on the right, each digit moving on to the left.
    box_chain::join({digits_.rbegin(), digits_.rend()}, 1);
    // Focus given to the sum as a whole lands in the ones box; a sum with all numbers shown has no
    // box to name.
    if (!digits_.isEmpty()) setFocusProxy(digits_.last());
}

// The three rows share one width, so their digits line up: 85 in three columns becomes an empty
// cell, 8 and 5. The width must cover the longest number, as rightJustified leaves longer text
// uncut.
QHBoxLayout* ArithmeticWidget::_number_row(const QString& sign, std::optional<long long> value, int width)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel* sign_cell = _sign(sign);
    sign_cell->setFixedWidth(SIGN_W);
    sign_cell->setAlignment(Qt::AlignCenter);
    row->addWidget(sign_cell);

    if (!value) {
        // Boxes are appended from left to right, so the column given to each is also its index in
        // digits_; _step counts on this.
        for (int c = 0; c < width; ++c) {
            auto* box = new DigitBox(this, c);
            box->setAccessibleName(QStringLiteral("Digit %1 of the missing number").arg(c + 1));
            connect(box, &QLineEdit::textChanged, this, [this] { emit changed(); });
            row->addWidget(box);
            digits_.append(box);
        }
    } else {
        // Right-aligned: the ones digit stands in the rightmost column.
        const QString text = QString::number(*value).rightJustified(width, QLatin1Char(' '));
        for (const QChar ch : text) {
            auto* cell = new QLabel(ch == u' ' ? QString() : QString(ch));
            cell->setFixedSize(DIGIT_W, 56);
            cell->setAlignment(Qt::AlignCenter);
            cell->setStyleSheet(QStringLiteral("font-size: 38px; font-weight: 700;"));
            row->addWidget(cell);
        }
    }
    row->addStretch();
    return row;
}

void ArithmeticWidget::_step(int column, int direction)
{
    const int target = column + direction;
    if (target < 0 || target >= digits_.size()) return;
    DigitBox* box = digits_[target];
    box->setFocus();
    box->selectAll();
}

std::vector<QWidget*> ArithmeticWidget::keyboard_order() const
{
    if (digits_.isEmpty()) return QuestionWidget::keyboard_order();
    // The ones box first, then on to the left, the way the digits are typed.
    return {digits_.rbegin(), digits_.rend()};
}

Json ArithmeticWidget::value() const
{
    if (edit_) return json::from_qstring(edit_->text());
    QString text;
    // The space keeps a gap inside the number: 8, empty, 5 reads "8 5", not "85". Boxes that are
    // all empty give an empty text.
    for (const DigitBox* box : digits_) text += box->text().isEmpty() ? QStringLiteral(" ") : box->text();
    return json::from_qstring(text.trimmed());
}

void ArithmeticWidget::set_value(const Json& value)
{
    const QString text = format::shown_value(value).trimmed();
    if (edit_) {
        edit_->setText(text);
        return;
    }
    const qsizetype n = digits_.size();
    // In three boxes, "85" becomes " 85" and leaves the first empty, while "12345" keeps "345".
    const QString cells = text.right(n).rightJustified(n, QLatin1Char(' '));
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = cells.at(i);
        // setText emits textChanged, so filling in a stored answer emits changed() too, for each
        // box whose text becomes different.
        digits_[i]->setText(ch == u' ' ? QString() : QString(ch));
    }
}

}  // namespace ilvor::question_widgets

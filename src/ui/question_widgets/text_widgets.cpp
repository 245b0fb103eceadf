#include "ui/question_widgets/text_widgets.h"

#include "core/base/format.h"
#include "core/base/unicode.h"
#include "core/papers/paper_bounds.h"
#include "printing/layouts.h"
#include "ui/controls/limited_field.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace ilvor::question_widgets {

// A written answer of at most as many characters as a paper's longest texts
// (its model answer among them), no letter carrying more marks than writing
// puts on one: what goes past is dropped as it is typed or pasted, the start
// of a paste kept, and a longer text set (an answer stored before) is cut.
class AnswerBox : public QPlainTextEdit {
public:
    static constexpr int LIMIT = int(paper::MAX_LONG_TEXT);

    AnswerBox()
    {
        connect(this, &QPlainTextEdit::textChanged, this, [this] { _hold(); });
        // Each paragraph keeps its shaped glyphs between paints and cursor
        // moves: otherwise the box shapes a paragraph's whole text again for
        // each (a long run of colour emoji takes a good part of a second).
        // Told of a change before the paragraphs changed are laid out.
        _keep_glyphs(0, int(document()->characterCount()));

        connect(document(), &QTextDocument::contentsChange, this,
                [this](int from, int, int added) { _keep_glyphs(from, added); });
    }

    void set_text(QString text)
    {
        int end = int(text.size());
        limited_field::hold(text, end, LIMIT, 0);
        _room_for_bar(text.size());
        setPlainText(text);
    }

protected:
    // A new font while the box is hidden is taken when it is shown: a page
    // taken out of the window is restyled for a window of its own as it goes,
    // and the box would lay its whole answer out again in the font it gets
    // there (a long run of colour emoji takes a good part of a second).
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange && !isVisible()) {
            font_due_ = true;
            return;
        }
        QPlainTextEdit::changeEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        if (font_due_) {
            font_due_ = false;
            QEvent change(QEvent::FontChange);
            QPlainTextEdit::changeEvent(&change);
        }
        QPlainTextEdit::showEvent(event);
    }

    // A paste or a drop is cut to the room left before it reaches the box,
    // which never lays out more than it keeps.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source->hasText()) return;
        const qsizetype kept = unicode::code_points(toPlainText()).size() -
                               unicode::code_points(textCursor().selectedText()).size();
        const QString pasted = unicode::whole_letters_within(unicode::without_overload(source->text().left(4 * LIMIT)),
                                                             std::max<qsizetype>(0, LIMIT - kept));
        _room_for_bar(pasted.size());
        insertPlainText(pasted);
    }

private:
    // A text of `length` characters or more coming in at once likely runs
    // past the box: its scroll bar is shown from then on, before the text is
    // laid out, rather than after, which would lay the whole text out a
    // second time at the width the bar leaves.
    void _room_for_bar(qsizetype length)
    {
        constexpr qsizetype LONG = 300;
        if (length >= LONG) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    void _keep_glyphs(int from, int length)
    {
        for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= from + length;
             block = block.next())
            if (QTextLayout* layout = block.layout()) layout->setCacheEnabled(true);
    }

    bool font_due_ = false;
    qsizetype held_ = 0;  // the characters the box held after the last change

    // Typing past the limit, or marks past what a letter carries, are dropped.
    void _hold()
    {
        QString text = toPlainText();
        int position = textCursor().position();
        const QString was = text;
        limited_field::hold(text, position, LIMIT, held_);
        held_ = qsizetype(unicode::code_points(text).size());
        if (text == was) return;
        QTextCursor cursor = textCursor();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        cursor.setPosition(position);
        setTextCursor(cursor);
    }
};

namespace {

// The widget tells a change of the box's text, and only a change: a keystroke
// refused at the box's limit leaves the text as it was.
void tell_changes(QLineEdit* box, QuestionWidget* widget)
{
    QObject::connect(box, &QLineEdit::textChanged, widget, [widget, last = box->text()](const QString& text) mutable {
        if (text == last) return;
        last = text;
        emit widget->changed();
    });
}

QLabel* muted(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("Muted"));
    return label;
}

}  // namespace

FillBlankWidget::FillBlankWidget(paper::Question q) : QuestionWidget(std::move(q))
{
    auto* layout = new QVBoxLayout(this);
    edit_ = new QLineEdit;
    limited_field::limit(edit_, 80);
    edit_->setMinimumHeight(52);
    edit_->setPlaceholderText(QStringLiteral("Your answer"));
    edit_->setAccessibleName(QStringLiteral("Your answer"));
    tell_changes(edit_, this);
    layout->addWidget(muted(QStringLiteral("Type your answer:")));
    layout->addWidget(edit_);
    layout->addStretch();
}

Json FillBlankWidget::value() const
{
    return json::from_qstring(edit_->text());
}

void FillBlankWidget::set_value(const Json& value)
{
    edit_->setText(format::shown_value(value));
}

ShortAnswerWidget::ShortAnswerWidget(paper::Question q) : QuestionWidget(std::move(q))
{
    auto* layout = new QVBoxLayout(this);
    edit_ = new AnswerBox;
    edit_->setAccessibleName(QStringLiteral("Your answer"));
    // The view inside reports the box's focus as its own (it hands its focus
    // on to the box): named the same, it reads as the box.
    edit_->viewport()->setAccessibleName(edit_->accessibleName());
    // Tab moves on to the next control, as everywhere else on the page: a child
    // using the keyboard alone must be able to leave the box.
    edit_->setTabChangesFocus(true);
    // 40 px a line, at least three lines and no more than a printed paper gives.
    const int lines = std::clamp(question().answer_lines, 3, layouts::MAX_ANSWER_LINES);
    edit_->setMinimumHeight(40 * lines);
    connect(edit_, &QPlainTextEdit::textChanged, this, &QuestionWidget::changed);
    layout->addWidget(muted(QStringLiteral("Write your answer in a few sentences:")));
    layout->addWidget(edit_);
}

Json ShortAnswerWidget::value() const
{
    return json::from_qstring(edit_->toPlainText());
}

void ShortAnswerWidget::set_value(const Json& value)
{
    edit_->set_text(format::shown_value(value));
}

MultiBlankWidget::MultiBlankWidget(paper::Question q) : QuestionWidget(std::move(q))
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(muted(QStringLiteral("Fill in each blank:")), 0, 0, 1, 2);
    for (int i = 0; i < question().blanks; ++i) {
        auto* name = new QLabel(QStringLiteral("Blank %1").arg(i + 1));
        layout->addWidget(name, i + 1, 0);
        auto* entry = new QLineEdit;
        name->setBuddy(entry);
        limited_field::limit(entry, 60);
        entry->setMinimumHeight(48);
        layout->addWidget(entry, i + 1, 1);
        tell_changes(entry, this);
        edits_.append(entry);
    }
    layout->setRowStretch(question().blanks + 1, 1);
}

Json MultiBlankWidget::value() const
{
    Json texts = Json::array();
    for (const QLineEdit* entry : edits_) texts.push_back(json::from_qstring(entry->text()));
    return texts;
}

void MultiBlankWidget::set_value(const Json& value)
{
    if (!value.is_array()) return;
    const qsizetype n = std::min<qsizetype>(edits_.size(), static_cast<qsizetype>(value.size()));
    for (qsizetype i = 0; i < n; ++i) edits_[i]->setText(format::shown_value(value[static_cast<std::size_t>(i)]));
}

}  // namespace ilvor::question_widgets

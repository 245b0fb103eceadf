#pragma once
// Typed answers: one short text, a few sentences, or one short text per gap of
// the prompt. Texts are kept exactly as typed; marking normalises them.

#include "ui/question_widgets/question_widget.h"

#include <QList>

class QLineEdit;
class QPlainTextEdit;

namespace ilvor::question_widgets {

class AnswerBox;

// A fill-in question: one line of at most 80 characters.
class FillBlankWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit FillBlankWidget(paper::Question question);

    // The entry's text as typed; empty until the child types.
    Json value() const override;
    // Shows the text; null empties the entry.
    void set_value(const Json& value) override;

private:
    QLineEdit* edit_ = nullptr;
};

// A short written answer, line breaks included, marked later by a grown-up:
// at most paper::MAX_LONG_TEXT characters, typed, pasted or stored.
class ShortAnswerWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit ShortAnswerWidget(paper::Question question);

    Json value() const override;
    // Shows the text; null empties the box.
    void set_value(const Json& value) override;

private:
    AnswerBox* edit_ = nullptr;
};

// A several-blanks question: one line of at most 60 characters per blank.
class MultiBlankWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit MultiBlankWidget(paper::Question question);

    // One text per blank, in blank order, each as typed.
    Json value() const override;
    // Fills the entries from a list of texts, as far as the shorter of the two
    // goes; null changes nothing and a null text empties its entry.
    void set_value(const Json& value) override;

private:
    QList<QLineEdit*> edits_;
};

}  // namespace ilvor::question_widgets

#pragma once
// The common base of every answer-input widget of the exam. A widget is built
// from one question (the child's view, never the answer), turns what the child
// does into a response value and emits changed() after every change of it.
//
// Responses are JSON values in the shape the database stores and marking reads:
// a list of ids, a text, a list of texts, a map of ids, a pair of fractions, or
// null. An untouched widget gives a value that does not count as answered.

#include "core/base/json.h"
#include "core/papers/paper.h"

#include <QWidget>

#include <vector>

namespace ilvor::question_widgets {

using json::Json;

class QuestionWidget : public QWidget {
    Q_OBJECT

public:
    // Built without a parent; the exam page places the widget on its page.
    explicit QuestionWidget(paper::Question question);

    // The current answer in the stored shape of the question's type.
    // The base raises a NotImplementedError without a message.
    virtual Json value() const;
    // Shows a stored response. The base raises a NotImplementedError without a message.
    virtual void set_value(const Json& value);

    // The widget's controls in the order Tab visits them on the exam page:
    // by default those below it in the window's Tab order.
    virtual std::vector<QWidget*> keyboard_order() const;

    // The question the widget was built from, unchanged for its lifetime.
    const paper::Question& question() const { return question_; }

signals:
    // The child altered the answer; value() already gives the new one.
    void changed();

private:
    const paper::Question question_;
};

}  // namespace ilvor::question_widgets

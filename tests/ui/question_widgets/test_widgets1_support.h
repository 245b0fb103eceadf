#pragma once
// Helpers of the input-widget tests: questions from the shared fixture paper,
// marking a widget's value against its answer, and recording value() at every
// changed() so a test sees what a connected slot would have stored.

#include "support/ui/wait_until.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "ui/question_widgets/question_widget.h"

#include <QApplication>
#include <QColor>
#include <QKeyCombination>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <vector>

namespace widgets1_test {

using ilvor::json::Json;

inline const ilvor::paper::LoadedPaper& fixture()
{
    static const auto loaded = ilvor::paper::load_paper(ILVOR_FIXTURES_DIR "/all_types.json");
    return loaded;
}

inline const ilvor::paper::Question& fixture_question(const char* id)
{
    return fixture().paper.question(QString::fromUtf8(id));
}

// The marks the fixture's answer key gives a response to the question.
inline double marks_for(const ilvor::paper::Question& q, const Json& response)
{
    return ilvor::grading::grade_question(q, fixture().key.at(q.id), response).score.value_or(-1);
}

// value() as seen by a slot connected to changed(), once per emission.
struct Recorder {
    explicit Recorder(ilvor::question_widgets::QuestionWidget& w)
    {
        QObject::connect(&w, &ilvor::question_widgets::QuestionWidget::changed, &w,
                         [this, &w] { seen.push_back(w.value()); });
    }
    std::vector<Json> seen;
};

// Lays a widget out at a usable size and shows it, so clicks land on its children.
inline void show(QWidget& w, QSize size = {700, 500})
{
    w.resize(size);
    w.show();
}

// Gives w the focus as Tab does, in an active window; false when it never comes.
inline bool focus_by_tab(QWidget& w)
{
    QApplication::setActiveWindow(w.window());
    w.setFocus(Qt::TabFocusReason);
    return ilvor::testing::wait_until([&] { return w.hasFocus(); }, "the keyboard on the widget");
}

// Presses and releases each key on w, in order.
inline void press_keys(QWidget& w, const std::vector<QKeyCombination>& keys)
{
    for (const QKeyCombination& key : keys) QTest::keyClick(&w, key.key(), key.keyboardModifiers());
}

// Whether a painted colour is the program's focus colour (amber #F59E0B),
// told apart from the darker amber of answer markers.
inline bool is_focus_colour(QColor c)
{
    return std::abs(c.red() - 0xF5) <= 16 && std::abs(c.green() - 0x9E) <= 16 && std::abs(c.blue() - 0x0B) <= 16;
}

}  // namespace widgets1_test

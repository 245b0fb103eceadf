#pragma once
// Watching the busy indicator (ui/base/busy.h) as the user sees it.

#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStringList>

#include <functional>

#include <vector>

namespace ilvor::testing {

// Notes the busy indicators shown while it lives: their words, and every value
// their bar is moved to.
class IndicatorWatch : public QObject {
public:
    IndicatorWatch() { QApplication::instance()->installEventFilter(this); }
    ~IndicatorWatch() override { QApplication::instance()->removeEventFilter(this); }

    QStringList words;
    std::vector<int> values;
    int maximum = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* indicator = qobject_cast<QProgressDialog*>(watched);
        if (event->type() == QEvent::Show && indicator && indicator->objectName() == QStringLiteral("BusyIndicator")) {
            words << indicator->labelText();
            if (auto* bar = indicator->findChild<QProgressBar*>()) {
                maximum = bar->maximum();
                connect(bar, &QProgressBar::valueChanged, this, [this](int value) { values.push_back(value); });
            }
        }
        return false;
    }
};

// Runs `then` each time the busy indicator gets an event of `type` (shown,
// hidden) while it lives: a test acts at that moment of the work.
class AtIndicator : public QObject {
public:
    AtIndicator(QEvent::Type type, std::function<void()> then) : type_(type), then_(std::move(then))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~AtIndicator() override { QApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == type_ && watched->objectName() == QStringLiteral("BusyIndicator")) then_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> then_;
};

}  // namespace ilvor::testing

#pragma once
// Keeps the keyboard in the tab shown while a dialog or a box opened from it
// is up. What a tab does once the dialog is answered (filling itself again,
// hiding a bar) may take away the control that had the focus, while the
// window does not have the keyboard; given it back, the window would put the
// focus on its first control, a header button that leaves the section. The
// focus goes instead to the control of the tab that now stands where that
// one stood in the tab's Tab order (or its last control).

#include <QObject>
#include <QPointer>

class QTabWidget;
class QWidget;

namespace ilvor::parent {

class TabFocus : public QObject {
public:
    // Watches `tabs`, which the window's activation events reach; owned by it.
    explicit TabFocus(QTabWidget* tabs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _note();
    void _land();

    QTabWidget* tabs_;
    QPointer<QWidget> tab_;      // the tab shown when the window lost the keyboard
    QPointer<QWidget> control_;  // its control that had the focus, and its place
    int place_ = -1;
};

}  // namespace ilvor::parent

#pragma once
// Reaching the parts of a dialog in a test the way a user finds them: a field
// or label by its object name, a button by the text on it or the name a screen
// reader gives it. A part that is missing fails the test and throws, so that a
// test never types into or clicks on nothing.

#include <QAbstractButton>
#include <QObject>
#include <QPushButton>
#include <QApplication>
#include <QString>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ilvor::testing {

[[noreturn]] inline void missing_part(const std::string& what)
{
    ADD_FAILURE() << "no " << what;
    throw std::runtime_error("no " + what);
}

// The descendant of `parent` of type T whose object name is `name`.
template <class T>
T* part(const QObject& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    if (!found) missing_part("part named " + name.toStdString());
    return found;
}

// The descendant button of type T showing `text`, or read aloud as `text`.
template <class T = QPushButton>
T* labelled(const QWidget& parent, const QString& text)
{
    for (T* button : parent.findChildren<T*>())
        if (button->text() == text || button->accessibleName() == text) return button;
    missing_part("button labelled " + text.toStdString());
}

// The descendant widget of type T that a screen reader calls `name`.
template <class T>
T* named(const QWidget& parent, const QString& name)
{
    for (T* widget : parent.findChildren<T*>())
        if (widget->accessibleName() == name) return widget;
    missing_part("part read aloud as " + name.toStdString());
}

// One notch of the mouse wheel over the middle of `field`, turned down.
inline void turn_wheel(QWidget* field)
{
    const QPointF centre = QRectF(field->rect()).center();
    QWheelEvent wheel(centre, field->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &wheel);
}

// How a user tells a control in a failure message: a button's text, else its
// accessible name, else its object name, else its class.
inline QString shown_name(const QWidget* widget)
{
    if (!widget) return QStringLiteral("(nothing)");
    if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text();
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    if (!widget->objectName().isEmpty()) return widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className());
}

}  // namespace ilvor::testing

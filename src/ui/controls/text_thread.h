#pragma once
// Texts that take long to shape are shaped on a thread of their own, and
// their lines drawn there into pictures, so that the window never waits for
// them: a written answer of hundreds of colour emoji takes a tenth of a second
// to shape, since the toolkit decodes each emoji's picture every time a text
// holding it is shaped. The window's thread breaks such a text into lines
// from the numbers the text thread measured, and shows each line's picture
// once it has come.

#include "ui/controls/shaped_text.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace ilvor::text_thread {

// The most colour pictures (emoji) a text shaped on the window's thread may
// hold: about a hundredth of a second of decoding.
inline constexpr int PICTURES_SHAPED_HERE = 64;

// Whether `text`, asked for on the calling thread, is shaped on the text
// thread: on the window's thread, a text of more colour pictures than above,
// unless the application is going. The thread is one of the program's
// workers (core/base/workers.h), ended with them, and never started again
// once the application is going: a text is shaped where it is asked for then.
bool shaped_away(const QString& text);

// The shape of `text` in `font`, or null while the text thread shapes it
// (asked for once, on the window's thread).
std::shared_ptr<const shaped_text::Shape> shape(const QString& text, const QFont& font);

// The picture of a line of `shape`, its image null while the text thread
// draws it (asked for once, with the other lines asked for before the window's
// thread next turns).
shaped_text::Picture line(const std::shared_ptr<const shaped_text::Shape>& shape, const QFont& font,
                          const shaped_text::LinePicture& asked);

// Tells the window's thread what has come from the text thread.
class Arrivals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A text's numbers have come: what it is laid out in may change size.
    void shaped();
    // Lines' pictures have come: what waits for them is painted again.
    void drawn();
};

Arrivals* arrivals();

// Whether a text's numbers or a line's picture asked for has not come yet
// (asked for on the window's thread, where this is asked).
bool pending();

// Whether the numbers or a line's picture of any of `texts` (in whatever
// font), asked for on the window's thread, have not come yet.
bool owes(const QStringList& texts);

// Run on the text thread before it shapes each text: none unless set. A test
// holds the shaping there as a long text on a slow machine would hold it.
// Returns the one it replaces.
std::function<void()> set_before_shaping(std::function<void()> before);

}  // namespace ilvor::text_thread

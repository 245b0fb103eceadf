#include "ui/controls/text_thread.h"

#include <QCache>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

namespace ilvor::text_thread {

namespace {

using Shape = wrapped_text::KeptLayout::Shape;

// What the text thread keeps: the texts it shaped, to draw their lines from.
struct Kept {
    QCache<QString, wrapped_text::KeptLayout> layouts{32};
};

struct ShapeHeld {
    std::shared_ptr<const Shape> shape;
};

struct LineJob {
    QByteArray key;
    wrapped_text::KeptLayout::LinePicture line;
};

// What the window's thread keeps; touched on that thread only.
struct State {
    QThread* thread = nullptr;
    QObject* on_thread = nullptr;  // lives on the text thread
    Kept* kept = nullptr;          // used on the text thread only
    Arrivals* arrivals = nullptr;
    QCache<QString, ShapeHeld> shapes{256};
    QSet<QString> shaping;
    // Pictures by the kilobyte: a few hundred lines of a long answer.
    QCache<QByteArray, QImage> pictures{64 * 1024};
    QSet<QByteArray> drawing;
    // The lines asked for since the text thread was last sent some, by text.
    std::vector<std::pair<std::shared_ptr<const Shape>, std::pair<QFont, std::vector<LineJob>>>> asked;
};

State* state = nullptr;

void end()
{
    // What the text thread keeps goes with its fonts, on that thread.
    QMetaObject::invokeMethod(state->on_thread, [kept = state->kept] { delete kept; }, Qt::BlockingQueuedConnection);
    state->thread->quit();
    state->thread->wait();
    delete state->on_thread;
    delete state->thread;
    delete state->arrivals;
    delete state;
    state = nullptr;
}

State& the_state()
{
    if (!state) {
        state = new State;
        state->arrivals = new Arrivals;
        state->thread = new QThread;
        state->thread->setObjectName(QStringLiteral("Text"));
        state->thread->start();
        state->on_thread = new QObject;
        state->on_thread->moveToThread(state->thread);
        state->kept = new Kept;
        // Before the application takes its fonts down.
        qAddPostRoutine(end);
    }
    return *state;
}

// A copy of `font` that shares nothing with it, to be used on another thread.
QFont own_copy(const QFont& font)
{
    QFont copy = font;
    copy.setKerning(!font.kerning());  // a change makes the copy its own
    copy.setKerning(font.kerning());
    return copy;
}

QString key_of(const QString& laid, const QFont& font)
{
    return font.key() + QChar(0) + laid;
}

QString laid_out(const QString& text)
{
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    return laid;
}

// On the text thread: the layout of `laid` in `font`, shaped if not kept.
wrapped_text::KeptLayout& kept_layout(Kept& kept, const QString& laid, const QFont& font)
{
    const QString key = key_of(laid, font);
    wrapped_text::KeptLayout* found = kept.layouts.object(key);
    if (!found) {
        found = new wrapped_text::KeptLayout;
        kept.layouts.insert(key, found);
    }
    found->shape_here(laid, font);
    return *found;
}

// Whether `c` is drawn as a colour picture, as emoji are.
bool colour_picture(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF);
}

// How many colour pictures `text` shows, up to `enough`: pictures joined into
// one (a family of four) count once.
int colour_pictures(const QString& text, int enough)
{
    int count = 0;
    char32_t before = 0;
    for (qsizetype i = 0; i < text.size() && count < enough; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (colour_picture(c) && before != 0x200D) ++count;
        before = c;
    }
    return count;
}

void send_lines()
{
    State& s = the_state();
    auto asked = std::move(s.asked);
    s.asked.clear();
    Arrivals* arrivals = s.arrivals;
    Kept* kept = s.kept;
    QMetaObject::invokeMethod(s.on_thread, [asked = std::move(asked), arrivals, kept] {
        std::vector<std::pair<QByteArray, QImage>> drawn;
        for (const auto& [shape, lines] : asked) {
            const wrapped_text::KeptLayout& layout = kept_layout(*kept, shape->laid, lines.first);
            for (const LineJob& job : lines.second) drawn.emplace_back(job.key, layout.picture(job.line));
        }
        QMetaObject::invokeMethod(arrivals, [arrivals, drawn = std::move(drawn)] {
            if (!state) return;
            for (const auto& [key, picture] : drawn) {
                state->drawing.remove(key);
                state->pictures.insert(key, new QImage(picture), int(std::max<qsizetype>(1, picture.sizeInBytes() / 1024)));
            }
            emit arrivals->drawn();
        });
    });
}

}  // namespace

bool shaped_away(const QString& text)
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && qobject_cast<const QGuiApplication*>(app) && QThread::currentThread() == app->thread()
           && colour_pictures(text, PICTURES_SHAPED_HERE + 1) > PICTURES_SHAPED_HERE;
}

std::shared_ptr<const Shape> shape(const QString& text, const QFont& font)
{
    State& s = the_state();
    const QString laid = laid_out(text);
    const QString key = key_of(laid, font);
    if (const ShapeHeld* held = s.shapes.object(key)) return held->shape;
    if (s.shaping.contains(key)) return nullptr;
    s.shaping.insert(key);
    Arrivals* arrivals = s.arrivals;
    Kept* kept = s.kept;
    QMetaObject::invokeMethod(s.on_thread, [laid, font = own_copy(font), key, arrivals, kept] {
        std::shared_ptr<const Shape> shape = kept_layout(*kept, laid, font).shape_here(laid, font);
        QMetaObject::invokeMethod(arrivals, [arrivals, key, shape] {
            if (!state) return;
            state->shaping.remove(key);
            state->shapes.insert(key, new ShapeHeld{shape});
            emit arrivals->shaped();
        });
    });
    return nullptr;
}

QImage line(const std::shared_ptr<const Shape>& shape, const QFont& font, const wrapped_text::KeptLayout::LinePicture& asked)
{
    State& s = the_state();
    QByteArray key;
    key += QByteArray::number(shape->serial) + ' ' + QByteArray::number(asked.start) + ' '
           + QByteArray::number(asked.length) + ' ' + QByteArray::number(asked.paragraph) + ' '
           + QByteArray::number(asked.left, 'g', 17) + ' ' + QByteArray::number(asked.width, 'g', 17) + ' '
           + QByteArray::number(asked.offset.x(), 'g', 17) + ' ' + QByteArray::number(asked.offset.y(), 'g', 17) + ' '
           + QByteArray::number(asked.colour) + ' ' + QByteArray::number(asked.ratio, 'g', 17);
    if (const QImage* found = s.pictures.object(key)) return *found;
    if (s.drawing.contains(key)) return {};
    s.drawing.insert(key);
    if (s.asked.empty())
        QMetaObject::invokeMethod(s.arrivals, [] { send_lines(); }, Qt::QueuedConnection);
    auto of_text = std::find_if(s.asked.begin(), s.asked.end(), [&](const auto& each) { return each.first == shape; });
    if (of_text == s.asked.end()) {
        s.asked.push_back({shape, {own_copy(font), {}}});
        of_text = std::prev(s.asked.end());
    }
    of_text->second.second.push_back({key, asked});
    return {};
}

Arrivals* arrivals()
{
    return the_state().arrivals;
}

}  // namespace ilvor::text_thread

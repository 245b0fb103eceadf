#include "ui/controls/text_thread.h"

#include "core/base/workers.h"

#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QGuiApplication>
#include <QSet>
#include <QStringView>
#include <QTextBoundaryFinder>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

namespace ilvor::text_thread {

namespace {

using Shape = shaped_text::Shape;

// What the text thread keeps: the texts it shaped, to draw their lines from.
struct Kept {
    QCache<QString, shaped_text::ShapedText> texts{64};
};

struct ShapeHeld {
    std::shared_ptr<const Shape> shape;
};

using Picture = shaped_text::Picture;

struct LineJob {
    QByteArray key;
    shaped_text::LinePicture line;
};

// The lines of one text asked for, with the font they are drawn in.
struct LinesOfText {
    std::shared_ptr<const Shape> shape;
    QFont font;
    std::vector<LineJob> lines;
};

// What the window's thread keeps; touched on that thread only.
struct State {
    QObject* on_thread = nullptr;  // lives on the text thread
    Kept* kept = nullptr;          // used on the text thread only
    Arrivals* arrivals = nullptr;
    QCache<QString, ShapeHeld> shapes{256};
    QHash<QString, QString> shaping;  // by key: the text laid out
    // Pictures by the kilobyte: a few hundred lines of a long answer.
    QCache<QByteArray, Picture> pictures{64 * 1024};
    QHash<QByteArray, QString> drawing;  // by key: the text laid out
    // The lines asked for since the text thread was last sent some, by text.
    std::vector<LinesOfText> asked;
};

State* state = nullptr;

QMutex before_shaping_lock;
std::function<void()> before_shaping;

// The text thread has ended with the program's other workers: what was kept
// for it goes too, and what it still owed never comes (its arrivals go with
// the object they were sent to). A text asked for later starts it afresh.
void forget()
{
    delete state->arrivals;
    delete state;
    state = nullptr;
}

State& the_state()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!state) {
        state = new State;
        state->arrivals = new Arrivals;
    }
    return *state;
}

// The state, the text thread started if it is not running: only for work to
// hand it, which is never asked for once the application is going.
State& with_thread()
{
    State& s = the_state();
    Q_ASSERT(!workers::application_going());
    if (!s.on_thread) {
        s.kept = new Kept;
        // What the text thread keeps goes with its fonts, on that thread.
        s.on_thread = workers::start_lasting(QStringLiteral("Text"), [kept = s.kept] { delete kept; }, forget);
    }
    return s;
}

// A copy of `font` that shares nothing with it, to be used on another thread:
// the first change of its style strategy gives the copy its own description
// (without the font engines this thread found for it), the second, made on
// the copy alone, lets go of what that description still shares (its small
// capitals' font) and puts the strategy back.
QFont own_copy(const QFont& font)
{
    QFont copy = font;
    const QFont::StyleStrategy strategy = font.styleStrategy();
    copy.setStyleStrategy(QFont::StyleStrategy(strategy ^ QFont::PreferQuality));
    copy.setStyleStrategy(strategy);
    return copy;
}

QString key_of(const QString& laid, const QFont& font)
{
    return font.key() + QChar(0) + font.families().join(u',') + QChar(0)
           + QString::number(int(font.hintingPreference())) + QString::number(int(font.styleStrategy()))
           + QString::number(int(font.kerning())) + QChar(0) + laid;
}

// On the text thread: `laid` shaped in `font`, shaped now if it is not kept.
const shaped_text::ShapedText& shaped_text_of(Kept& kept, const QString& laid, const QFont& font)
{
    const QString key = key_of(laid, font);
    shaped_text::ShapedText* found = kept.texts.object(key);
    if (!found) {
        found = new shaped_text::ShapedText(laid, font);
        kept.texts.insert(key, found);
    }
    return *found;
}

// Whether a letter (as the reader sees it) holding `c` is drawn as a colour
// picture, as emoji are: a pictograph, a sign followed by the emoji variation
// selector or a keycap.
bool makes_colour_picture(char32_t c)
{
    return c >= 0x1F000 || c == 0xFE0F || c == 0x20E3 || (c >= 0x2300 && c <= 0x23FF) || (c >= 0x2600 && c <= 0x27BF)
           || (c >= 0x2B00 && c <= 0x2BFF);
}

// How many letters of `text` (as the reader sees them) are colour pictures,
// up to `enough`: a family of four joined into one counts once, as does a flag.
int colour_pictures(const QString& text, int enough)
{
    // Most texts hold no such sign at all: said without finding their letters.
    const auto may_be_one = [](QChar c) {
        return c.isSurrogate() || (c.unicode() >= 0x2300 && c.unicode() <= 0x2BFF) || c.unicode() == 0xFE0F
               || c.unicode() == 0x20E3;
    };
    if (std::none_of(text.begin(), text.end(), may_be_one)) return 0;
    int count = 0;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to = letters.toNextBoundary(); to >= 0 && count < enough; from = to, to = letters.toNextBoundary()) {
        for (const char32_t c : QStringView(text).mid(from, to - from).toUcs4()) {
            if (!makes_colour_picture(c)) continue;
            ++count;
            break;
        }
    }
    return count;
}

void send_lines()
{
    if (workers::application_going()) {
        state->asked.clear();
        state->drawing.clear();
        return;
    }
    State& s = with_thread();
    auto asked = std::move(s.asked);
    s.asked.clear();
    Arrivals* arrivals = s.arrivals;
    Kept* kept = s.kept;
    QMetaObject::invokeMethod(s.on_thread, [asked = std::move(asked), arrivals, kept] {
        std::vector<std::pair<QByteArray, Picture>> drawn;
        for (const LinesOfText& of_text : asked) {
            const shaped_text::ShapedText& shaped = shaped_text_of(*kept, of_text.shape->laid, of_text.font);
            for (const LineJob& job : of_text.lines) drawn.emplace_back(job.key, shaped.picture(job.line));
        }
        // Run while `arrivals` lives, which is while the state does.
        QMetaObject::invokeMethod(arrivals, [arrivals, drawn = std::move(drawn)] {
            for (const auto& [key, picture] : drawn) {
                state->drawing.remove(key);
                // Never refused for its size, which would have it asked for again at each paint.
                const qsizetype cost = std::clamp<qsizetype>(picture.image.sizeInBytes() / 1024, 1, state->pictures.maxCost());
                state->pictures.insert(key, new Picture(picture), cost);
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
           && !workers::application_going() && colour_pictures(text, PICTURES_SHAPED_HERE + 1) > PICTURES_SHAPED_HERE;
}

std::shared_ptr<const Shape> shape(const QString& text, const QFont& font)
{
    State& s = with_thread();
    const QString laid = shaped_text::laid_out(text);
    const QString key = key_of(laid, font);
    if (const ShapeHeld* held = s.shapes.object(key)) return held->shape;
    if (s.shaping.contains(key)) return nullptr;
    s.shaping.insert(key, laid);
    Arrivals* arrivals = s.arrivals;
    Kept* kept = s.kept;
    QMetaObject::invokeMethod(s.on_thread, [laid, font = own_copy(font), key, arrivals, kept] {
        std::function<void()> before;
        {
            const QMutexLocker held(&before_shaping_lock);
            before = before_shaping;
        }
        if (before) before();
        std::shared_ptr<const Shape> shape = shaped_text_of(*kept, laid, font).shape();
        QMetaObject::invokeMethod(arrivals, [arrivals, key, shape] {
            state->shaping.remove(key);
            state->shapes.insert(key, new ShapeHeld{shape});
            emit arrivals->shaped();
        });
    });
    return nullptr;
}

Picture line(const std::shared_ptr<const Shape>& shape, const QFont& font, const shaped_text::LinePicture& asked)
{
    // A text shaped there before the application began to go keeps its
    // lines blank: nothing is shown any more.
    if (workers::application_going()) return {};
    State& s = with_thread();
    QByteArray key;
    key += QByteArray::number(shape->serial) + ' ' + QByteArray::number(asked.start) + ' '
           + QByteArray::number(asked.length) + ' ' + QByteArray::number(asked.paragraph) + ' '
           + QByteArray::number(asked.width, 'g', 17) + ' ' + QByteArray::number(asked.ascent, 'g', 17) + ' '
           + QByteArray::number(asked.height, 'g', 17) + ' '
           + QByteArray::number(asked.offset.x(), 'g', 17) + ' ' + QByteArray::number(asked.offset.y(), 'g', 17) + ' '
           + QByteArray::number(asked.colour) + ' ' + QByteArray::number(asked.ratio, 'g', 17);
    if (const Picture* found = s.pictures.object(key)) return *found;
    if (s.drawing.contains(key)) return {};
    s.drawing.insert(key, shape->laid);
    if (s.asked.empty())
        QMetaObject::invokeMethod(s.arrivals, [] { send_lines(); }, Qt::QueuedConnection);
    auto of_text = std::find_if(s.asked.begin(), s.asked.end(), [&](const LinesOfText& each) { return each.shape == shape; });
    if (of_text == s.asked.end()) {
        s.asked.push_back({shape, own_copy(font), {}});
        of_text = std::prev(s.asked.end());
    }
    of_text->lines.push_back({key, asked});
    return {};
}

Arrivals* arrivals()
{
    return the_state().arrivals;
}

bool pending()
{
    return state && (!state->shaping.isEmpty() || !state->drawing.isEmpty());
}

bool owes(const QStringList& texts)
{
    if (!state) return false;
    QSet<QString> laid;
    for (const QString& text : texts) laid.insert(shaped_text::laid_out(text));
    const auto asked = [&laid](const QString& each) { return laid.contains(each); };
    return std::any_of(state->shaping.cbegin(), state->shaping.cend(), asked)
           || std::any_of(state->drawing.cbegin(), state->drawing.cend(), asked);
}

std::function<void()> set_before_shaping(std::function<void()> before)
{
    const QMutexLocker held(&before_shaping_lock);
    std::swap(before_shaping, before);
    return before;
}

}  // namespace ilvor::text_thread

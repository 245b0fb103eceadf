// A kept layout breaks a text into the lines the toolkit's own layout gives
// it, whatever directions and colour pictures it mixes, whether it was shaped
// on the window's thread or on the text thread: the same words on each line,
// as many lines, as high, and the same pictures drawn. Breaking a long run of
// letters without a space into lines takes work that grows with its length.
#include "ui/controls/kept_layout.h"
#include "ui/controls/shaped_text.h"
#include "ui/controls/text_thread.h"

#include "support/ui/when_shown.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using ilvor::kept_layout::KeptLayout;

namespace {

QFont text_font()
{
    QFont font;
    font.setPixelSize(20);
    return font;
}

// Lines as a reader sees them: their words, and how high they stand together.
struct Lines {
    QStringList words;
    int height = 0;
    QImage pixels;
};

QString without_hanging_spaces(QString line)
{
    while (!line.isEmpty() && line.back().isSpace() && line.back().decompositionTag() != QChar::NoBreak) line.chop(1);
    return line;
}

QImage blank(int width, int height)
{
    QImage image(width + 40, height + 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The toolkit's own layout of `text` in lines of `width`, drawn from the left.
Lines toolkits(const QString& text, const QFont& font, qreal width)
{
    const QString laid = ilvor::shaped_text::laid_out(text);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);  // right-to-left lines too
    layout.setTextOption(option);
    Lines out;
    qreal top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, top));
        top += line.height();
        out.words << without_hanging_spaces(laid.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    out.height = int(std::ceil(top));
    out.pixels = blank(int(width), out.height);
    QPainter painter(&out.pixels);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(20, 20));
    return out;
}

// The kept layout's lines of `text` in lines of `width`, drawn from the left.
Lines programs(KeptLayout& kept, const QString& text, const QFont& font, qreal width)
{
    Lines out;
    out.height = kept.height_for(text, font, width);
    out.words = kept.broken(text, font, width).split(u'\n');
    out.pixels = blank(int(width), out.height);
    QPainter painter(&out.pixels);
    painter.setPen(Qt::black);
    kept.draw(painter, QRectF(20, 20, width, out.height), text, font, Qt::AlignLeft | Qt::AlignTop);
    return out;
}

// How many blocks of 4 by 4 pixels of `a` and `b` differ in colour by more
// than drawing a glyph a fraction of a pixel aside changes: a word, a gap or
// a picture of its own differs in many.
int differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return a.width() * a.height();
    const QSize blocks = a.size() / 4;
    const QImage small_a = a.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage small_b = b.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int count = 0;
    for (int y = 0; y < blocks.height(); ++y)
        for (int x = 0; x < blocks.width(); ++x) {
            const QRgb p = small_a.pixel(x, y);
            const QRgb q = small_b.pixel(x, y);
            count += std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48
                     || std::abs(qBlue(p) - qBlue(q)) > 48;
        }
    return count;
}

const QString ARABIC_WORDS = QStringLiteral("ذهب الأطفال إلى النهر 123 وعدّوا hello world القوارب ٤٥٦ التي مرّت 2024 أمامهم ");
const QString HEBREW_WORDS = QStringLiteral("הילדים הלכו 42 לאורך הנהר and counted הסירות 7.5 ");
const QString FLAGS = QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EF\U0001F1F5");
const QString KEYCAP = QStringLiteral("1\uFE0F\u20E3");
const QString FAMILY = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");

// Right-to-left words with `pictures` of flags, keycaps and joined emoji among them.
QString with_pictures(const QString& words, int pictures)
{
    QString text;
    int placed = 0;
    for (int i = 0; placed < pictures || i < 3; ++i) {
        text += words;
        for (int p = 0; p < 4 && placed < pictures; ++p) {
            const QString picture = p == 0 ? FLAGS : p == 1 ? KEYCAP : p == 2 ? FAMILY : FLAGS.left(4);
            text += picture + (p % 2 ? QStringLiteral(" ") : QString());
            placed += picture == FLAGS ? 3 : 1;
        }
    }
    return text;
}

TEST(WrappedLines, AreTheToolkitsLinesWhateverDirectionsAndPicturesTheyMix)
{
    struct Case {
        const char* what;
        QString text;
        bool away;  // shaped on the text thread
    };
    const std::vector<Case> cases = {
        {"right-to-left words with numbers and Latin words",
         ARABIC_WORDS.repeated(4).trimmed() + u'\n' + HEBREW_WORDS.repeated(3).trimmed(), false},
        {"Latin words with right-to-left words and numbers",
         QStringLiteral("The word سلام 123 means peace and שלום 45 too; ").repeated(5).trimmed(), false},
        {"right-to-left words with a dozen flags", with_pictures(ARABIC_WORDS, 12).trimmed(), false},
        {"right-to-left words with 70 flags, keycaps and joined emoji", with_pictures(ARABIC_WORDS, 70).trimmed(), true},
        {"Hebrew words with 80 flags, keycaps and joined emoji", with_pictures(HEBREW_WORDS, 80).trimmed(), true},
    };
    const QFont font = text_font();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ilvor::text_thread::shaped_away(c.text), c.away);
        KeptLayout kept;
        const qint64 shaped_here = KeptLayout::shaped();
        if (c.away) {
            ASSERT_TRUE(QTest::qWaitFor([&] {
                kept.height_for(c.text, font, 300);
                return !kept.waiting();
            }, 10000)) << "the text's numbers never came from the text thread";
        }
        for (const qreal width : {150.0, 233.0, 320.0, 411.5}) {
            SCOPED_TRACE(width);
            const Lines expected = toolkits(c.text, font, width);
            ASSERT_GT(expected.words.size(), 3);
            Lines seen = programs(kept, c.text, font, width);
            if (c.away) {
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    seen = programs(kept, c.text, font, width);
                    return !kept.waiting();
                }, 10000)) << "the lines' pictures never came from the text thread";
            }
            EXPECT_EQ(seen.words, expected.words);
            EXPECT_EQ(seen.height, expected.height);
            EXPECT_LT(differing(seen.pixels, expected.pixels), 10) << "drawn otherwise than the toolkit draws it";
        }
        EXPECT_EQ(KeptLayout::shaped() - shaped_here, c.away ? 0 : 1);
    }
}

// A run of letters without a space, as long as a written answer's bound and
// longer, broken at several widths: the places looked up grow with the
// run's length (a few for each line and letter), not with its square.
TEST(WrappedLines, ALongRunOfLettersIsBrokenInWorkThatGrowsWithItsLength)
{
    const QFont font = text_font();
    const auto work = [&](int letters) {
        KeptLayout kept;
        const QString run(letters, u'W');
        kept.height_for(run, font, 1000);  // shaped
        const qint64 before = KeptLayout::places_looked_up();
        for (const qreal width : {500.0, 233.0, 120.0}) kept.height_for(run, font, width);
        return KeptLayout::places_looked_up() - before;
    };
    const qint64 short_run = work(4000);
    const qint64 long_run = work(16000);
    EXPECT_LT(short_run, 4000 * 3 * 20);
    EXPECT_LT(long_run, 6 * short_run) << "four times the letters";
    // Still cut into even pieces: the last line as full as the others.
    KeptLayout kept;
    const QString run(4000, u'W');
    const QStringList lines = kept.broken(run, font, 233).split(u'\n');
    ASSERT_GT(lines.size(), 10);
    EXPECT_LE(lines.front().size() - lines.back().size(), 1);
    EXPECT_EQ(lines.join(QString()), run);
}

// The letters of a run as a reader sees them, keycap pictures each one.
QString keycaps(int count)
{
    QString run;
    for (int i = 0; i < count; ++i) run += QString::number(i % 10) + QStringLiteral("\uFE0F\u20E3");
    return run;
}

// Runs of letters without a space whose first letters are wider than the
// rest: no even piece of such a run fits a line at first, so each of its wide
// lines is filled and the rest counted again (and, where wide and narrow
// letters take turns, after every few lines). The places looked up still grow
// with the run's length, and its narrow end is still cut into even pieces.
TEST(WrappedLines, ARunOfWideLettersBeforeNarrowOnesIsBrokenInWorkThatGrowsWithItsLength)
{
    struct Case {
        const char* what;
        QString (*run)(int letters);
        bool narrow_end;
    };
    const std::vector<Case> cases = {
        {"keycap pictures, then Latin letters", [](int n) { return keycaps(n / 2) + QString(n / 2, u'i'); }, true},
        {"wide Latin letters, then narrow ones", [](int n) { return QString(n / 2, u'W') + QString(n / 2, u'i'); }, true},
        {"wide and narrow letters in turn, eight of each",
         [](int n) { return (QString(8, u'W') + QString(8, u'i')).repeated(n / 16); }, false},
    };
    const QFont font = text_font();
    const auto shaped = [&](KeptLayout& kept, const QString& run) {
        return QTest::qWaitFor([&] {
            kept.height_for(run, font, 1000);
            return !kept.waiting();
        }, ilvor::testing::WhenShown::BOUND_MS);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto work = [&](const QString& run) -> qint64 {
            KeptLayout kept;
            if (!shaped(kept, run)) {
                ADD_FAILURE() << "the run's numbers never came from the text thread";
                return 0;
            }
            const qint64 before = KeptLayout::places_looked_up();
            for (const qreal width : {233.0, 120.0}) kept.height_for(run, font, width);
            return KeptLayout::places_looked_up() - before;
        };
        const qint64 half = work(c.run(4000));
        const qint64 whole = work(c.run(8000));
        ASSERT_GT(half, 0);
        EXPECT_LT(whole, 3 * half) << "twice the letters";

        const QString run = c.run(4000);
        KeptLayout kept;
        ASSERT_TRUE(shaped(kept, run)) << "the run's numbers never came from the text thread";
        const QStringList lines = kept.broken(run, font, 233).split(u'\n');
        ASSERT_GT(lines.size(), 10);
        EXPECT_EQ(lines.join(QString()), run);
        if (c.narrow_end) {
            EXPECT_LE(lines[lines.size() - 2].size() - lines.back().size(), 1) << "an uneven last piece";
        }
    }
}

}  // namespace

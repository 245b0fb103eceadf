// A text of many colour emoji asked for on the window's thread is shaped on
// the text thread, never on the window's: once its numbers and its lines'
// pictures have come, its heights at every width and its pixels, whole or cut
// short, are those of the same text shaped and drawn on a thread of its own,
// as any text is away from the window's thread. A text of a few emoji, or of
// letters, is shaped where it is asked for.
#include "core/base/workers.h"
#include "support/ui/when_shown.h"
#include "ui/controls/kept_layout.h"
#include "ui/controls/text_thread.h"
#include "ui/controls/wrapped_text.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

using ilvor::kept_layout::KeptLayout;

namespace {

const QString FAMILY = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
const QString APPLE = QStringLiteral("\U0001F34E");

// `count` of `picture` with a word after every tenth, and a line break; a
// text of its own each time, not one shaped before.
QString pictures(int count, const QString& picture = FAMILY)
{
    static int made = 0;
    QString text = QStringLiteral("%1 ").arg(++made);
    for (int i = 1; i <= count; ++i) {
        text += picture;
        if (i % 10 == 0) text += QStringLiteral(" apples%1 ").arg(i);
        if (i == count / 2) text += u'\n';
    }
    return text;
}

QFont answer_font()
{
    QFont font;
    font.setPixelSize(20);
    return font;
}

const std::vector<qreal> WIDTHS = {300, 121.5, 57, 1000};
const QRectF WHOLE(0.5, 0.25, 300, 900);
const QRectF CUT(3, 2, 250, 100);

// What a kept layout gives for the text: its heights at each width, and its
// pixels drawn whole (centred) and cut short. `complete` is false when any of
// them waited for the text thread.
struct Given {
    std::vector<int> heights;
    QImage whole;
    QImage cut;
    bool complete = true;
};

Given given_by(KeptLayout& kept, const QString& text, const QFont& font, qreal ratio = 1)
{
    Given out;
    const auto note = [&] { out.complete = out.complete && !kept.waiting(); };
    for (const qreal width : WIDTHS) {
        out.heights.push_back(kept.height_for(text, font, width));
        note();
    }
    for (auto [image, draw] : {std::pair{&out.whole, 0}, std::pair{&out.cut, 1}}) {
        *image = QImage(QSize(320, 920) * ratio, QImage::Format_ARGB32_Premultiplied);
        image->setDevicePixelRatio(ratio);
        image->fill(Qt::white);
        QPainter painter(image);
        painter.setPen(QColor(20, 40, 160));
        if (draw == 0)
            kept.draw(painter, WHOLE, text, font, Qt::AlignHCenter);
        else
            kept.draw_cut(painter, CUT, text, font, Qt::AlignLeft, true);
        note();
    }
    return out;
}

// The same, shaped and drawn on a thread of its own.
Given given_away(const QString& text, const QFont& font, qreal ratio)
{
    Given out;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        KeptLayout kept;
        out = given_by(kept, text, font, ratio);
    }));
    thread->start();
    thread->wait();
    return out;
}

// How many pixels of `a` and `b` differ by more than blending rounds off.
int differing(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            count += std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3
                     || std::abs(qBlue(p) - qBlue(q)) > 3;
        }
    return count;
}

}  // namespace

TEST(TextThread, ATextOfManyEmojiIsShapedAwayFromTheWindowAndShowsAsIfShapedThere)
{
    struct Case {
        const char* what;
        QString text;
        qreal ratio;  // the device's pixels to a point
    };
    const QString apples = APPLE.repeated(4);
    const std::vector<Case> cases = {
        {"families, words and a line break", pictures(300), 1},
        {"spaces carrying marks", (QStringLiteral("a \u0301b ") + apples + QStringLiteral(" \u0301\u0301 c ")).repeated(20) + pictures(1), 2},
        {"right-to-left words", (QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ") + apples + u' ').repeated(30) + pictures(1), 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QFont font = answer_font();
        const Given expected = given_away(c.text, font, c.ratio);
        ASSERT_TRUE(expected.complete);
        ASSERT_GT(expected.heights.front(), 10 * QFontMetrics(font).height());

        const qint64 shaped = KeptLayout::shaped();
        KeptLayout kept;
        // Until its numbers come, the text takes one empty line and draws nothing.
        Given first = given_by(kept, c.text, font, c.ratio);
        EXPECT_FALSE(first.complete);
        EXPECT_EQ(first.heights, std::vector<int>(WIDTHS.size(), int(std::ceil(QFontMetricsF(font).height()))));
        Given now;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            now = given_by(kept, c.text, font, c.ratio);
            return now.complete;
        }, ilvor::testing::WhenShown::BOUND_MS)) << "the text's numbers and lines never came from the text thread";
        EXPECT_EQ(KeptLayout::shaped(), shaped) << "shaped on the window's thread";
        EXPECT_EQ(now.heights, expected.heights);
        EXPECT_EQ(differing(now.whole, expected.whole), 0);
        EXPECT_EQ(differing(now.cut, expected.cut), 0);
        // Drawn at all: the emoji's colours and the "..." of the cut line.
        QImage blank(now.whole.size(), now.whole.format());
        blank.fill(Qt::white);
        EXPECT_GT(differing(now.whole, blank), 10000);
        EXPECT_GT(differing(now.cut, blank), 1000);
    }
}

// Where a text is shaped: by how many colour pictures it shows, pictures
// joined into one counting once.
TEST(TextThread, ATextIsShapedAwayOnlyPastSoManyColourPictures)
{
    const int most = ilvor::text_thread::PICTURES_SHAPED_HERE;
    struct Case {
        const char* what;
        QString text;
        bool away;
    };
    const std::vector<Case> cases = {
        {"the most apples", pictures(most, APPLE), false},
        {"one apple more", pictures(most + 1, APPLE), true},
        {"the most families of four", pictures(most, FAMILY), false},
        {"one family more", pictures(most + 1, FAMILY), true},
        {"a long text of letters", QString(4000, u'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeptLayout kept;
        const qint64 shaped = KeptLayout::shaped();
        kept.height_for(c.text, answer_font(), 200);
        EXPECT_EQ(kept.waiting(), c.away);
        EXPECT_EQ(KeptLayout::shaped() - shaped, c.away ? 0 : 1);
        // Its numbers come, and nothing is left on its way to a later test.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            kept.height_for(c.text, answer_font(), 200);
            return !kept.waiting();
        }, ilvor::testing::WhenShown::BOUND_MS)) << "the text's numbers never came from the text thread";
    }
}

// A label or a button of such a text in a window takes its lines' height once
// its text has come, and shows them, in a new colour too.
TEST(TextThread, ALabelOrButtonOfManyEmojiGrowsInItsWindowWhenItsTextHasCome)
{
    const QString text = pictures(120);
    const auto make = std::vector<std::pair<const char*, std::function<QWidget*()>>>{
        {"label", [&] { return new ilvor::wrapped_text::WrappedLabel(text); }},
        {"button", [&] { return new ilvor::wrapped_text::WrappedButton(text); }},
    };
    for (const auto& [what, made] : make) {
        SCOPED_TRACE(what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QWidget* shown = made();
        shown->setFont(answer_font());
        layout->addWidget(shown);
        layout->addStretch(1);
        window.resize(300, 900);
        window.show();
        QApplication::processEvents();
        const int line = QFontMetrics(answer_font()).height();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown->height() > 5 * line; }, ilvor::testing::WhenShown::BOUND_MS))
            << "the text's lines never came: " << shown->height() << " high";
        // What the window shows (not the widget painted afresh): painted
        // again as the lines' pictures come.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QImage on_screen = window.screen()
                                         ->grabWindow(window.winId(), shown->x(), shown->y(), shown->width(), shown->height())
                                         .toImage()
                                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage ground = on_screen.copy(QRect(0, 0, 1, 1)).scaled(on_screen.size());
            return differing(on_screen, ground) > 5000;
        }, ilvor::testing::WhenShown::BOUND_MS)) << "the lines' pictures never showed in the window";
        // In another colour: its lines are drawn anew on the text thread, and
        // shown as they come even when its size is asked for meanwhile.
        shown->setStyleSheet(QStringLiteral("* { color: #ff0000; }"));
        shown->repaint();
        shown->heightForWidth(300);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QImage on_screen = window.screen()->grabWindow(window.winId()).toImage();
            int red = 0;
            for (int y = 0; y < on_screen.height(); ++y)
                for (int x = 0; x < on_screen.width(); ++x) {
                    const QRgb pixel = on_screen.pixel(x, y);
                    red += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
                }
            return red > 300;
        }, ilvor::testing::WhenShown::BOUND_MS)) << "the words in red";
    }
}

// The text thread is one of the program's workers: ending them ends it with
// the shaping it was given done, and what it still owed the window's thread
// never arrives there (the object it was sent to has gone with it), so nothing
// it made reaches a page the program is taking down. A text asked for
// afterwards starts it afresh.
TEST(TextThread, EndsWithTheProgramsWorkersAndStartsAfresh)
{
    const QFont font = answer_font();
    const QString text = pictures(100);
    KeptLayout kept;
    kept.height_for(text, font, 300);
    ASSERT_TRUE(kept.awaits_shape());
    ASSERT_TRUE(ilvor::text_thread::pending());
    int arrived = 0;
    QObject::connect(ilvor::text_thread::arrivals(), &ilvor::text_thread::Arrivals::shaped, [&] { ++arrived; });

    ilvor::workers::end_all();
    EXPECT_FALSE(ilvor::text_thread::pending());
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(arrived, 0);

    const qint64 shaped = KeptLayout::shaped();
    kept.height_for(text, font, 300);
    EXPECT_TRUE(kept.awaits_shape());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        kept.height_for(text, font, 300);
        return !kept.awaits_shape();
    }, ilvor::testing::WhenShown::BOUND_MS)) << "the text never came from a text thread started afresh";
    EXPECT_GT(kept.height_for(text, font, 300), 10 * QFontMetrics(font).height());
    EXPECT_EQ(KeptLayout::shaped(), shaped) << "shaped on the window's thread";
}

// As the application goes, its workers are ended first, and widgets may still
// lay texts out and paint while it takes them down: the text thread is not
// started again then, with nothing left to end it and its fonts going. A text
// asked for is shaped where it is asked for, at once, and a line of a text
// shaped there before is left blank rather than sent for. Checked as this
// program's own application goes, after this test, by a routine that runs
// after the workers were ended; the program fails at its exit if it did not.
namespace going {

struct Verdict {
    bool asked = false;
    QString fault;
};
Verdict verdict;
KeptLayout* shaped_before = nullptr;
QString text_before;

void ask_as_the_application_goes()
{
    verdict.asked = true;
    const QFont font = answer_font();
    const QString text = pictures(100);
    KeptLayout kept;
    const qint64 shaped = KeptLayout::shaped();
    const int height = kept.height_for(text, font, 300);
    if (kept.awaits_shape() || KeptLayout::shaped() != shaped + 1 || height <= 10 * QFontMetrics(font).height())
        verdict.fault += QStringLiteral("a text asked for was not shaped where it was asked for; ");
    QImage image(320, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    shaped_before->draw(painter, QRectF(0, 0, 300, 400), text_before, font, Qt::AlignLeft);
    painter.end();
    delete shaped_before;
    if (ilvor::text_thread::pending()) verdict.fault += QStringLiteral("a line was sent to a text thread started again; ");
}

void judge_at_exit()
{
    if (!verdict.asked) {
        std::fprintf(stderr, "FAILED: no text was asked for after the application's workers were ended\n");
        std::_Exit(1);
    }
    if (!verdict.fault.isEmpty()) {
        std::fprintf(stderr, "FAILED as the application went: %s\n", qPrintable(verdict.fault));
        std::_Exit(1);
    }
}

}  // namespace going

TEST(TextThread, IsNotStartedAgainAsTheApplicationGoes)
{
    // A text shaped on the text thread, kept to be drawn as the application goes.
    going::text_before = pictures(100);
    going::shaped_before = new KeptLayout;
    going::shaped_before->height_for(going::text_before, answer_font(), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        going::shaped_before->height_for(going::text_before, answer_font(), 300);
        return !going::shaped_before->awaits_shape();
    }, ilvor::testing::WhenShown::BOUND_MS)) << "the text never came from the text thread";
    // The application runs its routines as it goes, the newest first, and
    // those added meanwhile after them: this one asks after the workers' end.
    qAddPostRoutine([] { qAddPostRoutine(going::ask_as_the_application_goes); });
    std::atexit(going::judge_at_exit);
}

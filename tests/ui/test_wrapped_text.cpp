// A wrapping label or button keeps its text's layout between its passes; what
// it shows and the height it asks for are those of a widget made afresh with
// the same text, font and width, whatever it showed before: another text,
// another font (set, or brought by a style sheet), another width, another
// alignment. A long word breaks inside its column.
#include "ui/controls/kept_layout.h"
#include "ui/controls/wrapped_text.h"

#include "ui/question_widgets/factory.h"
#include "ui/question_widgets/question_widget.h"

#include <QApplication>
#include <QImage>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using ilvor::kept_layout::KeptLayout;
using ilvor::wrapped_text::WrappedButton;
using ilvor::wrapped_text::WrappedLabel;

namespace {

const QString LATIN = QStringLiteral(
    "The children walked along the river bank counting the boats that passed by and wrote down the colour of "
    "every sail they could see before sunset.");
const QString HINDI = QStringLiteral(
    "विद्यालय की प्रधानाध्यापिका ने बच्चों को नदी के किनारे चलती नावों को गिनने और सूर्यास्त से पहले हर पाल का "
    "रंग लिखने को कहा, और सबने अपनी कॉपी में लिखा।");
const QString ARABIC = QStringLiteral("ذهب الأطفال إلى النهر وعدّوا القوارب التي مرّت أمامهم");

QFont big_font()
{
    QFont font;
    font.setPixelSize(30);
    return font;
}

// What a user sees of a widget at `width`: the height it asks for there, its
// size hints, and its pixels when given that height.
struct Seen {
    int height = 0;
    QSize hint;
    QSize least;
    QImage pixels;

    bool operator==(const Seen&) const = default;
};

Seen seen(QWidget& widget, int width)
{
    widget.ensurePolished();  // as when shown: its style sheet applied
    Seen out;
    out.height = widget.heightForWidth(width);
    out.hint = widget.sizeHint();
    out.least = widget.minimumSizeHint();
    widget.resize(width, out.height);
    out.pixels = widget.grab().toImage();
    return out;
}

template <class W>
void expect_follows_each_change()
{
    struct Change {
        const char* what;
        std::function<void(W&)> apply;
    };
    const std::vector<Change> changes = {
        {"a longer text", [](W& w) { w.setText(LATIN + QStringLiteral(" ") + LATIN); }},
        {"a text in another script", [](W& w) { w.setText(HINDI); }},
        {"a right-to-left text", [](W& w) { w.setText(ARABIC + QStringLiteral(" ") + ARABIC); }},
        {"a text of the same length", [](W& w) { w.setText(QString(LATIN.size(), u'W')); }},
        {"a bigger font", [](W& w) { w.setFont(big_font()); }},
        {"a font from a style sheet", [](W& w) { w.setStyleSheet(QStringLiteral("* { font-size: 28px; }")); }},
    };
    constexpr int WIDTH = 320;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        W kept(LATIN);
        const Seen before = seen(kept, WIDTH);
        seen(kept, WIDTH / 2);  // a second width kept as well
        change.apply(kept);
        W fresh(LATIN);
        change.apply(fresh);
        const Seen expected = seen(fresh, WIDTH);
        ASSERT_NE(expected.height, before.height);  // the change shows
        const Seen after = seen(kept, WIDTH);
        EXPECT_EQ(after.height, expected.height);
        EXPECT_EQ(after.hint, expected.hint);
        EXPECT_EQ(after.least, expected.least);
        EXPECT_TRUE(after.pixels == expected.pixels);
    }
}

TEST(WrappedTextTest, ALabelLaidOutBeforeFollowsANewTextOrFont)
{
    expect_follows_each_change<WrappedLabel>();
}

TEST(WrappedTextTest, AButtonLaidOutBeforeFollowsANewTextOrFont)
{
    expect_follows_each_change<WrappedButton>();
}

// Widths asked in turn, back to ones asked before and past the ones kept: at
// each the label asks for the height and paints what a fresh label does.
TEST(WrappedTextTest, ALabelFollowsEveryWidthItIsGiven)
{
    for (const QString& text : {LATIN, HINDI}) {
        WrappedLabel kept(text);
        for (const int width : {400, 200, 400, 120, 200, 400, 90, 90, 400}) {
            SCOPED_TRACE(width);
            WrappedLabel fresh(text);
            const Seen expected = seen(fresh, width);
            EXPECT_TRUE(seen(kept, width) == expected);
        }
    }
}

// The leftmost and rightmost columns of `image` that differ from its background.
std::pair<int, int> ink_columns(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// A label set to keep to its right edge does so once painted before, with a
// right-to-left text as with any, each line of a long one from the right edge.
TEST(WrappedTextTest, ANewAlignmentTakesEffectAfterAPaint)
{
    constexpr int WIDTH = 600;
    WrappedLabel label(QStringLiteral("Boats"));
    const auto [left, right] = ink_columns(seen(label, WIDTH).pixels);
    EXPECT_LT(left, 10);
    EXPECT_LT(right, WIDTH / 2);
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_GT(ink_columns(seen(label, WIDTH).pixels).first, WIDTH / 2);
    label.setText(QStringLiteral("قوارب"));
    const auto [arabic_left, arabic_right] = ink_columns(seen(label, WIDTH).pixels);
    EXPECT_GT(arabic_left, WIDTH / 2);
    EXPECT_GT(arabic_right, WIDTH - 10);
    label.setText(ARABIC + QStringLiteral(" ") + ARABIC);
    const Seen wrapped = seen(label, 200);
    EXPECT_GE(wrapped.height, 2 * label.fontMetrics().height());
    EXPECT_GT(ink_columns(wrapped.pixels).second, 200 - 10);
}

// A word longer than the column breaks inside it: the label grows taller at
// the column's width instead of asking to be as wide as the word, and a short
// word still asks for one line.
TEST(WrappedTextTest, ALongWordBreaksInsideItsColumn)
{
    const QString word(300, u'W');
    WrappedLabel label(word);
    const int line = label.fontMetrics().height();
    const int word_width = label.fontMetrics().horizontalAdvance(word);
    EXPECT_LT(label.minimumSizeHint().width(), 200);
    EXPECT_LT(label.sizeHint().width(), word_width);
    EXPECT_GE(label.heightForWidth(200), (word_width / 200) * line);
    label.setText(QStringLiteral("Cat"));
    EXPECT_LT(label.heightForWidth(200), 2 * line);
}

// `count` apples as colour emoji, a space between them.
QString apples(int count)
{
    QStringList all;
    for (int i = 0; i < count; ++i) all << QStringLiteral("\U0001F34E");
    return all.join(u' ');
}

// A text is shaped once, whatever it holds and at however many widths it is
// asked for, laid out and painted (shaping a colour emoji decodes its picture).
TEST(WrappedTextTest, ATextIsShapedOnceForEveryWidth)
{
    for (const QString& text : {apples(40), LATIN, HINDI, ARABIC}) {
        WrappedLabel label(text);
        WrappedButton button(text);
        button.setCheckable(true);
        const qint64 before = KeptLayout::shaped();
        for (const int width : {400, 200, 120, 90, 333, 400, 57}) {
            seen(label, width);
            seen(button, width);
            button.toggle();
            button.grab();
        }
        EXPECT_EQ(KeptLayout::shaped() - before, 2);
        label.setText(text + QStringLiteral(" "));
        seen(label, 200);
        EXPECT_EQ(KeptLayout::shaped() - before, 3);  // a new text is shaped anew
    }
}

// The forty answers of "How many apples?" on screen, the window narrowed and
// widened: each answer's words are shaped once, when first shown.
TEST(WrappedTextTest, AnswersOfEmojiAreShapedOnceHoweverTheWindowIsResized)
{
    ilvor::paper::Question question{.id = "q1", .number = 1, .type = "mcq", .marks = 1, .prompt = "How many apples?"};
    for (int i = 1; i <= 40; ++i)
        question.options.push_back({.id = QString::number(i), .text = apples(i)});
    const auto answers = ilvor::question_widgets::widget_for(question);
    answers->resize(900, 600);
    answers->show();
    QApplication::processEvents();
    answers->grab();
    const qint64 shown = KeptLayout::shaped();
    for (const int width : {800, 500, 300, 640, 900}) {
        answers->resize(width, 600);
        QApplication::processEvents();
        answers->grab();
    }
    EXPECT_EQ(KeptLayout::shaped(), shown);
}

// The words of a button are drawn in the colour its style sheet gives them
// for its state, and to the side it gives them.
TEST(WrappedTextTest, AButtonsWordsTakeTheColourAndSideOfItsStyleSheet)
{
    WrappedButton button(QStringLiteral("Boats"));
    button.setCheckable(true);
    button.setStyleSheet(QStringLiteral("QPushButton { color: #0000ff; background: white; border: none; }"
                                        "QPushButton:checked { color: #ff0000; }"
                                        "QPushButton[left=\"true\"] { text-align: left; }"));
    const auto inked = [&](QRgb colour) {
        const QImage image = button.grab().toImage();
        int left = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                const QColor want(colour);
                // The letters' cores, whatever their edges blend into.
                if (std::abs(pixel.red() - want.red()) < 40 && std::abs(pixel.blue() - want.blue()) < 40 && pixel.green() < 60)
                    left = std::min(left, x);
            }
        return left;
    };
    button.resize(400, 60);
    const int centred = inked(qRgb(0, 0, 255));
    EXPECT_GT(centred, 100);
    EXPECT_LT(centred, 200);
    EXPECT_EQ(inked(qRgb(255, 0, 0)), 400);  // nothing red
    button.setChecked(true);
    EXPECT_LT(inked(qRgb(255, 0, 0)), 200);
    button.setProperty("left", true);
    button.style()->unpolish(&button);
    button.style()->polish(&button);
    EXPECT_LT(inked(qRgb(255, 0, 0)), 40);
}

}  // namespace

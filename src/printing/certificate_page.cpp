// The whole certificate page, laid out once in the design space and scaled
// onto any target, so every output shows the same picture.
#include "printing/certificate.h"

#include "core/base/clock.h"
#include "core/base/places.h"
#include "core/base/unicode.h"

#include <QFontMetricsF>
#include <QPainter>

namespace ilvor::certificate {

namespace {

// The signature area: centres of the date's and the signature's lines, and their height.
constexpr double LEFT = 700;
constexpr double RIGHT = W - 700;
constexpr double LINE_Y = 1755;
// How far the rule under the child's name stays from either edge.
constexpr double NAME_RULE_INSET = 760;

// Draws text in font and colour centred on x with its baseline at y, never shrunk.
void centred_on(QPainter& p, const QString& text, const QFont& font, double x, double y, const QColor& colour)
{
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(x - QFontMetricsF(font).horizontalAdvance(text) / 2, y), text);
}

void draw_line(QPainter& p, const QString& text, const QFont& font, double y, const QColor& colour,
               double max_width = 2200, int lines = 1, detail::RunOn run_on = detail::RunOn::Around)
{
    QFont own = font;  // detail::centered shrinks the font it is given
    detail::centered(p, text, own, y, colour, max_width, lines, run_on);
}

// The certificate's year for its stamp: the year of its date text, or this year.
int stamp_year(const QString& date_text)
{
    const QStringList words = unicode::split_space(date_text);
    if (!words.isEmpty()) {
        const QString last = words.last();
        bool digits = !last.isEmpty();
        for (const QChar c : last) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        const int year = last.toInt(&ok);
        if (digits && ok) return year;
    }
    return clock::today().year();
}

QString grade_line(const CertificateInfo& info)
{
    return QStringLiteral("Grade ") + QString::number(info.grade) + QStringLiteral("  \u00B7  ") + info.subject_name;
}

QString score_line(const CertificateInfo& info)
{
    return QStringLiteral("scoring ") + detail::fmt(info.score) + QStringLiteral(" out of ") + detail::fmt(info.max_score) +
           QStringLiteral(" marks (") + QString::number(info.percent()) + QStringLiteral("%)");
}

void draw_signature_area(QPainter& p, const CertificateInfo& info, const QString& date_text)
{
    p.setPen(QPen(NAVY, 3));
    p.drawLine(QPointF(LEFT - 260, LINE_Y), QPointF(LEFT + 260, LINE_Y));
    p.drawLine(QPointF(RIGHT - 260, LINE_Y), QPointF(RIGHT + 260, LINE_Y));

    centred_on(p, date_text, detail::font(QStringLiteral("script"), 92), LEFT, LINE_Y - 22, INK);

    p.save();
    p.translate(RIGHT, LINE_Y - 30);
    p.rotate(-5);
    centred_on(p, places::BRAND, detail::font(QStringLiteral("script"), 150), 0, 0, INK);
    p.restore();

    const QFont caption = detail::font(QStringLiteral("caps"), 26, false, false, 3);
    centred_on(p, QStringLiteral("DATE"), caption, LEFT, LINE_Y + 48, GREY);
    centred_on(p, unicode::upper(places::APP_NAME), caption, RIGHT, LINE_Y + 48, GREY);

    const QString seed = info.number.isEmpty() ? info.student_name : info.number;
    const QImage stamp = stamp_image(stamp_year(date_text), seed);
    p.save();
    p.translate(W / 2, LINE_Y + 15);
    p.rotate(-12);
    p.setOpacity(0.9);
    p.drawImage(QRectF(-170, -170, 340, 340), stamp);
    p.restore();

    if (!info.number.isEmpty())
        centred_on(p, QStringLiteral("Certificate No. ") + info.number,
                   detail::font(QStringLiteral("caps"), 22, false, false, 3), LEFT, LINE_Y + 100, GREY);
}

}  // namespace

void paint_certificate(QPainter& p, const QRectF& target, const CertificateInfo& info)
{
    p.save();
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const double scale = std::min(target.width() / W, target.height() / H);
    p.translate(target.x() + (target.width() - W * scale) / 2, target.y() + (target.height() - H * scale) / 2);
    p.scale(scale, scale);

    p.fillRect(QRectF(0, 0, W, H), CREAM);

    QColor faint = GOLD;
    faint.setAlpha(34);
    detail::rosette(p, W / 2, H / 2 + 40, 470, 46, 18, 16, faint, 2.2);
    detail::rosette(p, W / 2, H / 2 + 40, 300, 30, 12, 10, faint, 2.0);
    detail::border(p);
    detail::logo(p, W / 2, 200, 385);

    draw_line(p, QStringLiteral("Certificate of Achievement"), detail::font(QStringLiteral("gothic"), 135), 730, NAVY);
    draw_line(p, QStringLiteral("This is to certify that"), detail::font(QStringLiteral("body"), 48, false, true), 815,
              GREY);
    // The name is shrunk to the rule under it, less a little room for the
    // flourishes a script face draws beyond its letters' advance; a name too
    // long for it even at the smallest size runs on over a line above.
    draw_line(p, info.student_name, detail::font(QStringLiteral("script"), 180), 1000, INK, W - 2 * NAME_RULE_INSET - 60,
              2, detail::RunOn::Up);
    p.setPen(QPen(GOLD, 4));
    p.drawLine(QPointF(NAME_RULE_INSET, 1040), QPointF(W - NAME_RULE_INSET, 1040));
    draw_line(p, QStringLiteral("has successfully completed the test"),
              detail::font(QStringLiteral("body"), 50, false, true), 1120, GREY);
    // A long title runs on over two lines, in the room between the lines
    // above and below it.
    draw_line(p, info.paper_title, detail::font(QStringLiteral("caps"), 66, true), 1220, NAVY, 2100, 2);
    draw_line(p, grade_line(info), detail::font(QStringLiteral("body"), 44), 1292, GREY);
    draw_line(p, score_line(info), detail::font(QStringLiteral("body"), 54, true), 1385, NAVY);
    for (int i = 0; i < 3; ++i) detail::star(p, W / 2 + (i - 1) * 110, 1462, 44);
    if (const QString honour = info.honour(); !honour.isEmpty())
        draw_line(p, honour, detail::font(QStringLiteral("caps"), 38, true, false, 4), 1556, GOLD);

    draw_signature_area(p, info, info.date_text());
    p.restore();
}

QStringList certificate_words(const CertificateInfo& info)
{
    QStringList words = {QStringLiteral("Certificate of Achievement"), QStringLiteral("This is to certify that"),
                         info.student_name, QStringLiteral("has successfully completed the test"), info.paper_title,
                         grade_line(info), score_line(info)};
    if (const QString honour = info.honour(); !honour.isEmpty()) words << honour;
    words << QStringLiteral("Date: ") + info.date_text() << QStringLiteral("Signed: ") + places::APP_NAME;
    if (!info.number.isEmpty()) words << QStringLiteral("Certificate No. ") + info.number;
    return words;
}

QImage certificate_image(const CertificateInfo& info, int width)
{
    const int height = static_cast<int>(static_cast<long long>(width) * 2100 / 2970);
    if (width <= 0 || height <= 0) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    paint_certificate(p, QRectF(0, 0, width, height), info);
    p.end();
    return image;
}

}  // namespace ilvor::certificate

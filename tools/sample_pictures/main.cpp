// Draws the pictures that the sample papers use: fruit and vegetables, everyday
// things, flat shapes and a few scenes for tapping and labelling. Every picture is
// flat colour on a small canvas so that the PNG files stay a few kilobytes each.
//
// Usage: sample_pictures <output folder>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Paints a fixed set of pictures with QPainter and writes each as a PNG into one folder. main
// stores the folder in this shared variable before its first call to picture, which makes a
// canvas, hands a painter to a drawing function and saves the result. The drawing functions work
// in canvas pixels with y growing downwards, and later shapes cover earlier ones, so the order of
// their steps is part of the picture. leaf and apple_at give the painter back as they found it,
// while shine, sun_at, leader and arrow leave their own pen and brush set.
QString out_dir;

// One picture: a canvas of the given size, painted by draw and saved as name.png.
void picture(const char* name, int w, int h, bool transparent,
             const std::function<void(QPainter&)>& draw)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill is needed for the transparent pictures
    // as much as for the white ones.
    img.fill(transparent ? Qt::transparent : Qt::white);
    {
        // The inner block ends the painter's life before the image is saved, so all painting is
        // finished by then.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    const QString path = out_dir + "/" + name + ".png";
    // The 9 is on Qt's quality scale of 0 to 100, where a low number asks for a smaller file; PNG
    // is lossless, so the colours do not suffer.
    if (!img.save(path, "PNG", 9)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        // One failed write ends the whole run with status 1: pictures already saved stay in the
        // folder and the later ones are not drawn. Wrong usage gives 2 instead.
        std::exit(1);
    }
}

QPen outline(const QColor& c, double width = 4)
{
    QPen pen(c, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void leaf(QPainter& p, QPointF centre, double length, double width, double angle,
          const QColor& colour = QColor("#3A9D23"))
{
    p.save();
    // Moving first and turning second makes the leaf turn about its own centre. A positive angle
    // turns clockwise on screen, so -90 points the tip straight up.
    p.translate(centre);
    p.rotate(angle);
    p.setPen(outline(colour.darker(150), 3));
    p.setBrush(colour);
    QPainterPath path;
    path.moveTo(-length / 2, 0);
    // A quadratic curve reaches only half way to its control point, so each side bulges by width /
    // 2 and the leaf is `width` across in all: 34 gives 17 on either side of the vein.
    path.quadTo(0, -width, length / 2, 0);
    path.quadTo(0, width, -length / 2, 0);
    p.drawPath(path);
    p.drawLine(QPointF(-length / 2, 0), QPointF(length / 2 - 4, 0));
    p.restore();
}

// Draws a half-clear white highlight. The painter is left with no pen and this brush, so a caller
// that draws on must set its own again.
void shine(QPainter& p, QRectF r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(r);
}

// ---- fruit, vegetables and things (240 x 240, transparent) ----

void apple_at(QPainter& p, QPointF c, double s)
{
    // s is the scale: 1.0 draws the apple about 180 pixels wide.
    p.save();
    // The last transform given acts first on a point: (120, 130), the middle of the apple as drawn
    // below, goes to the origin, is scaled there and then lands on c. With c at (120, 130) and s
    // at 1.0 the three cancel out.
    p.translate(c);
    p.scale(s, s);
    p.translate(-120, -130);
    QPainterPath body;
    body.moveTo(120, 80);
    body.cubicTo(160, 55, 215, 85, 205, 145);
    body.cubicTo(198, 195, 160, 215, 135, 205);
    body.cubicTo(125, 201, 115, 201, 105, 205);
    body.cubicTo(80, 215, 42, 195, 35, 145);
    body.cubicTo(25, 85, 80, 55, 120, 80);
    p.setPen(outline(QColor("#7A1414"), 5));
    p.setBrush(QColor("#D62828"));
    p.drawPath(body);
    shine(p, QRectF(62, 105, 22, 42));
    p.setPen(outline(QColor("#6B3E1F"), 8));
    p.drawLine(QPointF(120, 84), QPointF(128, 42));
    p.restore();
    // The leaf is drawn after the restore, so its place and size are scaled by hand. At s = 0.26
    // it sits 7.8 right of c and 20.3 above it, about 12 long, while its outline keeps its full
    // width.
    leaf(p, c + QPointF((150 - 120) * s, (52 - 130) * s), 46 * s, 18 * s, -25);
}

void banana(QPainter& p)
{
    QPainterPath path;
    path.moveTo(42, 62);
    path.cubicTo(50, 200, 175, 215, 215, 92);
    path.cubicTo(165, 165, 82, 150, 62, 58);
    path.closeSubpath();
    p.setPen(outline(QColor("#9A7D0A"), 5));
    p.setBrush(QColor("#F7D038"));
    p.drawPath(path);
    p.setPen(outline(QColor("#C9A227"), 3));
    QPainterPath ridge;
    ridge.moveTo(56, 80);
    ridge.cubicTo(75, 175, 160, 185, 205, 105);
    // Without this the open ridge curve would be filled with the yellow brush, as QPainter closes
    // an open path when it fills it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(ridge);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#5D4215"));
    // The brown stub covers the end where the two long curves of the peel meet the closing line,
    // so it has to come after them.
    p.drawRoundedRect(QRectF(40, 44, 22, 20), 5, 5);
    p.drawEllipse(QPointF(214, 94), 6, 6);
}

void grapes(QPainter& p)
{
    p.setPen(outline(QColor("#6B3E1F"), 7));
    p.drawLine(QPointF(120, 70), QPointF(124, 30));
    leaf(p, QPointF(152, 42), 50, 20, -15);
    const double r = 21;
    // Rows of four, three, two and one. Neighbours in a row are 42 apart, twice the radius, so
    // they just touch; the rows are closer together, and each lower grape overlaps those above it.
    const QList<QPointF> centres = {
        {57, 92}, {99, 88}, {141, 88}, {183, 92},
        {78, 126}, {120, 124}, {162, 126},
        {99, 160}, {141, 160},
        {120, 196}};
    for (const QPointF& c : centres) {
        // Set again for each grape, because shine has just taken the pen away and changed the
        // brush.
        p.setPen(outline(QColor("#3E1F4F"), 4));
        p.setBrush(QColor("#8E44AD"));
        p.drawEllipse(c, r, r);
        shine(p, QRectF(c.x() - 11, c.y() - 12, 8, 10));
    }
}

void mango(QPainter& p)
{
    // A long, slightly curved fruit with a small beak, standing at a slant.
    p.save();
    p.translate(122, 128);
    p.rotate(118);
    QPainterPath path;
    path.moveTo(-92, 0);
    path.cubicTo(-92, -80, 62, -92, 90, -14);
    path.cubicTo(100, 12, 86, 30, 66, 36);
    path.cubicTo(30, 72, -92, 72, -92, 0);
    // The gradient is laid along the fruit's own axis and turns with it, so the green end stays at
    // the stalk, top right on the canvas, and the orange at the beak, bottom left.
    QLinearGradient g(QPointF(-92, 0), QPointF(92, 0));
    g.setColorAt(0.0, QColor("#8BC34A"));
    g.setColorAt(0.35, QColor("#F4D03F"));
    g.setColorAt(1.0, QColor("#F39C12"));
    p.setPen(outline(QColor("#9A5B0A"), 5));
    p.setBrush(g);
    p.drawPath(path);
    shine(p, QRectF(-20, -40, 46, 14));
    p.setPen(outline(QColor("#6B3E1F"), 7));
    p.drawLine(QPointF(-92, -2), QPointF(-110, -4));
    p.restore();
    // Placed in canvas coordinates, since the slant was undone by the restore.
    leaf(p, QPointF(148, 30), 64, 18, -15, QColor("#2E8B57"));
}

void carrot(QPainter& p)
{
    // The leaves come first so that the top of the root covers their lower ends: the middle one
    // reaches down to y = 75, and the root's top edge there is at about 70.
    leaf(p, QPointF(100, 48), 64, 16, -70);
    leaf(p, QPointF(122, 40), 70, 16, -90);
    leaf(p, QPointF(144, 48), 64, 16, -110);
    QPainterPath path;
    path.moveTo(86, 78);
    path.cubicTo(90, 140, 106, 196, 118, 226);
    path.cubicTo(134, 196, 152, 140, 156, 78);
    path.cubicTo(140, 68, 102, 68, 86, 78);
    p.setPen(outline(QColor("#A04000"), 5));
    p.setBrush(QColor("#EE7F1B"));
    p.drawPath(path);
    p.setPen(outline(QColor("#B9560F"), 3));
    p.drawLine(QPointF(96, 108), QPointF(114, 110));
    p.drawLine(QPointF(128, 132), QPointF(146, 130));
    p.drawLine(QPointF(104, 158), QPointF(120, 160));
    p.drawLine(QPointF(124, 186), QPointF(136, 184));
}

void brinjal(QPainter& p)
{
    p.save();
    p.translate(128, 140);
    p.rotate(-28);
    QPainterPath body;
    body.moveTo(0, -78);
    body.cubicTo(40, -70, 52, -10, 54, 30);
    body.cubicTo(56, 80, 28, 96, 0, 96);
    body.cubicTo(-28, 96, -56, 80, -54, 30);
    body.cubicTo(-52, -10, -40, -70, 0, -78);
    p.setPen(outline(QColor("#2C1338"), 5));
    p.setBrush(QColor("#5B2C6F"));
    p.drawPath(body);
    shine(p, QRectF(-38, -20, 14, 52));
    // These points are in the turned coordinates of the body, so the cap leans with it. It is
    // drawn over the body's top, and the stalk over the cap.
    QPolygonF cap;
    cap << QPointF(-46, -48) << QPointF(-22, -62) << QPointF(-12, -30) << QPointF(0, -58)
        << QPointF(12, -30) << QPointF(22, -62) << QPointF(46, -48) << QPointF(20, -80)
        << QPointF(0, -88) << QPointF(-20, -80);
    p.setPen(outline(QColor("#1E6B2E"), 3));
    p.setBrush(QColor("#2E9E48"));
    p.drawPolygon(cap);
    p.setPen(outline(QColor("#1E6B2E"), 9));
    p.drawLine(QPointF(0, -80), QPointF(4, -108));
    p.restore();
}

void onion(QPainter& p)
{
    p.setPen(outline(QColor("#3A9D23"), 7));
    p.drawLine(QPointF(118, 58), QPointF(106, 20));
    p.drawLine(QPointF(122, 58), QPointF(136, 26));
    p.setPen(outline(QColor("#B8A27E"), 3));
    // Each root starts at half its sideways offset and ends at the whole of it, so the three fan
    // out: the right one runs from x = 126 to 132. They start at y = 212, where the bulb, drawn
    // next, hides their upper ends.
    for (double dx : {-12.0, 0.0, 12.0}) p.drawLine(QPointF(120 + dx / 2, 212), QPointF(120 + dx, 232));
    QPainterPath bulb;
    bulb.moveTo(120, 55);
    bulb.cubicTo(150, 95, 208, 118, 192, 168);
    bulb.cubicTo(182, 204, 150, 216, 120, 216);
    bulb.cubicTo(90, 216, 58, 204, 48, 168);
    bulb.cubicTo(32, 118, 90, 95, 120, 55);
    QLinearGradient g(QPointF(60, 200), QPointF(180, 80));
    g.setColorAt(0.0, QColor("#A93B6E"));
    g.setColorAt(1.0, QColor("#E59BBF"));
    p.setPen(outline(QColor("#7B2150"), 5));
    p.setBrush(g);
    p.drawPath(bulb);
    p.setPen(outline(QColor("#8E2C5A"), 3));
    p.setBrush(Qt::NoBrush);
    QPainterPath lines;
    // Each moveTo starts a separate line within the one path, so a single drawPath strokes all
    // three without joining them.
    lines.moveTo(120, 60); lines.lineTo(120, 212);
    lines.moveTo(118, 62); lines.cubicTo(76, 120, 74, 180, 90, 210);
    lines.moveTo(122, 62); lines.cubicTo(164, 120, 166, 180, 150, 210);
    p.drawPath(lines);
}

void ball(QPainter& p)
{
    const QRectF r(30, 30, 180, 180);
    const QColor colours[] = {QColor("#E63946"), QColor("#FFFFFF"), QColor("#1D70B8"),
                              QColor("#FFD23F"), QColor("#FFFFFF"), QColor("#2A9D8F")};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(colours[i]);
        // drawPie counts in sixteenths of a degree, anticlockwise from three o'clock. Slice i = 1
        // starts at 960, which is 60 degrees. The slices have no pen; the rim is drawn once, over
        // them all.
        p.drawPie(r, i * 60 * 16, 60 * 16);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(outline(QColor("#333333"), 4));
    p.drawEllipse(r);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(120, 120), 14, 14);
    shine(p, QRectF(62, 58, 30, 22));
}

void sun_at(QPainter& p, QPointF c, double r)
{
    // The pen's width grows with the radius so that a small sun has proportionate outlines: 5.6
    // for a radius of 62, 3.6 for 40.
    p.setPen(outline(QColor("#E67E22"), r * 0.09));
    p.setBrush(QColor("#F39C12"));
    for (int i = 0; i < 12; ++i) {
        const double a = qDegreesToRadians(i * 30.0);
        const double a1 = a - 0.13, a2 = a + 0.13;
        QPolygonF ray;
        // A ray is a triangle with its base at 1.15 radii and its tip at 1.65, which leaves a gap
        // round the disc. A radius of 62 puts the tips about 102 from the centre, inside the 120
        // that a 240 canvas has on each side.
        ray << c + QPointF(std::cos(a1), std::sin(a1)) * r * 1.15
            << c + QPointF(std::cos(a), std::sin(a)) * r * 1.65
            << c + QPointF(std::cos(a2), std::sin(a2)) * r * 1.15;
        p.drawPolygon(ray);
    }
    p.setBrush(QColor("#FFD23F"));
    p.drawEllipse(c, r, r);
}

void car(QPainter& p)
{
    QPainterPath cabin;
    cabin.moveTo(62, 108);
    cabin.lineTo(82, 64);
    cabin.lineTo(160, 64);
    cabin.lineTo(188, 108);
    cabin.closeSubpath();
    p.setPen(outline(QColor("#7A1414"), 5));
    p.setBrush(QColor("#D62828"));
    p.drawPath(cabin);
    // The body starts at y = 104 and the cabin ends at 108, so drawing the body second hides the
    // cabin's lower edge.
    p.drawRoundedRect(QRectF(18, 104, 204, 62), 18, 18);
    p.setPen(outline(QColor("#2C3E50"), 3));
    p.setBrush(QColor("#AED6F1"));
    QPolygonF w1, w2;
    w1 << QPointF(76, 104) << QPointF(90, 74) << QPointF(120, 74) << QPointF(120, 104);
    w2 << QPointF(130, 104) << QPointF(130, 74) << QPointF(156, 74) << QPointF(174, 104);
    p.drawPolygon(w1);
    p.drawPolygon(w2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#FFE066"));
    p.drawEllipse(QRectF(204, 118, 14, 14));
    for (double x : {66.0, 174.0}) {
        p.setPen(outline(QColor("#111111"), 3));
        p.setBrush(QColor("#222222"));
        p.drawEllipse(QPointF(x, 168), 25, 25);
        p.setBrush(QColor("#BBBBBB"));
        p.drawEllipse(QPointF(x, 168), 10, 10);
    }
}

// ---- flat shapes (240 x 240, transparent) ----

void shape(const char* name, const std::function<void(QPainter&)>& draw, const char* fill)
{
    // Sets a pen darker than the fill and the fill itself before calling draw, so a caller gives
    // only the geometry. The captures by reference hold because picture runs the lambda before it
    // returns.
    picture(name, 240, 240, true, [&](QPainter& p) {
        const QColor c(fill);
        p.setPen(outline(c.darker(160), 6));
        p.setBrush(c);
        draw(p);
    });
}

// ---- scenes ----

// A tree with seven apples to count (480 x 400, white).
void apple_tree(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#A9DFBF"));
    p.drawRect(QRectF(0, 340, 480, 60));
    p.setPen(outline(QColor("#4E2E13"), 4));
    p.setBrush(QColor("#8B5A2B"));
    QPolygonF trunk;
    trunk << QPointF(215, 360) << QPointF(225, 230) << QPointF(255, 230) << QPointF(265, 360);
    p.drawPolygon(trunk);
    p.setPen(outline(QColor("#1E7A34"), 4));
    p.setBrush(QColor("#3FAE5A"));
    QPainterPath crown;
    crown.addEllipse(QPointF(240, 150), 150, 105);
    crown.addEllipse(QPointF(150, 175), 80, 70);
    crown.addEllipse(QPointF(330, 175), 80, 70);
    crown.addEllipse(QPointF(240, 80), 100, 60);
    // The default odd-even rule would leave holes where two ellipses overlap. With the winding
    // rule, set before simplified() merges them, the crown is one solid area with a single outer
    // outline.
    crown.setFillRule(Qt::WindingFill);
    p.drawPath(crown.simplified());
    // An apple at this scale is about 47 wide and the nearest two centres, (300, 200) and (370,
    // 180), are about 73 apart, so none hides another and the count stays clear.
    const QList<QPointF> apples = {{160, 110}, {245, 70}, {330, 115}, {120, 190},
                                   {215, 165}, {300, 200}, {370, 180}};
    for (const QPointF& a : apples) apple_at(p, a, 0.26);
}

// A park with a house, a tree, the sun and a pond with a fish (800 x 450, sky).
void park(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 800, 450), QColor("#D6EEFF"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#8FD694"));
    p.drawRect(QRectF(0, 250, 800, 200));
    sun_at(p, QPointF(90, 80), 40);
    // cloud
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(380, 70), 55, 32);
    p.drawEllipse(QPointF(430, 58), 45, 34);
    p.drawEllipse(QPointF(470, 78), 42, 26);
    // house
    p.setPen(outline(QColor("#7A4B21"), 4));
    // From here to the tree's trunk only the brush changes; the brown pen set just above serves
    // the walls, roof, door, windows and trunk.
    p.setBrush(QColor("#F6C89F"));
    p.drawRect(QRectF(560, 170, 180, 130));
    p.setBrush(QColor("#C0392B"));
    QPolygonF roof;
    roof << QPointF(540, 175) << QPointF(650, 90) << QPointF(760, 175);
    p.drawPolygon(roof);
    p.setBrush(QColor("#8B5A2B"));
    p.drawRect(QRectF(630, 225, 42, 75));
    p.setBrush(QColor("#AED6F1"));
    p.drawRect(QRectF(582, 196, 36, 32));
    p.drawRect(QRectF(686, 196, 36, 32));
    // tree
    p.setBrush(QColor("#8B5A2B"));
    p.drawRect(QRectF(245, 190, 26, 110));
    p.setPen(outline(QColor("#1E7A34"), 4));
    p.setBrush(QColor("#3FAE5A"));
    p.drawEllipse(QPointF(258, 160), 70, 62);
    // pond with a fish
    p.setPen(outline(QColor("#1F618D"), 4));
    p.setBrush(QColor("#5DADE2"));
    p.drawEllipse(QPointF(230, 375), 150, 52);
    p.setPen(outline(QColor("#A04000"), 3));
    p.setBrush(QColor("#F39C12"));
    p.drawEllipse(QPointF(225, 378), 30, 15);
    QPolygonF tail;
    // The tail's point at x = 252 lies just inside the body, which ends at 255, so the two join
    // without a gap.
    tail << QPointF(252, 378) << QPointF(274, 364) << QPointF(274, 392);
    p.drawPolygon(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(210, 374), 3.5, 3.5);
    // flowers on the grass
    for (const QPointF& f : {QPointF(470, 330), QPointF(520, 370), QPointF(640, 360),
                             QPointF(720, 400)}) {
        p.setPen(outline(QColor("#1E7A34"), 3));
        p.drawLine(f, f + QPointF(0, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#E84393"));
        for (int i = 0; i < 5; ++i) {
            const double a = qDegreesToRadians(i * 72.0);
            // Five petals, 72 degrees apart, ring the flower at a distance of 8. They cover the
            // top of the stem, and the yellow centre drawn last covers the place where they meet.
            p.drawEllipse(f + QPointF(std::cos(a), std::sin(a)) * 8, 6, 6);
        }
        p.setBrush(QColor("#FFD23F"));
        p.drawEllipse(f, 5, 5);
    }
}

// `from` is the end on the part being named and gets the dot; `to` is the bare end at the label.
void leader(QPainter& p, QPointF from, QPointF to)
{
    p.setPen(outline(QColor("#444444"), 3));
    p.drawLine(from, to);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#444444"));
    p.drawEllipse(from, 5, 5);
}

// A plant in the soil with lines from its parts to the places for labels (900 x 500).
// The label places (fractions) are: flower (0.22, 0.14), leaf (0.80, 0.40),
// stem (0.22, 0.34), root (0.80, 0.86).
void plant(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 900, 330), QColor("#EAF6FF"));
    p.fillRect(QRectF(0, 330, 900, 170), QColor("#C49A6C"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#6FBF4A"));
    // This strip runs from y = 322 to 334, across the seam between sky and soil at 330.
    p.drawRect(QRectF(0, 322, 900, 12));
    // roots
    p.setPen(outline(QColor("#F3E2C7"), 5));
    QPainterPath roots;
    roots.moveTo(450, 330); roots.cubicTo(445, 380, 440, 420, 445, 470);
    roots.moveTo(450, 340); roots.cubicTo(420, 370, 390, 400, 360, 440);
    roots.moveTo(450, 340); roots.cubicTo(480, 370, 515, 400, 540, 445);
    roots.moveTo(447, 380); roots.cubicTo(420, 400, 405, 430, 395, 470);
    roots.moveTo(447, 385); roots.cubicTo(475, 410, 490, 440, 500, 475);
    p.setBrush(Qt::NoBrush);
    p.drawPath(roots);
    // stem
    p.setPen(outline(QColor("#1E7A34"), 12));
    p.drawLine(QPointF(450, 330), QPointF(450, 110));
    // leaves
    leaf(p, QPointF(510, 215), 110, 34, -20);
    // An angle of 200 is a half turn and 20 more: the leaf points left and slightly up, and its
    // base, near (444, 274), meets the stem.
    leaf(p, QPointF(392, 255), 110, 34, 200);
    leaf(p, QPointF(505, 285), 90, 28, -5);
    // flower
    p.setPen(outline(QColor("#A93226"), 3));
    p.setBrush(QColor("#E74C3C"));
    for (int i = 0; i < 8; ++i) {
        const double a = qDegreesToRadians(i * 45.0);
        p.drawEllipse(QPointF(450, 90) + QPointF(std::cos(a), std::sin(a)) * 34, 22, 22);
    }
    p.setBrush(QColor("#F7DC6F"));
    p.drawEllipse(QPointF(450, 90), 22, 22);
    // lines to the label places; each line stops where the label box begins
    leader(p, QPointF(418, 80), QPointF(288, 70));     // flower -> (0.22, 0.14)
    // The fractions are of the 900 x 500 canvas: 0.80 and 0.40 give (720, 200), and the line ends
    // at x = 630, 90 short of it. All four lines here end 90 to the side of their label place, so
    // a place and its line must be moved together.
    leader(p, QPointF(546, 205), QPointF(630, 200));   // leaf   -> (0.80, 0.40)
    leader(p, QPointF(444, 170), QPointF(288, 170));   // stem   -> (0.22, 0.34)
    leader(p, QPointF(520, 425), QPointF(630, 430));   // root   -> (0.80, 0.86)
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, double width = 5)
{
    p.setPen(outline(colour, width));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // u points along the arrow and n across it. Both come from a division by the length, so from
    // and to must differ. For an arrow from (240, 280) to (240, 250), u is (0, -1) and n is (1,
    // 0): the tip is at y = 244, 6 past the end, and the back corners at (230, 266) and (250,
    // 266).
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF head;
    head << to + u * 6 << to - u * 16 + n * 10 << to - u * 16 - n * 10;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

// The water cycle: the sun, the sea, a cloud and rain over a hill (900 x 500).
// The label places (fractions) are: evaporation (0.12, 0.40), condensation (0.36, 0.12),
// precipitation (0.88, 0.26), collection (0.22, 0.88).
void water_cycle(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 900, 500), QColor("#E3F2FD"));
    // the sea along the bottom, then the hill rising out of it on the right
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#3498DB"));
    p.drawRect(QRectF(0, 400, 900, 100));
    p.setPen(outline(QColor("#1F618D"), 4));
    p.drawLine(QPointF(0, 400), QPointF(450, 400));
    p.setPen(outline(QColor("#AED6F1"), 3));
    p.setBrush(Qt::NoBrush);
    // Seven waves, from x = 20 to 380; the last ends at 410, just before the shore, where the hill
    // begins at 420.
    for (int x = 20; x < 420; x += 60) {
        QPainterPath wave;
        wave.moveTo(x, 430);
        wave.quadTo(x + 15, 420, x + 30, 430);
        p.drawPath(wave);
    }
    p.setPen(outline(QColor("#1E7A34"), 4));
    p.setBrush(QColor("#7BC67B"));
    QPainterPath hill;
    // The hill's lower and right edges lie 5 beyond the canvas, so their outline does not show
    // along the picture's border.
    hill.moveTo(490, 505);
    hill.lineTo(420, 400);
    hill.cubicTo(510, 300, 620, 230, 720, 235);
    hill.cubicTo(800, 238, 860, 250, 905, 262);
    hill.lineTo(905, 505);
    hill.closeSubpath();
    p.drawPath(hill);
    // a river runs down the hill into the sea
    p.setPen(outline(QColor("#3498DB"), 12));
    p.setBrush(Qt::NoBrush);
    QPainterPath river;
    river.moveTo(740, 290);
    river.cubicTo(660, 330, 560, 360, 440, 410);
    p.drawPath(river);
    sun_at(p, QPointF(80, 80), 42);
    // evaporation: wavy arrows rising from the sea
    for (double x : {240.0, 300.0, 360.0}) {
        p.setPen(outline(QColor("#E67E22"), 4));
        p.setBrush(Qt::NoBrush);
        QPainterPath w;
        w.moveTo(x, 390);
        w.cubicTo(x - 15, 350, x + 15, 320, x, 275);
        p.drawPath(w);
        // Starts at y = 280, a little below the wavy line's end at 275, so that the two run into
        // each other. arrow removes the pen, which is why the loop sets it afresh on each pass.
        arrow(p, QPointF(x, 280), QPointF(x, 250), QColor("#E67E22"), 4);
    }
    // the vapour rises to the cloud
    arrow(p, QPointF(380, 230), QPointF(462, 165), QColor("#95A5A6"), 4);
    // the cloud
    p.setPen(outline(QColor("#7F8C8D"), 4));
    p.setBrush(QColor("#ECF0F1"));
    QPainterPath cloud;
    cloud.addEllipse(QPointF(530, 130), 65, 40);
    cloud.addEllipse(QPointF(590, 105), 62, 48);
    cloud.addEllipse(QPointF(640, 132), 55, 36);
    cloud.addEllipse(QPointF(585, 150), 80, 30);
    cloud.setFillRule(Qt::WindingFill);
    p.drawPath(cloud.simplified());
    // rain falling from the cloud onto the hill
    p.setPen(outline(QColor("#2E86C1"), 4));
    for (int i = 0; i < 7; ++i) {
        const double x = 510 + i * 24;
        // Every other column hangs 14 lower, so the drops do not fall in level rows: column 1, at
        // x = 534, has drops starting at 209 and 249.
        const double dy = (i % 2) * 14;
        for (double y : {195.0, 235.0}) p.drawLine(QPointF(x, y + dy), QPointF(x - 6, y + dy + 20));
    }
    // collection: the river water flows back into the sea
    arrow(p, QPointF(470, 415), QPointF(420, 445), QColor("#1F618D"), 5);
    // lines to the label places; each line stops where the label box begins
    leader(p, QPointF(236, 320), QPointF(180, 236));    // evaporation
    // The label place is at (324, 60), from 0.36 of 900 and 0.12 of 500. The line stops 100 to the
    // right of it and 20 below.
    leader(p, QPointF(470, 110), QPointF(424, 80));     // condensation
    leader(p, QPointF(652, 222), QPointF(760, 166));    // precipitation
    leader(p, QPointF(380, 440), QPointF(298, 440));    // collection
}

// A map of a village round a pond, north at the top (800 x 560).
// School north of the pond, hospital east, houses south, a park with trees west.
void village_map(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 800, 560), QColor("#E8F5D8"));
    // roads
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#D5C4A1"));
    p.drawRect(QRectF(0, 255, 800, 50));
    p.drawRect(QRectF(375, 0, 50, 560));
    // pond in the middle
    p.setPen(outline(QColor("#1F618D"), 4));
    p.setBrush(QColor("#5DADE2"));
    // The pond shares its centre with the crossing of the two roads, (400, 280), and is drawn over
    // them, so the roads seem to end at its banks.
    p.drawEllipse(QPointF(400, 280), 95, 65);
    // school (north): a building with a flag
    p.setPen(outline(QColor("#7A4B21"), 4));
    p.setBrush(QColor("#F9E79F"));
    p.drawRect(QRectF(320, 60, 160, 100));
    p.setBrush(QColor("#AED6F1"));
    for (double x : {340.0, 385.0, 430.0}) p.drawRect(QRectF(x, 80, 28, 24));
    p.setBrush(QColor("#8B5A2B"));
    p.drawRect(QRectF(385, 118, 30, 42));
    p.setPen(outline(QColor("#555555"), 4));
    p.drawLine(QPointF(470, 60), QPointF(470, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#E67E22"));
    p.drawRect(QRectF(472, 12, 30, 8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(472, 20, 30, 8));
    p.setBrush(QColor("#27AE60"));
    p.drawRect(QRectF(472, 28, 30, 8));
    p.setPen(outline(QColor("#1A237E"), 1.5));
    p.setBrush(Qt::NoBrush);
    // Centred on the flag: the bands start at x = 472 and are 30 wide, and the middle one runs
    // from y = 20 to 28.
    p.drawEllipse(QPointF(487, 24), 3, 3);
    // hospital (east): white building with a red cross
    p.setPen(outline(QColor("#566573"), 4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(580, 200, 150, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#E74C3C"));
    p.drawRect(QRectF(640, 230, 30, 90));
    // The two bars are 30 x 90 and 90 x 30 with the same centre, (655, 275), which makes the arms
    // of the cross equal.
    p.drawRect(QRectF(610, 260, 90, 30));
    // houses (south)
    for (double x : {290.0, 440.0}) {
        p.setPen(outline(QColor("#7A4B21"), 4));
        p.setBrush(QColor("#F6C89F"));
        // The houses span x = 290 to 370 and 440 to 520, on either side of the road that runs from
        // 375 to 425.
        p.drawRect(QRectF(x, 430, 80, 70));
        p.setBrush(QColor("#C0392B"));
        QPolygonF roof;
        roof << QPointF(x - 10, 432) << QPointF(x + 40, 392) << QPointF(x + 90, 432);
        p.drawPolygon(roof);
    }
    // park with trees (west)
    p.setPen(outline(QColor("#1E7A34"), 3));
    p.setBrush(QColor("#B7E4A0"));
    p.drawRoundedRect(QRectF(60, 190, 190, 180), 20, 20);
    p.setBrush(QColor("#3FAE5A"));
    for (const QPointF& t : {QPointF(105, 235), QPointF(200, 240), QPointF(120, 320),
                             QPointF(205, 320)})
        p.drawEllipse(t, 28, 28);
    // compass: N at the top
    const QPointF c(705, 100);
    p.setPen(outline(QColor("#333333"), 3));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 42, 42);
    p.setBrush(QColor("#C0392B"));
    QPolygonF north;
    north << c + QPointF(0, -36) << c + QPointF(-10, 0) << c + QPointF(10, 0);
    p.drawPolygon(north);
    p.setBrush(QColor("#333333"));
    QPolygonF south;
    south << c + QPointF(0, 36) << c + QPointF(-10, 0) << c + QPointF(10, 0);
    p.drawPolygon(south);
    QFont f("DejaVu Sans");
    // A size in pixels keeps the letter the same height whatever the screen's resolution. Qt picks
    // another family if the named one is not installed, so the letter's shape can differ between
    // machines.
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor("#C0392B"));
    // The box ends at y = 54 and the dial begins at 58, so the letter stands just above the
    // compass.
    p.drawText(QRectF(c.x() - 20, c.y() - 80, 40, 34), Qt::AlignCenter, "N");
}

// A circle cut into four equal parts with one part shaded (300 x 300).
void quarter_circle(QPainter& p)
{
    const QRectF r(30, 30, 240, 240);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#5DADE2"));
    // Starts at three o'clock and goes a quarter turn anticlockwise, which shades the upper right
    // part. The rim and the two cuts come later so that they lie over the shading's edges.
    p.drawPie(r, 0, 90 * 16);
    p.setBrush(Qt::NoBrush);
    p.setPen(outline(QColor("#1B4F72"), 5));
    p.drawEllipse(r);
    p.drawLine(QPointF(30, 150), QPointF(270, 150));
    p.drawLine(QPointF(150, 30), QPointF(150, 270));
}

// A strip cut into eight equal parts with three parts shaded (480 x 120).
void eighths_strip(QPainter& p)
{
    const double x0 = 20, y0 = 20, w = 55, h = 80;
    for (int i = 0; i < 8; ++i) {
        p.setPen(outline(QColor("#1B4F72"), 4));
        p.setBrush(i < 3 ? QColor("#F5B041") : QColor("#FFFFFF"));
        // Eight parts of 55 starting at 20 end at 460, leaving the same margin of 20 on the right
        // of the 480 canvas. Parts 0, 1 and 2 are the shaded ones.
        p.drawRect(QRectF(x0 + i * w, y0, w, h));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs this object before any text is drawn, as the map's compass does. It also takes the
    // options it knows out of argc and argv, so the count is checked after it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_pictures <output folder>\n");
        return 2;
    }
    out_dir = QString::fromLocal8Bit(argv[1]);
    // Makes missing parent folders too and accepts a folder that is already there. If it cannot be
    // made, the first picture fails to save and ends the program.
    QDir().mkpath(out_dir);

    picture("apple", 240, 240, true, [](QPainter& p) { apple_at(p, QPointF(120, 130), 1.0); });
    picture("banana", 240, 240, true, banana);
    picture("grapes", 240, 240, true, grapes);
    picture("mango", 240, 240, true, mango);
    picture("carrot", 240, 240, true, carrot);
    picture("brinjal", 240, 240, true, brinjal);
    picture("onion", 240, 240, true, onion);
    picture("ball", 240, 240, true, ball);
    picture("sun", 240, 240, true, [](QPainter& p) { sun_at(p, QPointF(120, 120), 62); });
    picture("car", 240, 240, true, car);

    shape("circle", [](QPainter& p) { p.drawEllipse(QPointF(120, 120), 92, 92); }, "#4A90D9");
    shape("triangle", [](QPainter& p) {
        QPolygonF t;
        // The base is 204 wide and the height 178, which makes the slanted sides about 205, so the
        // triangle looks equal-sided.
        t << QPointF(120, 28) << QPointF(222, 206) << QPointF(18, 206);
        p.drawPolygon(t);
    }, "#E94F37");
    shape("square", [](QPainter& p) { p.drawRect(QRectF(34, 34, 172, 172)); }, "#3BB273");
    shape("rectangle", [](QPainter& p) { p.drawRect(QRectF(12, 66, 216, 108)); }, "#F6AE2D");

    // The painter is not scaled to the canvas, so each size here must match the coordinates its
    // drawing function uses.
    picture("apple_tree", 480, 400, false, apple_tree);
    picture("park", 800, 450, false, park);
    picture("plant", 900, 500, false, plant);
    picture("water_cycle", 900, 500, false, water_cycle);
    picture("village_map", 800, 560, false, village_map);
    picture("quarter_circle", 300, 300, true, quarter_circle);
    picture("eighths_strip", 480, 120, true, eighths_strip);
    return 0;
}

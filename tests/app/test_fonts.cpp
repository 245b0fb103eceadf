// The faces that stand in for the Windows ones: Hindi prompts asked for in
// semibold come out bold, in a Devanagari face, while Latin text keeps its own.
#include "app/startup.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;

namespace {

const QString DEVANAGARI = QStringLiteral("Noto Sans Devanagari");

// The face and style each run of `text` is drawn in, with the stylesheet's families.
QList<QRawFont> faces_for(const QString& text, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Arial"), QStringLiteral("sans-serif")});
    font.setPixelSize(24);
    font.setWeight(weight);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QRawFont> faces;
    for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont();
    return faces;
}

}  // namespace

TEST(Fonts, DevanagariFallsBackToAFaceWithABoldWeight)
{
    look::substitute_fonts();
    ASSERT_TRUE(QFontDatabase::families().contains(DEVANAGARI)) << "fonts-noto-core is not installed";
    EXPECT_TRUE(QFontDatabase::styles(DEVANAGARI).contains(QStringLiteral("Bold")));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Nirmala UI"))).family(), DEVANAGARI);

    for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
        bool devanagari_seen = false;
        for (const QRawFont& face : faces_for(QStringLiteral("Make वाक्य बनाइए।"), weight)) {
            if (face.familyName().compare(DEVANAGARI, Qt::CaseInsensitive) != 0) continue;
            devanagari_seen = true;
            EXPECT_EQ(face.styleName().contains(QStringLiteral("Bold")), weight == QFont::DemiBold)
                << face.styleName().toStdString();
        }
        EXPECT_TRUE(devanagari_seen) << "weight " << weight;
    }
    // Latin letters keep the Latin face.
    const QList<QRawFont> latin = faces_for(QStringLiteral("Make"), QFont::Normal);
    ASSERT_EQ(latin.size(), 1);
    EXPECT_NE(latin.front().familyName().compare(DEVANAGARI, Qt::CaseInsensitive), 0);
}

// The certificate's record and its lettering.
#include "printing/certificate.h"

#include "core/base/clock.h"
#include "core/base/format.h"
#include "core/base/places.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <array>
#include <cmath>
#include <numbers>

namespace ilvor::certificate {

namespace {

// English month names, whatever the computer's language.
const std::array<const char*, 12> MONTHS = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};

// The calendar date as written in an ISO 8601 date or timestamp, without
// conversion to local time; none when the whole text is not one.
std::optional<QDate> written_date(const QString& text)
{
    // Qt's own ISO readers ignore what follows a date and accept any separators,
    // so the form is checked here first.
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})(?:[T ].+)?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    if (text.size() == match.capturedLength(1) || clock::parse_stamp(text)) return date;
    // Other ISO times, such as no seconds. A local hour that the clocks skip
    // makes the moment invalid but still reads its time.
    if (QDateTime::fromString(text, Qt::ISODate).time().isValid()) return date;
    return std::nullopt;
}

struct FontKind {
    const char* kind;
    const char* file;
    std::array<const char*, 3> system_faces;  // unused slots are null
};

const std::array<FontKind, 4> FONT_KINDS = {{
    {"script", "GreatVibes-Regular.ttf", {"Segoe Script", "Lucida Handwriting", nullptr}},
    {"caps", "Cinzel.ttf", {"Trajan Pro", "Georgia", nullptr}},
    {"body", "EBGaramond.ttf", {"Palatino Linotype", "Georgia", "Times New Roman"}},
    {"gothic", "UnifrakturMaguntia-Book.ttf", {"Old English Text MT", "Georgia", nullptr}},
}};

}  // namespace

// --- Record ------------------------------------------------------------------

int CertificateInfo::percent() const
{
    return format::whole_percent(score, max_score);
}

QString CertificateInfo::honour() const
{
    const int value = percent();
    if (value >= 100) return QStringLiteral("with Highest Distinction");
    if (value >= 90) return QStringLiteral("with Distinction");
    if (value >= 80) return QStringLiteral("with Merit");
    return {};
}

QString CertificateInfo::date_text() const
{
    std::optional<QDate> shown;
    if (date && !date->isEmpty()) shown = written_date(*date);
    const QDate day = shown ? *shown : clock::today();
    return QString::number(day.day()) + QLatin1Char(' ') + QLatin1String(MONTHS[day.month() - 1]) +
           QLatin1Char(' ') + QString::number(day.year()).rightJustified(4, QLatin1Char('0'));
}

QString detail::fmt(double value)
{
    return format::mark(value);
}

CertificateInfo certificate_for(const QString& student_name, const paper::Paper& paper, double score,
                                double max_score, const std::optional<QString>& submitted_at, long long attempt_id)
{
    const QString year = submitted_at && !submitted_at->isEmpty()
                             ? submitted_at->left(4)
                             : clock::now_utc().toLocalTime().toString(Qt::ISODate).left(4);
    const QString number = QStringLiteral("ILV-") + year + QLatin1Char('-') +
                           QString::number(attempt_id).rightJustified(5, QLatin1Char('0'));
    return CertificateInfo{student_name, paper.title, paper.grade, paper.subject_name(), score, max_score,
                           submitted_at, number};
}

// --- Lettering ---------------------------------------------------------------

namespace detail {

std::map<QString, QString> register_fonts(const QString& folder)
{
    std::map<QString, QString> families;
    for (const FontKind& kind : FONT_KINDS) {
        const int id = QFontDatabase::addApplicationFont(folder + QLatin1Char('/') + QLatin1String(kind.file));
        const QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        families[QLatin1String(kind.kind)] = names.isEmpty() ? QString() : names.first();
    }
    return families;
}

QStringList font_families(const std::map<QString, QString>& families, const QString& kind)
{
    QStringList list;
    if (const auto it = families.find(kind); it != families.end() && !it->second.isEmpty()) list << it->second;
    for (const FontKind& known : FONT_KINDS) {
        if (kind != QLatin1String(known.kind)) continue;
        for (const char* face : known.system_faces)
            if (face) list << QLatin1String(face);
    }
    list << QStringLiteral("serif");
    return list;
}

}  // namespace detail

const std::map<QString, QString>& detail::load_fonts()
{
    // Filled on first use and kept for the run, so a file that failed is not tried again.
    static const std::map<QString, QString> families = detail::register_fonts(places::RESOURCES +
                                                                             QStringLiteral("/fonts"));
    return families;
}

QFont detail::font(const QString& kind, double px, bool bold, bool italic, double spacing)
{
    QFont font;
    font.setFamilies(detail::font_families(detail::load_fonts(), kind));
    font.setPixelSize(std::max(1, static_cast<int>(px)));
    font.setBold(bold);
    font.setItalic(italic);
    if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QStringList detail::centered(QPainter& p, const QString& text, QFont& font, double y, const QColor& colour,
                             double max_width, int lines, RunOn run_on)
{
    while (QFontMetricsF(font).horizontalAdvance(text) > max_width && font.pixelSize() > SMALLEST_WORDS)
        font.setPixelSize(std::max(SMALLEST_WORDS, static_cast<int>(font.pixelSize() * 0.94)));
    const QFontMetricsF metrics(font);

    // The lines, as a paragraph of that width breaks them; what the last
    // line kept cannot hold is cut short with an ellipsis.
    QStringList shown;
    QTextLayout paragraph(text, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    paragraph.setTextOption(wrapping);
    paragraph.beginLayout();
    for (QTextLine line = paragraph.createLine(); line.isValid(); line = paragraph.createLine()) {
        line.setLineWidth(max_width);
        if (shown.size() + 1 == std::max(1, lines)) {
            shown << metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, max_width);
            break;
        }
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    paragraph.endLayout();

    p.setFont(font);
    p.setPen(colour);
    // Lines close together, round where the one line would stand or above it.
    const double spacing = 0.9 * metrics.height();
    const double first = y - spacing * static_cast<double>(shown.size() - 1) * (run_on == RunOn::Up ? 1.0 : 0.5);
    for (qsizetype i = 0; i < shown.size(); ++i)
        p.drawText(QPointF((W - metrics.horizontalAdvance(shown[i])) / 2, first + spacing * static_cast<double>(i)),
                   shown[i]);
    return shown;
}

void detail::text_on_circle(QPainter& p, const QString& text, double radius, const QFont& font)
{
    QStringList characters;  // whole code points, so a character outside the BMP stays one
    for (const char32_t code : text.toUcs4()) characters << QString::fromUcs4(&code, 1);
    if (characters.isEmpty() || radius <= 0) return;

    const QFontMetricsF metrics(font);
    std::vector<double> advances;
    double total = 0;
    for (const QString& character : characters) {
        advances.push_back(metrics.horizontalAdvance(character));
        total += advances.back();
    }
    const double gap = (2 * std::numbers::pi * radius - total) / static_cast<double>(characters.size());

    p.setFont(font);
    double s = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const double w = advances[static_cast<std::size_t>(i)];
        const double angle = (s + w / 2) / radius - std::numbers::pi / 2;
        p.save();
        p.translate(radius * std::cos(angle), radius * std::sin(angle));
        p.rotate(angle * 180 / std::numbers::pi + 90);
        p.drawText(QPointF(-w / 2, 0.35 * metrics.ascent()), characters[i]);
        p.restore();
        s += w + gap;
    }
}

}  // namespace ilvor::certificate

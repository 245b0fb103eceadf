// The certificate on paper and in PDF files: one 300 dpi picture of the page
// on an A4 landscape sheet, never text drawn on the printer itself, so that a
// print or PDF looks exactly like the saved picture.
#include "printing/certificate.h"

#include "core/base/format.h"
#include "printing/output.h"
#include "printing/printer.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

#include <algorithm>

namespace ilvor::certificate {

namespace {

// Gives a printer the certificate's page: A4 landscape, 6 mm margins.
void page_setup(QPrinter& printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(6, 6, 6, 6),
                                      QPageLayout::Millimeter));
}

// The height of the certificate's smallest line of words in points.
constexpr double SMALLEST_WORDS_POINTS = detail::SMALLEST_WORDS / 10.0 / 25.4 * 72;

// The scale the certificate prints at on a page of this layout: its design (a
// whole A4 page on its side) fitted into the printable area.
double certificate_scale(const QPageLayout& layout)
{
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    return std::min(area.width() / (W / 10), area.height() / (H / 10));
}

bool legible(const QPageLayout& layout)
{
    return certificate_scale(layout) * SMALLEST_WORDS_POINTS >= printer::MIN_TEXT_POINTS;
}

}  // namespace

QString page_refusal(const QPageLayout& layout)
{
    if (!layout.isValid())
        return QStringLiteral("This page has no size to print on. Please choose a paper in Page setup.");
    if (QString margins = printer::margins_refusal(layout); !margins.isEmpty()) return margins;
    if (legible(layout)) return {};
    QStringList ways;
    QPageLayout turned = layout;
    turned.setOrientation(layout.orientation() == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (legible(turned))
        ways << (turned.orientation() == QPageLayout::Landscape ? QStringLiteral("turn the page on its side (Landscape)")
                                                                : QStringLiteral("stand the page upright (Portrait)"));
    QPageLayout narrow = layout;
    narrow.setUnits(QPageLayout::Millimeter);
    narrow.setMargins(QMarginsF(printer::MIN_MARGIN, printer::MIN_MARGIN, printer::MIN_MARGIN, printer::MIN_MARGIN));
    if (legible(narrow)) ways << QStringLiteral("make the margins narrower");
    return printer::too_small_refusal(layout, QStringLiteral("the certificate would print too small to read"), ways);
}

std::unique_ptr<QPrinter> new_printer()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    page_setup(*printer);
    return printer;
}

bool paint_on(QPrinter& printer, const CertificateInfo& info)
{
    const QRectF page(0, 0, printer.width(), printer.height());
    // The printable width in inches, read from the page layout rather than from
    // device pixels, which are rounded differently at each resolution.
    double inches = printer.pageLayout().paintRect(QPageLayout::Millimeter).width() / 25.4;
    if (inches <= 0) inches = page.width() / printer.logicalDpiX();
    const int width = std::max(1400, static_cast<int>(format::round_half_even(inches * PRINT_DPI)));
    const QImage picture = certificate_image(info, width);

    const double scale = std::min(page.width() / picture.width(), page.height() / picture.height());
    QRectF target(0, 0, picture.width() * scale, picture.height() * scale);
    target.moveCenter(page.center());

    QPainter p;
    if (!p.begin(&printer)) return false;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture);
    return p.end();
}

void save_certificate_pdf(const CertificateInfo& info, const QString& path)
{
    output::write_pdf(path, [&info](QPrinter& printer) {
        page_setup(printer);
        printer.setDocName(QStringLiteral("Certificate of Achievement - ") + info.student_name);
        paint_on(printer, info);
    });
}

}  // namespace ilvor::certificate

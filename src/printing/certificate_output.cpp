// The certificate on paper and in PDF files: one 300 dpi picture of the page
// on an A4 landscape sheet, never text drawn on the printer itself, so that a
// print or PDF looks exactly like the saved picture.
#include "printing/certificate.h"

#include "core/format.h"

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>

namespace ilvor::certificate {

std::unique_ptr<QPrinter> _printer()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(6, 6, 6, 6),
                                       QPageLayout::Millimeter));
    return printer;
}

bool _paint_on(QPrinter& printer, const CertificateInfo& info)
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

bool save_certificate_pdf(const CertificateInfo& info, const QString& path)
{
    // QPrinter cannot say whether its file was written, so it prints into a
    // private folder; the draft is checked, then saved beside the target and
    // moved into place, leaving an older file untouched on any failure.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return false;
    const QString draft = scratch.filePath(QStringLiteral("certificate.pdf"));
    {
        const std::unique_ptr<QPrinter> printer = _printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(draft);
        if (!_paint_on(*printer, info)) return false;
    }
    QFile written(draft);
    if (!written.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = written.readAll();
    if (!bytes.startsWith("%PDF-")) return false;

    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) return false;
    if (target.write(bytes) != bytes.size()) return false;
    return target.commit();
}

}  // namespace ilvor::certificate

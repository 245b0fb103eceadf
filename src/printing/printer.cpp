#include "printing/printer.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextDocument>

namespace ilvor::printer {

std::unique_ptr<QTextDocument> _document(const QString& html)
{
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(html);
    return document;
}

void _setup(QPrinter& printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
}

void save_pdf(const QString& html, const QString& path)
{
    const auto failed = [&path](const QString& why) {
        return FileError(QStringLiteral("The PDF file %1 could not be saved: %2").arg(QDir::toNativeSeparators(path), why));
    };

    // QPrinter reports no failure to write its file, so it prints into a private
    // folder first; the result is checked and then copied into place in one step.
    QTemporaryDir scratch;
    if (!scratch.isValid()) throw failed(scratch.errorString());
    const QString draft = scratch.filePath(QStringLiteral("document.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        _setup(printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(draft);
        _document(html)->print(&printer);
    }
    QFile written(draft);
    if (!written.open(QIODevice::ReadOnly)) throw failed(written.errorString());
    const QByteArray bytes = written.readAll();
    if (!bytes.startsWith("%PDF-")) throw failed(QStringLiteral("the document could not be printed"));

    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) throw failed(target.errorString());
    if (target.write(bytes) != bytes.size() || !target.commit()) throw failed(target.errorString());
}

}  // namespace ilvor::printer

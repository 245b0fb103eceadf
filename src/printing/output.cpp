#include "printing/output.h"

#include "core/base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>

namespace ilvor::output {

namespace {

FileError failed(const QString& what, const QString& path, const QString& reason)
{
    return FileError(QStringLiteral("%1 %2 could not be saved: %3").arg(what, QDir::toNativeSeparators(path), reason));
}

// Replaces the file at path with bytes through a file written beside it.
void replace_with(const QString& what, const QString& path, const QByteArray& bytes)
{
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) throw failed(what, path, target.errorString());
    if (target.write(bytes) != bytes.size() || !target.commit()) throw failed(what, path, target.errorString());
}

}  // namespace

void write_pdf(const QString& path, const PaintPages& paint)
{
    const QString what = QStringLiteral("The PDF file");
    // QPrinter reports no failure to write its file, so it prints into a private
    // folder first; the draft is checked and then put in place in one step.
    QTemporaryDir scratch;
    if (!scratch.isValid()) throw failed(what, path, scratch.errorString());
    const QString draft = scratch.filePath(QStringLiteral("document.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(draft);
        paint(printer);
    }  // the printer finishes its file when it goes
    QFile written(draft);
    if (!QFileInfo::exists(draft)) throw failed(what, path, QStringLiteral("the document could not be printed"));
    if (!written.open(QIODevice::ReadOnly)) throw failed(what, path, written.errorString());
    const QByteArray bytes = written.readAll();
    if (!bytes.startsWith("%PDF-")) throw failed(what, path, QStringLiteral("the document could not be printed"));
    replace_with(what, path, bytes);
}

void write_png(const QString& path, const QImage& picture)
{
    const QString what = QStringLiteral("The picture");
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) throw failed(what, path, target.errorString());
    QImageWriter writer(&target, "PNG");
    if (!writer.write(picture)) {
        // A failure of the file itself says more than the encoder's "device error".
        const QString reason = target.error() != QFileDevice::NoError ? target.errorString() : writer.errorString();
        throw failed(what, path, reason);
    }
    if (!target.commit()) throw failed(what, path, target.errorString());
}

}  // namespace ilvor::output

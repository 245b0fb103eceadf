#include "ui/print_preview.h"

#include "printing/printer.h"
#include "ui/theme.h"

#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace ilvor::printer {

void DialogRunner::reset()
{
    exec = [](QDialog& dialog) { return dialog.exec(); };
    save_file_name = [](QWidget* parent, const QString& caption, const QString& path, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, path, filter);
    };
}

DialogRunner& dialog_runner()
{
    static DialogRunner runner = [] {
        DialogRunner defaults;
        defaults.reset();
        return defaults;
    }();
    return runner;
}

void print_preview(QWidget* parent, const QString& html, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    _setup(printer);
    printer.setDocName(title);
    // Made before the dialog so that it outlives the dialog's last request for pages.
    const std::unique_ptr<QTextDocument> document = _document(html);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print - ") + title);
    dialog.setStyleSheet(theme::PREVIEW_STYLESHEET);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter* target) { document->print(target); });
    dialog.resize(900, 1000);
    dialog_runner().exec(dialog);
}

std::optional<QString> ask_and_save_pdf(QWidget* parent, const QString& html, const QString& suggested_name)
{
    QString path = dialog_runner().save_file_name(parent, QStringLiteral("Save as PDF"), suggested_name,
                                                  QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty()) return std::nullopt;
    if (!path.toLower().endsWith(QLatin1String(".pdf"))) path += QStringLiteral(".pdf");
    save_pdf(html, path);
    return path;
}

}  // namespace ilvor::printer

#include "ui/print_preview.h"

#include "printing/printer.h"
#include "ui/interaction.h"
#include "ui/screen_fit.h"
#include "ui/theme.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace ilvor::printer {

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
                     [&document](QPrinter* target) { interaction::guarded([&] { print_document(*document, *target); }); });
    screen_fit::resize_within(&dialog, QSize(900, 1000));
    interaction::exec(dialog);
}

std::optional<QString> ask_and_save_pdf(QWidget* parent, const QString& html, const QString& suggested_name)
{
    QString path = interaction::save_file(parent, QStringLiteral("Save as PDF"), suggested_name,
                                          QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty()) return std::nullopt;
    if (!path.toLower().endsWith(QLatin1String(".pdf"))) path += QStringLiteral(".pdf");
    save_pdf(html, path);
    return path;
}

}  // namespace ilvor::printer

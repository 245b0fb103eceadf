#include "printing/printer.h"

#include "printing/output.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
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
    const std::unique_ptr<QTextDocument> document = _document(html);
    output::write_pdf(path, [&document](QPrinter& printer) {
        _setup(printer);
        document->print(&printer);
    });
}

}  // namespace ilvor::printer

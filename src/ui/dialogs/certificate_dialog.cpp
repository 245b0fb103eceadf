/*
 * Shows a certificate as a picture and offers to print it, save it as a PDF or save it as a PNG.
 * The constructor paints the preview and ties the buttons to the actions. Both save buttons take
 * the same path: _ask_path gets a file name, an empty one ends the action, and _save_with runs the
 * writer and reports how it went. The dialog works on its own copy of the certificate's details,
 * so screen, paper and files show the same words.
 */
#include "ui/dialogs/certificate_dialog.h"

#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/base/places.h"
#include "printing/output.h"
#include "ui/base/interaction.h"
#include "ui/dialogs/print_preview.h"
#include "ui/base/screen_fit.h"
#include "ui/base/theme.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ilvor::certificate_dialog {

using certificate::CertificateInfo;

namespace {

const QString ELLIPSIS = QString(QChar(0x2026));

}  // namespace

void print_certificate(QWidget* parent, const CertificateInfo& info)
{
    // The printer lives until this function returns, which is after the modal preview has closed,
    // so the preview and the painting callback can both hold references.
    const std::unique_ptr<QPrinter> printer = certificate::new_printer();
    printer->setDocName(info.student_name + QStringLiteral(" - certificate"));
    // Each request paints afresh on the printer it names, in its current page set-up.
    print_preview::run_preview(parent, *printer, info.student_name + QStringLiteral(" - certificate"), QSize(1100, 820),
                               certificate::page_refusal,
                               [&info](QPrinter& target) { certificate::paint_on(target, info); });
}

QString certificate_file_name(const CertificateInfo& info, const QString& ext)
{
    // The ending is added before the name is made safe, so the whole name is treated at once:
    // "Ana" with "pdf" goes in as "Ana - certificate.pdf".
    return format::safe_file_name(info.student_name + QStringLiteral(" - certificate.") + ext);
}

CertificateDialog::CertificateDialog(QWidget* parent, const CertificateInfo& info) : QDialog(parent), info_(info)
{
    setWindowTitle(QStringLiteral("Certificate - ") + info_.student_name);
    auto* layout = new QVBoxLayout(this);

    auto* picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    // At most 1000 pixels wide, and smaller where the screen's free area (less
    // the dialog's margins and button row) is smaller, so the buttons stay on screen.
    const QSize chrome(40, 110);
    // The chrome is added before fitting and taken off afterwards, because the screen has to hold
    // the whole dialog. If 1040 by 700 fits, the picture gets 1000 by 590.
    const QSize room =
        screen_fit::fitted_size(QSize(1000, 1000) + chrome, screen_fit::available_area(this)) - chrome;
    QImage image = certificate::certificate_image(info_, 1000);
    // Scaling happens just when the picture is too big, since scaled() would also enlarge a
    // smaller one. In a room of 1000 by 590, a picture of 1000 by 700 becomes about 843 by 590.
    if (image.width() > room.width() || image.height() > room.height())
        image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture->setPixmap(QPixmap::fromImage(image));
    // The picture's words, for a screen reader.
    picture->setAccessibleName(QStringLiteral("Certificate of Achievement for ") + info_.student_name);
    picture->setAccessibleDescription(certificate::certificate_words(info_).join(QLatin1Char('\n')));
    layout->addWidget(picture);

    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* print = new QPushButton(QStringLiteral("Print") + ELLIPSIS, this);
    print->setObjectName(QStringLiteral("Primary"));
    auto* pdf = new QPushButton(QStringLiteral("Save as PDF") + ELLIPSIS, this);
    auto* png = new QPushButton(QStringLiteral("Save as picture") + ELLIPSIS, this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* button : {print, pdf, png, close}) row->addWidget(button);
    layout->addLayout(row);

    connect(print, &QPushButton::clicked, this, interaction::guard([this] { print_certificate(this, info_); }));
    connect(pdf, &QPushButton::clicked, this, interaction::guard([this] { _save_pdf(); }));
    connect(png, &QPushButton::clicked, this, interaction::guard([this] { _save_png(); }));
    connect(close, &QPushButton::clicked, this, interaction::guard([this] { accept(); }));
    print->setFocus();
}


QString CertificateDialog::_ask_path(const QString& caption, const QString& ext, const QString& filter)
{
    return interaction::save_file(this, caption, certificate_file_name(info_, ext), filter);
}

void CertificateDialog::_save_with(const std::function<void()>& write)
{
    // Only a FileError is answered here, and it skips the "Saved." message. Other exceptions pass
    // on to the guard around the button's slot.
    try {
        write();
    } catch (const FileError& e) {
        interaction::warning(this, places::APP_NAME,
                             QStringLiteral("The certificate could not be saved. Please choose another place.\n\n") +
                                 e.message());
        return;
    }
    interaction::information(this, places::APP_NAME, QStringLiteral("Saved."));
}

void CertificateDialog::_save_pdf()
{
    const QString path =
        _ask_path(QStringLiteral("Save as PDF"), QStringLiteral("pdf"), QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty()) return;
    _save_with([&] { certificate::save_certificate_pdf(info_, path); });
}

void CertificateDialog::_save_png()
{
    const QString path =
        _ask_path(QStringLiteral("Save as picture"), QStringLiteral("png"), QStringLiteral("Pictures (*.png)"));
    if (path.isEmpty()) return;
    // Painted anew at 3000 instead of enlarging the preview's picture, so the saved file stays
    // sharp. The painting runs inside the writer, before _save_with returns.
    _save_with([&] { output::write_png(path, certificate::certificate_image(info_, 3000)); });
}

}  // namespace ilvor::certificate_dialog

#pragma once
// The window in which a certificate is seen, printed and saved as a PDF or a
// PNG picture, and the certificate's print preview. Modal windows, message
// boxes and file questions go through the interaction (ui/base/interaction), so
// that tests can answer them.

#include "printing/certificate.h"

#include <QDialog>
#include <QString>

#include <functional>

class QWidget;

namespace ilvor::certificate_dialog {

// Shows the certificate in the modal A4 landscape print preview, from which
// the user prints; returns when the preview is closed.
void print_certificate(QWidget* parent, const certificate::CertificateInfo& info);

// The name a saved certificate is offered under: "<name> - certificate.<ext>",
// made safe as a file name (no folder).
QString certificate_file_name(const certificate::CertificateInfo& info, const QString& ext);

class CertificateDialog : public QDialog {
    Q_OBJECT
public:
    CertificateDialog(QWidget* parent, const certificate::CertificateInfo& info);

private:
    // "Save as PDF…": asks for a file and writes the certificate there.
    void _save_pdf();
    // "Save as picture…": asks for a file and writes a 3000-pixel PNG there.
    void _save_png();
    // Asks for a file; the path with ext appended when it lacks it, or "" when
    // the user cancelled.
    QString _ask_path(const QString& caption, const QString& ext, const QString& filter);
    // Runs write; "Saved." after it, or a warning with the reason when it
    // raises a FileError.
    void _save_with(const std::function<void()>& write);

    const certificate::CertificateInfo info_;
};

}  // namespace ilvor::certificate_dialog

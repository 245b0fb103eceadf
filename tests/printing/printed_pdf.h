#pragma once
// What poppler's tools read from a printed PDF file: its text and its pages
// as pictures.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace ilvor::testing {

// The text of a PDF file as poppler's pdftotext reads it; none when the tool is missing.
inline std::optional<QString> pdf_text(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return std::nullopt;
    QProcess run;
    run.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!run.waitForFinished(60000) || run.exitCode() != 0) return QString();
    return QString::fromUtf8(run.readAllStandardOutput());
}

// The pages of a PDF file as grey pictures drawn by poppler's pdftoppm at dpi
// dots an inch; none when the tool is missing.
inline std::optional<std::vector<QImage>> pdf_pages(const QString& pdf, int dpi)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty()) return std::nullopt;
    QTemporaryDir folder;
    QProcess run;
    run.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), pdf,
                     folder.filePath(QStringLiteral("page"))});
    std::vector<QImage> pages;
    if (!run.waitForFinished(120000) || run.exitCode() != 0) return pages;
    // page-1.pgm, or page-01.pgm once there are ten pages: in order either way.
    for (const QString& name : QDir(folder.path()).entryList({QStringLiteral("page-*.pgm")}, QDir::Files, QDir::Name))
        pages.emplace_back(folder.filePath(name));
    return pages;
}

}  // namespace ilvor::testing

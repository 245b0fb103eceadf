#pragma once
// What poppler's tools read from a printed PDF file: its text and its pages
// as pictures.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ilvor::testing {

// The path of a tool a test cannot do without; when it is not installed, the
// test fails, naming it (scripts/deps.sh installs poppler-utils, which has
// pdftotext and pdftoppm).
inline QString needed_tool(const QString& name)
{
    const QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty())
        ADD_FAILURE() << name.toStdString() << " is not installed (it comes with poppler-utils, which scripts/deps.sh installs)";
    return tool;
}

// What a needed tool writes on its output when run with `arguments`: none when
// it is not installed (the test failed, naming it), empty when it failed.
inline std::optional<QByteArray> tool_output(const QString& name, const QStringList& arguments)
{
    const QString tool = needed_tool(name);
    if (tool.isEmpty()) return std::nullopt;
    QProcess run;
    run.start(tool, arguments);
    if (!run.waitForFinished(120000) || run.exitCode() != 0) {
        ADD_FAILURE() << name.toStdString() << " failed: " << run.readAllStandardError().toStdString();
        return QByteArray();
    }
    return run.readAllStandardOutput();
}

// The text of a PDF file as poppler's pdftotext reads it; none when the tool
// is missing (the test failed, naming it).
inline std::optional<QString> pdf_text(const QString& pdf)
{
    const std::optional<QByteArray> text =
        tool_output(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!text) return std::nullopt;
    return QString::fromUtf8(*text);
}

// The pages of a PDF file as grey pictures drawn by poppler's pdftoppm at dpi
// dots an inch; none when the tool is missing (the test failed, naming it).
inline std::optional<std::vector<QImage>> pdf_pages(const QString& pdf, int dpi)
{
    QTemporaryDir folder;
    const std::optional<QByteArray> ran = tool_output(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), pdf, folder.filePath(QStringLiteral("page"))});
    if (!ran) return std::nullopt;
    std::vector<QImage> pages;
    // page-1.pgm, or page-01.pgm once there are ten pages: in order either way.
    for (const QString& name : QDir(folder.path()).entryList({QStringLiteral("page-*.pgm")}, QDir::Files, QDir::Name))
        pages.emplace_back(folder.filePath(name));
    return pages;
}

}  // namespace ilvor::testing

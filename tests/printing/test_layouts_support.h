#pragma once
// Shared by the printed-document tests: the fixture paper with one question of
// every type, and a private temporary folder for the drawing cache.

#include "app/startup.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "printing/printer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace ilvor::testing {

inline paper::LoadedPaper all_types_paper()
{
    return paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
}

// Result records for every question: right, wrong, half right and waiting in turn.
inline std::map<QString, storage::StoredAnswer> mixed_results(const paper::Paper& paper)
{
    std::map<QString, storage::StoredAnswer> out;
    int i = 0;
    for (const paper::Question& q : paper.questions()) {
        storage::StoredAnswer record;
        switch (i++ % 4) {
        case 0: record.score = q.marks; record.response = "an answer"; break;
        case 1: record.score = 0.0; break;
        case 2: record.score = q.marks / 2; record.response = "a longer answer that a child wrote"; break;
        default: record.status = grading::QUEUED; record.response = "to be read by a parent";
        }
        out[q.id] = record;
    }
    return out;
}

// Points TMPDIR (and so the drawing cache) at a fresh folder while it lives.
class ScopedTempFolder {
public:
    ScopedTempFolder() : saved_(qgetenv("TMPDIR"))
    {
        EXPECT_TRUE(root_.isValid());
        qputenv("TMPDIR", QFile::encodeName(root_.path()));
    }
    ~ScopedTempFolder()
    {
        if (saved_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved_);
    }
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    QString path() const { return root_.path(); }

private:
    QTemporaryDir root_;
    QByteArray saved_;
};

// The program's font substitutions while it lives ("Segoe UI" drawn with the
// faces this computer has, as the running program draws it), the earlier ones after.
class ScopedProgramFonts {
public:
    ScopedProgramFonts()
    {
        for (const QString& family : QFont::substitutions()) saved_[family] = QFont::substitutes(family);
        look::substitute_fonts();
    }
    ~ScopedProgramFonts()
    {
        for (const QString& family : QFont::substitutions()) QFont::removeSubstitutions(family);
        for (const auto& [family, faces] : saved_) QFont::insertSubstitutions(family, faces);
    }
    ScopedProgramFonts(const ScopedProgramFonts&) = delete;
    ScopedProgramFonts& operator=(const ScopedProgramFonts&) = delete;

private:
    std::map<QString, QStringList> saved_;
};

// A high-resolution PDF printer set up as the program sets up its printers,
// with the program's fonts and a private drawing cache.
class PrintedDocumentTest : public ::testing::Test {
protected:
    PrintedDocumentTest()
    {
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer::setup(printer_);
    }
    ScopedTempFolder drawings_;
    ScopedProgramFonts fonts_;
    QPrinter printer_{QPrinter::HighResolution};
};

}  // namespace ilvor::testing

// A picture a printed document cannot take: every document that shows a
// paper's pictures says why where the picture would stand, in the words the
// screen says, and never leaves it out without a word nor puts the paper's
// path where a picture goes.
#include "core/papers/assets.h"
#include "printing/drawings.h"
#include "printing/layouts.h"
#include "printing/picture_file.h"
#include "printing/printed_pdf.h"
#include "printing/printer.h"
#include "printing/test_layouts_support.h"
#include "support/claimed_png.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace ilvor;

namespace {

// A kind of file the picture reader refuses, made small: its name in the
// paper's assets, and a part of the reason the reader gives.
struct Refusal {
    const char* file;
    const char* why;
    std::function<void(const QString& path)> make;
};

const Refusal REFUSALS[] = {
    {"garbage.png", "not a picture",
     [](const QString& path) { ilvor::testing::write_file(path, "no picture here, only words"); }},
    {"huge.png", "more pixels than",
     [](const QString& path) { ilvor::testing::write_png_claiming(path, 100000, 100000); }},
    {"pipe.png", "a named pipe",
     [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
};

// The documents that show a paper's pictures, with how many picture places
// each has when every picture but one of the picture-choice question's is
// refused: the blank paper shows the pictures of both choice questions (2 +
// 2), the sort items (2), the tap and label pictures and the spelling
// question's; the key adds the tap picture drawn round; a result sheet shows
// the choices (2 + 2), the label picture, the spelling question's, and the
// tap picture once, drawn round with the key.
struct Document {
    const char* name;
    QString html;
    int refused;
};

class RefusedPictures : public ::testing::Test {
protected:
    RefusedPictures()
    {
        // A folder whose name a document would read as markup.
        folder_ = root_.filePath(QStringLiteral("it's <b>"));
        EXPECT_TRUE(QDir().mkpath(folder_ + QStringLiteral("/assets")));
        EXPECT_TRUE(QFile::copy(QStringLiteral(ILVOR_FIXTURES_DIR "/assets/cat.png"), folder_ + QStringLiteral("/assets/cat.png")));
        loaded_.paper.base_dir = folder_;
    }

    // Every picture of the paper at assets/file, but the picture-choice
    // question's dog, which stays a picture that prints.
    void every_picture_is(const QString& file)
    {
        const std::optional<QString> rel = QStringLiteral("assets/") + file;
        for (paper::Section& section : loaded_.paper.sections)
            for (paper::Question& q : section.questions) {
                if (q.image) q.image = rel;
                for (auto* list : {&q.options, &q.items})
                    for (paper::Choice& choice : *list)
                        if (choice.image) choice.image = choice.id == QLatin1String("dog") ? QStringLiteral("assets/cat.png") : rel;
            }
    }

    std::vector<Document> documents() const
    {
        const paper::Paper& paper = loaded_.paper;
        const paper::AnswerKey* key = &loaded_.key;
        return {{"blank paper", layouts::question_paper_html(paper), 9},
                {"answer key", layouts::question_paper_html(paper, std::nullopt, key), 10},
                {"result sheet", layouts::result_html(paper, QStringLiteral("Asha"), {}, 0, 26), 7},
                {"result sheet with key", layouts::result_html(paper, QStringLiteral("Asha"), {}, 0, 26, std::nullopt, key), 7}};
    }

    // What the screen says in place of the picture at rel of the paper.
    QString screen_words(const QString& rel) const
    {
        const std::optional<QString> path = assets::file_inside(folder_, rel);
        EXPECT_TRUE(path);
        const picture_file::Shown shown = picture_file::show(path.value_or(QString()), QSize());
        EXPECT_FALSE(shown.refused.isEmpty());
        return picture_file::refused_words(shown.refused);
    }

    ilvor::testing::ScopedTempFolder drawings_;
    QTemporaryDir root_;
    QString folder_;
    paper::LoadedPaper loaded_ = ilvor::testing::all_types_paper();
};

QStringList image_sources(const QString& html)
{
    static const QRegularExpression src(QStringLiteral("<img src=[\"']([^\"']*)[\"']"));
    QStringList out;
    for (auto it = src.globalMatch(html); it.hasNext();) out << it.next().captured(1);
    return out;
}

}  // namespace

TEST_F(RefusedPictures, EveryDocumentSaysWhyWhereThePictureWouldStand)
{
    const QString cache = QDir(drawings_.path()).filePath(QStringLiteral("ilvor-drawings/"));
    const QString cat = drawings::paper_picture_png(folder_ + QStringLiteral("/assets/cat.png"));
    for (const Refusal& refusal : REFUSALS) {
        refusal.make(folder_ + QStringLiteral("/assets/") + QLatin1String(refusal.file));
        every_picture_is(QLatin1String(refusal.file));
        const QString words = screen_words(QStringLiteral("assets/") + QLatin1String(refusal.file));
        EXPECT_TRUE(words.contains(QLatin1String(refusal.why))) << words.toStdString();
        for (const Document& document : documents()) {
            SCOPED_TRACE(std::string(refusal.file) + " in the " + document.name);
            const QString text = printer::document(document.html)->toPlainText();
            EXPECT_EQ(text.count(words), document.refused);
            // The folder's name is text in the note, never markup.
            EXPECT_FALSE(document.html.contains(QStringLiteral("<b>/assets")));
            // Every image is a picture the program made or checked; the
            // picture that is no refused one still prints.
            const QStringList sources = image_sources(document.html);
            for (const QString& source : sources) EXPECT_TRUE(source.startsWith(cache)) << source.toStdString();
            EXPECT_TRUE(sources.contains(cat));
        }
    }
}

// The printed PDF's page holds the note as text, as the document does.
TEST_F(RefusedPictures, ThePrintedPageSaysWhy)
{
    const Refusal& garbage = REFUSALS[0];
    garbage.make(folder_ + QStringLiteral("/assets/") + QLatin1String(garbage.file));
    every_picture_is(QLatin1String(garbage.file));
    const QString pdf = root_.filePath(QStringLiteral("paper.pdf"));
    printer::save_pdf(layouts::question_paper_html(loaded_.paper), pdf);
    const std::optional<QString> text = ilvor::testing::pdf_text(pdf);
    ASSERT_TRUE(text.has_value());
    // Compared without spaces, as the page breaks the long note into lines,
    // nor hyphens, which the reader drops at a line's end, and with the
    // font's ligatures ("fi") read as their letters.
    static const QRegularExpression space(QStringLiteral("[\\s-]+"));
    const QString words = screen_words(QStringLiteral("assets/") + QLatin1String(garbage.file)).remove(space);
    const QString printed = text->normalized(QString::NormalizationForm_KC).remove(space);
    EXPECT_EQ(printed.count(words), 9) << text->toStdString();
}

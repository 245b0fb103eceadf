// Every sample paper's blank paper, answer key and result sheet printed to PDF
// on every page size the program prints on, and read back with poppler's
// pdftotext: every word of the document is printed, whole, inside the page's
// body, every block that fits one page is printed on one page, and every
// picture on the page of the words that ask about it; or, on a page too short
// for a question's words with its picture, the document is refused so.
#include "core/base/errors.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "printing/layouts.h"
#include "printing/printer.h"
#include "support/paper_file.h"
#include "support/sample_papers.h"
#include "support/qt_printers.h"
#include "laid_out_words.h"
#include "printed_pdf.h"
#include "test_layouts_support.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QXmlStreamReader>
#include <QHash>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

using namespace ilvor;
using ilvor::testing::mixed_results;

namespace {

struct PageSize {
    QPageSize::PageSizeId id;
    QPageLayout::Orientation orientation;
    double margin;  // on every side, in millimetres
    // A page shorter than A5 on its side, on which a question's words with
    // its picture may not fit: it may refuse a document for that, in those
    // words, with nothing written. Every other page prints every document.
    bool short_page = false;
};

constexpr double MARGIN_MM = 15;  // as printer::setup sets them

QPageLayout layout_of(const PageSize& size)
{
    return QPageLayout(QPageSize(size.id), size.orientation, QMarginsF(size.margin, size.margin, size.margin, size.margin),
                       QPageLayout::Millimeter);
}

// The papers swept: the common ones and the larger ones the program prints at
// full size.
const QPageSize::PageSizeId SWEPT_SIZES[] = {QPageSize::A4, QPageSize::Letter, QPageSize::Legal, QPageSize::A5,
                                             QPageSize::A3, QPageSize::Tabloid, QPageSize::B4};

// The room a page gives a document, in the document's pixels: its column
// across, its body down (the strip of the page number left out), and the
// scale it prints at.
struct Room {
    double column;
    double body;
    double scale;
};

Room room_of(const QPageLayout& layout)
{
    const double scale = printer::page_scale(layout);
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    return {mm.width() * 96 / 25.4 / scale, (mm.height() * 96 / 25.4 - 30) / scale, scale};
}

// The pages the program prints on, the one list every check below goes
// through: each size swept either way up at its own margins, a page it
// takes only with narrower margins (A5 upright) at the widest it takes, and
// of all the pages the printer keeps (printer::kept_pages, some 170) those
// at the ends of what a page changes in a document's layout: the smallest
// scale, under which a picture shrinks no further, and the widest column.
// A page narrower than the printed column prints it scaled down, so no
// kept page lays a document out narrower than A4 upright does; and none is
// scaled smaller or laid out wider than the two ends. Bodies run from that
// of A5 on its side up, and of the kept pages with shorter bodies
// (envelopes on their side, down to some 200 pixels) the shortest is swept.
// (Sweeping every kept page takes about two hours of a processor's time:
// ILVOR_SWEEP_ALL set sweeps them all, ILVOR_SWEEP_SHORT every short one.)
const std::vector<PageSize>& kept_sizes()
{
    static const std::vector<PageSize> sizes = [] {
        std::vector<PageSize> out;
        const std::vector<QPageLayout> kept = printer::kept_pages();
        const double a5 = room_of(layout_of({QPageSize::A5, QPageLayout::Landscape, MARGIN_MM})).body;
        const auto short_page = [a5](const QPageLayout& layout) { return room_of(layout).body < a5 - 0.5; };
        const bool all = qEnvironmentVariableIsSet("ILVOR_SWEEP_ALL");
        if (all || qEnvironmentVariableIsSet("ILVOR_SWEEP_SHORT")) {
            for (const QPageLayout& layout : kept)
                if (all || short_page(layout))
                    out.push_back({layout.pageSize().id(), layout.orientation(), MARGIN_MM, short_page(layout)});
            return out;
        }
        for (const QPageSize::PageSizeId id : SWEPT_SIZES)
            for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape})
                for (double margin = MARGIN_MM; margin >= printer::MIN_MARGIN; --margin)
                    if (printer::page_refusal(layout_of({id, orientation, margin})).isEmpty()) {
                        out.push_back({id, orientation, margin});
                        break;
                    }
        const auto least = [&kept](auto measure) {
            return *std::min_element(kept.begin(), kept.end(), [&measure](const QPageLayout& a, const QPageLayout& b) {
                return measure(room_of(a)) < measure(room_of(b));
            });
        };
        for (const QPageLayout& end : {least([](const Room& r) { return r.scale; }),
                                       least([](const Room& r) { return -r.column; }),
                                       least([](const Room& r) { return r.body; })}) {
            const PageSize size{end.pageSize().id(), end.orientation(), MARGIN_MM, short_page(end)};
            if (std::none_of(out.begin(), out.end(), [&size](const PageSize& s) {
                    return s.id == size.id && s.orientation == size.orientation && s.margin == size.margin;
                }))
                out.push_back(size);
        }
        return out;
    }();
    return sizes;
}

QString size_name(const PageSize& size)
{
    return QPageSize::name(size.id) +
           (size.orientation == QPageLayout::Landscape ? QStringLiteral(" landscape") : QString()) +
           (size.margin == MARGIN_MM ? QString() : QStringLiteral(" at %1 mm").arg(size.margin));
}

constexpr double FOOTER_PT = 30 * 72.0 / 96;  // the strip for the page number

// The room, in the document's pixels, that the tables of a block keep at the
// top and the foot of a page beyond their heights: the toolkit lays a table's
// content out between a page's edges less the margins, borders and padding of
// every table round it. A block shorter than a page's body by this much fits
// one page.
constexpr double TABLE_EDGES = 32;

// The table cell a paragraph stands in itself (not in a table inside it):
// the table, by where it starts, and the cell's row and column.
using Cell = std::tuple<int, int, int>;

// A word of the document: its text, the top-level block (frame) it lies in
// (-1 outside every block), the part of the block (a table in it: a question,
// an answer) it lies in, by where the part starts (-1 outside every part: a
// heading), its cell, and how many pictures come before it.
struct Word {
    QString text;
    int block;
    int part;
    Cell cell;
    int pictures_before;
};

// Where a picture stands: its block, part and cell.
struct PicturePlace {
    int block;
    int part;
    Cell cell;
};

// The document's words and pictures in order.
struct DocumentText {
    std::vector<Word> words;
    std::vector<PicturePlace> pictures;
};

// Whether pdftotext reads the word back as it was printed: Devanagari is
// read back with its vowel signs apart and some of its letters lost, so
// its words are checked in the laid-out document alone.
bool read_back(const QString& word)
{
    return std::none_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; });
}

// The words of a text: what lies between spaces of any kind (line breaks,
// no-break spaces), pictures left out. A zero-width space marks where a word
// too wide for its column was broken into pieces on purpose: a document's
// text is split there (pieces_apart), since the PDF prints each piece on a
// line of its own, and a PDF's text read over it.
QStringList words_of(const QString& text, bool pieces_apart = false)
{
    QStringList out;
    QString word;
    // (The PDF's font writes "fi" and "ff" as one letter, the ligature.)
    for (const QChar c : text.normalized(QString::NormalizationForm_KC) + QLatin1Char(' ')) {
        if (c == QChar(0x200B) && !pieces_apart) continue;
        if (c.isSpace() || c == QChar::ObjectReplacementCharacter || c == QChar(0x200B)) {
            if (!word.isEmpty()) out << word;
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// The document's words and pictures in order (a picture stands in its text
// as the object character).
DocumentText document_text(const QTextDocument& document)
{
    const QList<QTextFrame*> blocks = document.rootFrame()->childFrames();
    DocumentText out;
    for (QTextBlock paragraph = document.begin(); paragraph.isValid(); paragraph = paragraph.next()) {
        QTextFrame* frame = QTextCursor(paragraph).currentFrame();
        QTextFrame* part = nullptr;
        while (frame && frame->parentFrame() && frame->parentFrame() != document.rootFrame()) {
            part = frame;
            frame = frame->parentFrame();
        }
        const int block = frame ? static_cast<int>(blocks.indexOf(frame)) : -1;
        Cell cell{-1, -1, -1};
        if (const QTextTable* table = QTextCursor(paragraph).currentTable()) {
            const QTextTableCell at = table->cellAt(paragraph.position());
            cell = {table->firstPosition(), at.row(), at.column()};
        }
        const PicturePlace place{block, part ? part->firstPosition() : -1, cell};
        const QStringList pieces = paragraph.text().split(QChar::ObjectReplacementCharacter);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) out.pictures.push_back(place);
            for (const QString& word : words_of(pieces[i], true))
                out.words.push_back({word, block, place.part, cell, static_cast<int>(out.pictures.size())});
        }
    }
    return out;
}

// How high each block is laid out on the printer's column without pages.
std::vector<double> natural_heights(const QTextDocument& paged)
{
    const std::unique_ptr<QTextDocument> copy(paged.clone());
    copy->documentLayout()->setPaintDevice(paged.documentLayout()->paintDevice());
    copy->setPageSize(QSizeF(paged.pageSize().width(), 1e7));
    for (QTextFrame* frame : copy->rootFrame()->childFrames()) {
        QTextFrameFormat format = frame->frameFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        frame->setFrameFormat(format);
    }
    std::vector<double> out;
    for (const printer::Extent& block : printer::block_extents(*copy)) out.push_back(block.bottom - block.top);
    return out;
}

// A word as pdftotext reads it from the PDF: its text, page (from 0), box in
// points and whether a new line starts with it.
struct PrintedWord {
    QString text;
    int page;
    QRectF box;
    bool starts_line;
};

struct PrintedPage {
    QSizeF size;
    std::vector<PrintedWord> words;
};

// The PDF's pages and their words, with lines and boxes as pdftotext's
// layout of them finds them (-bbox-layout): flows, blocks, lines, words.
std::optional<std::vector<PrintedPage>> printed_words(const QString& pdf)
{
    const std::optional<QByteArray> xml = ilvor::testing::tool_output(QStringLiteral("pdftotext"),
                                                   {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    if (!xml) return std::nullopt;
    std::vector<PrintedPage> pages;
    QXmlStreamReader reader(*xml);
    bool new_line = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const auto number = [&reader](const char* name) { return reader.attributes().value(QLatin1String(name)).toDouble(); };
        if (reader.name() == QLatin1String("page")) {
            pages.push_back({QSizeF(number("width"), number("height")), {}});
        } else if (reader.name() == QLatin1String("line")) {
            new_line = true;
        } else if (reader.name() == QLatin1String("word") && !pages.empty()) {
            const QRectF box(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            const int page = static_cast<int>(pages.size()) - 1;
            for (const QString& word : words_of(reader.readElementText())) {
                pages.back().words.push_back({word, page, box, new_line});
                new_line = false;
            }
        }
    }
    return pages;
}

// The page (from 0) of every picture the PDF draws, in the order drawn, as
// poppler's pdfimages lists them.
std::optional<std::vector<int>> printed_pictures(const QString& pdf)
{
    const std::optional<QByteArray> list = ilvor::testing::tool_output(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!list) return std::nullopt;
    std::vector<int> out;
    // Two lines of headings, then one line a picture: page, number, type, ...
    for (const QByteArray& line : list->split('\n').mid(2)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 2 && fields[2] == "image") out.push_back(fields[0].toInt() - 1);
    }
    return out;
}

// Whether text may break between position and the character before it: at a
// space, after a hyphen, wherever Unicode's line breaking allows.
bool breaks_at(const QString& text, qsizetype position)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    breaks.setPosition(position);
    return breaks.isAtBoundary();
}

// What a check of one printed document found, line by line.
struct Findings {
    QStringList cut;      // "Bir / d": a word broken where it has no break
    QStringList missing;  // words of the document the PDF lacks
    QStringList outside;  // words printed past the body (its side, the strip of the page number, the margins)
    QStringList twice;    // words printed more often than the document has them
    QStringList split;    // blocks that fit one page, printed on two
    QStringList parted;   // pictures printed on another page than the words before them
    QString refused;      // the refusal the document was refused in, with nothing written
};

using Counts = QHash<QString, int>;

Counts counted(const std::vector<QString>& words)
{
    Counts out;
    for (const QString& word : words) ++out[word];
    return out;
}

// Joins each word that a line ends with and the word the next line starts
// with where the two make one word of the document that neither is alone; a
// cut where the word has no break is found. The printed words, joined.
std::vector<PrintedWord> joined_words(const std::vector<PrintedWord>& printed, const Counts& source, Findings& found)
{
    std::vector<PrintedWord> out;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        PrintedWord word = printed[i];
        while (i + 1 < printed.size()) {
            const QString& next = printed[i + 1].text;
            const QString whole = word.text + next;
            // (A word too long for any line runs on over more than two, and
            // pdftotext reads its letters apart where it may break.)
            const bool starts_word = !source.contains(word.text) &&
                                     std::any_of(source.keyBegin(), source.keyEnd(),
                                                 [&whole](const QString& w) { return w.startsWith(whole); });
            if (!printed[i + 1].starts_line) {
                if (!starts_word) break;
            } else {
                if (!starts_word && (!source.contains(whole) || (source.contains(word.text) && source.contains(next))))
                    break;
                if (!breaks_at(whole, word.text.size())) found.cut << word.text + QStringLiteral(" / ") + next;
            }
            word.text = whole;
            ++i;
        }
        out.push_back(word);
    }
    return out;
}

// A printed word that is no word of the document as the document's words it
// is made of, where pdftotext reads neighbouring cells ("4", "+", "3") as one
// word; the word itself when it is not.
QStringList known_parts(const QString& word, const Counts& source)
{
    if (source.contains(word)) return {word};
    for (qsizetype i = 1; i < word.size(); ++i) {
        if (!source.contains(word.left(i))) continue;
        const QStringList rest = known_parts(word.mid(i), source);
        if (source.contains(rest.front()) || rest.size() > 1) return QStringList{word.left(i)} + rest;
    }
    return {word};
}

// Prints html on a PDF page of the size and checks the printed file against the document.
// Words in unread are left out of what is read back from the PDF.
std::optional<Findings> check_printed(const QString& html, const PageSize& size, const QString& pdf,
                                      const QStringList& unread = {})
{
    const auto checked = [&unread](const QString& word) { return read_back(word) && !unread.contains(word); };
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(layout_of(size));
    const std::unique_ptr<QTextDocument> document = printer::document(html);
    QFile::remove(pdf);
    try {
        printer::print_document(*document, printer);
    } catch (const ValueError& refusal) {
        EXPECT_FALSE(QFileInfo::exists(pdf)) << "a refused document was written";
        Findings found;
        found.refused = refusal.message();
        return found;
    }

    // The same document laid out as the printer laid it out, for its words and blocks.
    QPrinter measure(QPrinter::HighResolution);
    measure.setOutputFormat(QPrinter::PdfFormat);
    measure.setPageLayout(printer.pageLayout());
    const printer::Pages pages = printer::paginate(*document, measure);
    const DocumentText text = document_text(*document);
    const std::vector<Word>& source = text.words;
    const std::vector<double> heights = natural_heights(*document);

    const std::optional<std::vector<PrintedPage>> read = printed_words(pdf);
    const std::optional<std::vector<int>> pictures = printed_pictures(pdf);
    if (!read || !pictures) return std::nullopt;
    Findings found;
    found.cut << ilvor::testing::words_cut(*document);
    std::vector<PrintedWord> printed;
    const double margin = size.margin * 72 / 25.4;
    for (std::size_t p = 0; p < read->size(); ++p) {
        const PrintedPage& page = (*read)[p];
        const QRectF body(margin, margin, page.size.width() - 2 * margin, page.size.height() - 2 * margin - FOOTER_PT);
        for (const PrintedWord& word : page.words) {
            // The page number stands alone in the strip under the body.
            if (word.text == QString::number(p + 1) && word.box.top() >= body.bottom() - 1) continue;
            // (A word wholly in the margins is clipped away on paper, but a
            // search or a screen reader still finds it.)
            const QRectF room = body.adjusted(-1, -1, 1, 1);
            if (word.box.left() < room.left() || word.box.right() > room.right() || word.box.top() < room.top() ||
                word.box.bottom() > room.bottom())
                found.outside << QStringLiteral("page %1: %2 at (%3, %4)-(%5, %6)")
                                     .arg(p + 1)
                                     .arg(word.text)
                                     .arg(word.box.left(), 0, 'f', 0)
                                     .arg(word.box.top(), 0, 'f', 0)
                                     .arg(word.box.right(), 0, 'f', 0)
                                     .arg(word.box.bottom(), 0, 'f', 0);
            printed.push_back(word);
        }
    }
    std::vector<QString> all;
    std::vector<std::vector<QString>> blocks(heights.size());
    for (const Word& word : source) {
        if (!checked(word.text)) continue;
        all.push_back(word.text);
        if (word.block >= 0 && word.block < static_cast<int>(blocks.size())) blocks[word.block].push_back(word.text);
    }
    const Counts wanted = counted(all);
    const std::vector<PrintedWord> joined = joined_words(printed, wanted, found);
    std::vector<QString> printed_texts;
    std::vector<std::vector<QString>> page_texts(read->size());
    for (const PrintedWord& word : joined) {
        if (!checked(word.text)) continue;
        for (const QString& part : known_parts(word.text, wanted)) {
            printed_texts.push_back(part);
            page_texts[word.page].push_back(part);
        }
    }
    const Counts got = counted(printed_texts);
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        if (got.value(it.key()) < it.value())
            found.missing << QStringLiteral("%1 (%2 of %3)").arg(it.key()).arg(got.value(it.key())).arg(it.value());
    for (auto it = got.begin(); it != got.end(); ++it)
        if (wanted.contains(it.key()) && it.value() > wanted.value(it.key()))
            found.twice << QStringLiteral("%1 (%2 of %3)").arg(it.key()).arg(it.value()).arg(wanted.value(it.key()));

    // Every block that fits a page's body: all its words on one page.
    std::vector<Counts> on_page;
    for (const std::vector<QString>& texts : page_texts) on_page.push_back(counted(texts));
    const double pixel = measure.logicalDpiY() / 96.0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (heights[b] + TABLE_EDGES * pixel > pages.body || blocks[b].empty()) continue;
        // (A word the PDF lacks is missing, not split.)
        std::vector<QString> printed_here;
        for (const QString& word : blocks[b])
            if (got.value(word) >= wanted.value(word)) printed_here.push_back(word);
        const Counts block = counted(printed_here);
        const bool whole = std::any_of(on_page.begin(), on_page.end(), [&block](const Counts& page) {
            for (auto it = block.begin(); it != block.end(); ++it)
                if (page.value(it.key()) < it.value()) return false;
            return true;
        });
        if (!whole)
            found.split << QStringList(blocks[b].begin(), blocks[b].begin() + std::min<std::size_t>(8, blocks[b].size()))
                                   .join(QLatin1Char(' ')) +
                               QStringLiteral(" (%1 high, the body %2)").arg(heights[b], 0, 'f', 0).arg(pages.body, 0, 'f', 0);
    }

    // Every picture printed once, on the page of the words that ask about it:
    // those before it in its own table cell (a question's words), else those
    // after it there (an option's label under its picture), else those before
    // it in its part of its block (a picture alone in its cell); and for the
    // first picture of a part, the part's words before it too. Words that no
    // page holds whole run on, and the picture stands on the page of their
    // last word or the next.
    if (pictures->size() != text.pictures.size()) {
        found.parted << QStringLiteral("%1 pictures printed of the document's %2")
                            .arg(pictures->size())
                            .arg(text.pictures.size());
        return found;
    }
    const auto all_on = [&on_page](const std::vector<QString>& words, int page) {
        if (page < 0 || page >= static_cast<int>(on_page.size())) return words.empty();
        const Counts wanted_here = counted(words);
        return std::all_of(wanted_here.keyValueBegin(), wanted_here.keyValueEnd(),
                           [&](const auto& word) { return on_page[page].value(word.first) >= word.second; });
    };
    for (std::size_t k = 0; k < pictures->size(); ++k) {
        const PicturePlace& place = text.pictures[k];
        const auto words_where = [&](auto asks) {
            std::vector<QString> out;
            for (const Word& word : source)
                if (asks(word) && checked(word.text)) out.push_back(word.text);
            return out;
        };
        const int before = static_cast<int>(k);
        const auto in_part = [&](const Word& w) {
            return w.block == place.block && w.part == place.part && w.pictures_before == before;
        };
        std::vector<std::pair<std::vector<QString>, bool>> asking;  // the words, and whether they stand before it
        if (auto words = words_where([&](const Word& w) { return w.cell == place.cell && w.pictures_before == before; });
            !words.empty())
            asking.push_back({words, true});
        else if (words = words_where([&](const Word& w) { return w.cell == place.cell && w.pictures_before == before + 1; });
                 !words.empty())
            asking.push_back({words, false});
        const bool first_of_part =
            k == 0 || text.pictures[k - 1].block != place.block || text.pictures[k - 1].part != place.part;
        if (asking.empty() || first_of_part) asking.push_back({words_where(in_part), true});

        const int page = (*pictures)[k];
        for (const auto& [words, stand_before] : asking) {
            if (all_on(words, page)) continue;
            bool one_page_holds_them = false;
            for (int p = 0; p < static_cast<int>(on_page.size()) && !one_page_holds_them; ++p)
                one_page_holds_them = all_on(words, p);
            const bool runs_on = stand_before && !words.empty() && !one_page_holds_them;
            if (runs_on) {
                // The page of their last word: the page where that word is
                // printed as often as the document has it up to the picture.
                const QString& last = words.back();
                const auto times = std::count_if(source.begin(), source.end(), [&](const Word& w) {
                    return w.pictures_before <= before && w.text == last && checked(w.text);
                });
                int last_page = -1;
                for (int p = 0, seen = 0; p < static_cast<int>(on_page.size()) && last_page < 0; ++p)
                    if ((seen += on_page[p].value(last)) >= times) last_page = p;
                if (last_page >= 0 && (page == last_page || page == last_page + 1)) continue;
            }
            found.parted << QStringLiteral("picture %1 on page %2, apart from: %3")
                                .arg(k + 1)
                                .arg(page + 1)
                                .arg(QStringList(words.begin(), words.end()).join(QLatin1Char(' ')).left(120));
        }
    }
    return found;
}

// Empty when the document printed, or was refused on a short page because a
// question's words with its picture do not fit it; else the refusal.
QString wrong_refusal(const Findings& found, const PageSize& size)
{
    const bool parted = found.refused.contains(
        QStringLiteral(" with these margins a question's words and its picture are taller than the room between the "
                       "top and bottom margins and would be printed on different pages. Please "));
    return size.short_page && parted ? QString() : found.refused;
}

using PrintedSweep = ilvor::testing::PrintedDocumentTest;

}  // namespace

// One test for each page size, that ctest runs side by side.
class SamplesPrinted : public ilvor::testing::PrintedDocumentTest, public ::testing::WithParamInterface<PageSize> {};

TEST_P(SamplesPrinted, EverySamplePaperPrintsWhole)
{
    ASSERT_FALSE(ilvor::testing::needed_tool(QStringLiteral("pdftotext")).isEmpty());
    ASSERT_FALSE(ilvor::testing::needed_tool(QStringLiteral("pdfimages")).isEmpty());
    const PageSize& size = GetParam();
    QTemporaryDir folder;
    QStringList files = ilvor::testing::sample_files();
    ASSERT_FALSE(files.isEmpty());
    // Besides the samples, a paper with a question of every type and one of
    // words long for their columns, for their pictures and their pages. (A
    // word wider than any column it may have is printed in its pieces.)
    files << QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json") << QStringLiteral(ILVOR_FIXTURES_DIR "/long_words.json");
    for (const QString& file : files) {
        const paper::LoadedPaper loaded = paper::load_paper(file);
        const paper::Paper& paper = loaded.paper;
        const std::pair<const char*, QString> documents[] = {
            {"blank paper", layouts::question_paper_html(paper)},
            {"answer key", layouts::question_paper_html(paper, std::nullopt, &loaded.key)},
            {"result sheet", layouts::result_html(paper, QStringLiteral("Asha"), mixed_results(paper), 7,
                                                  paper.total_marks, QStringLiteral("2026-03-06"), &loaded.key)},
        };
        for (const auto& [what, html] : documents) {
            SCOPED_TRACE((QFileInfo(file).baseName() + QLatin1Char(' ') + QLatin1String(what) + QStringLiteral(" on ") +
                          size_name(size))
                             .toStdString());
            const std::optional<Findings> found = check_printed(html, size, folder.filePath(QStringLiteral("sweep.pdf")));
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(wrong_refusal(*found, size), QString());
            EXPECT_EQ(found->cut.join(QLatin1Char('\n')), QString());
            EXPECT_EQ(found->missing.join(QLatin1Char('\n')), QString());
            EXPECT_EQ(found->twice.join(QLatin1Char('\n')), QString());
            EXPECT_EQ(found->outside.join(QLatin1Char('\n')), QString());
            EXPECT_EQ(found->split.join(QLatin1Char('\n')), QString());
            EXPECT_EQ(found->parted.join(QLatin1Char('\n')), QString());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPageSize, SamplesPrinted, ::testing::ValuesIn(kept_sizes()),
                         [](const ::testing::TestParamInfo<PageSize>& info) {
                             QString name = size_name(info.param);
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                             return name.toStdString();
                         });

namespace {

const QString LONGEST_LEFT = QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis");
const QString LONGEST_RIGHT = QStringLiteral("Supercalifragilisticexpialidocious");

// Match entries of long English and Hindi words, two of them wider than its
// column can be, and number lines of large, small, decimal and negative ranges.
paper::LoadedPaper long_paper(const QString& folder)
{
    const json::Json document = json::Json::parse(R"({"schema_version": 1, "paper_id": "long", "title": "Long words",
        "curriculum": "CBSE", "grade": 3, "subject": "science", "total_marks": 8, "sections": [{"id": "A", "questions": [
        {"id": "m1", "type": "match", "marks": 2, "prompt": "Match them.",
         "left": [{"id": "l1", "text": "Pneumonoultramicroscopicsilicovolcanoconiosis"}, {"id": "l2", "text": "Kennel"},
                  {"id": "l3", "text": "प्रधानाध्यापिका"}],
         "right": [{"id": "r1", "text": "Supercalifragilisticexpialidocious"}, {"id": "r2", "text": "Dog"},
                   {"id": "r3", "text": "अंतरराष्ट्रीयकरण"}],
         "answer": {"pairs": {"l1": "r1", "l2": "r2", "l3": "r3"}}},
        {"id": "m2", "type": "match", "marks": 2, "prompt": "Match them.",
         "left": [{"id": "l1", "text": "दिन"}, {"id": "l2", "text": "Bird"}, {"id": "l3", "text": "Earthworm"}],
         "right": [{"id": "r1", "text": "रात"}, {"id": "r2", "text": "Nest"}, {"id": "r3", "text": "internationalisation"}],
         "answer": {"pairs": {"l1": "r1", "l2": "r2", "l3": "r3"}}},
        {"id": "n1", "type": "number_line", "marks": 1, "prompt": "Put 5000000 on the line.",
         "start": 0, "end": 10000000, "step": 1000000, "target": 5000000, "labels": "all"},
        {"id": "n2", "type": "number_line", "marks": 1, "prompt": "Put 0.004 on the line.",
         "start": 0, "end": 0.01, "step": 0.001, "target": 0.004, "labels": "all"},
        {"id": "n3", "type": "number_line", "marks": 1, "prompt": "Put -2.5 on the line.",
         "start": -5, "end": 5, "step": 0.5, "target": -2.5, "labels": "all"},
        {"id": "n4", "type": "number_line", "marks": 1, "prompt": "Put 123456789 on the line.",
         "start": 123456780, "end": 123456790, "step": 1, "target": 123456789, "labels": "ends"}]}]})");
    return paper::load_paper(ilvor::testing::write_paper_file(folder, document));
}

}  // namespace

TEST_F(PrintedSweep, AMatchEntryWiderThanItsColumnRunsOnInItAndNothingAfterItIsLost)
{
    ASSERT_FALSE(ilvor::testing::needed_tool(QStringLiteral("pdftotext")).isEmpty());
    ASSERT_FALSE(ilvor::testing::needed_tool(QStringLiteral("pdfimages")).isEmpty());
    QTemporaryDir folder;
    const paper::LoadedPaper loaded = long_paper(folder.path());
    for (const paper::AnswerKey* key : {static_cast<const paper::AnswerKey*>(nullptr), &loaded.key}) {
        for (const PageSize& size : kept_sizes()) {
            SCOPED_TRACE((QLatin1String(key ? "answer key on " : "blank paper on ") + size_name(size)).toStdString());
            // (pdftotext reads the letters of a word broken inside apart, in no order to put together.)
            const std::optional<Findings> found =
                check_printed(layouts::question_paper_html(loaded.paper, std::nullopt, key), size,
                              folder.filePath(QStringLiteral("long.pdf")), {LONGEST_LEFT, LONGEST_RIGHT});
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(wrong_refusal(*found, size), QString());
            // Only the two words wider than any column break, inside themselves.
            for (const QString& cut : found->cut) {
                const QString word = QString(cut).remove(QStringLiteral(" / "));
                EXPECT_TRUE(LONGEST_LEFT.contains(word) || LONGEST_RIGHT.contains(word))
                    << cut.toStdString();
            }
            EXPECT_EQ(found->missing.join(QLatin1Char('\n')), QString());
            EXPECT_EQ(found->outside.join(QLatin1Char('\n')), QString());
            EXPECT_EQ(found->split.join(QLatin1Char('\n')), QString());
            EXPECT_EQ(found->parted.join(QLatin1Char('\n')), QString());
        }
    }
}

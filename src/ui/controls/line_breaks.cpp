#include "ui/controls/line_breaks.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <unordered_map>

namespace ilvor::line_breaks {

using shaped_text::hangs;
using shaped_text::Paragraph;
using shaped_text::Shape;

namespace {

// How many texts have been broken into lines on this thread, and how many
// places were looked up while breaking them.
thread_local qint64 breakings = 0;
thread_local qint64 lookups = 0;

}  // namespace

qreal advance(const Shape& s, int paragraph, int pos)
{
    ++lookups;
    const auto found = std::lower_bound(s.graphemes.begin(), s.graphemes.end(), pos);
    const auto i = std::size_t(found - s.graphemes.begin());
    if (found != s.graphemes.end() && *found == pos && s.grapheme_line[i] == paragraph) return s.grapheme_advance[i];
    const auto inside = std::lower_bound(s.inside.begin(), s.inside.end(), pos,
                                         [](const Shape::Inside& a, int b) { return a.place < b; });
    if (inside != s.inside.end() && inside->place == pos && inside->paragraph == paragraph) return inside->advance;
    return s.paragraphs[std::size_t(paragraph)].advance;
}

namespace {

// Whether a line of letters `advance` wide, ending at `end`, fits in
// `width`, the ink of its last letter too.
bool fits(const Shape& s, qreal advance, int end, qreal width)
{
    // The layout looks at a letter's ink only where the font's widest
    // overhang could take the line past its width.
    if (advance + s.most_overhang <= width) return true;
    const auto found = std::lower_bound(s.graphemes.begin(), s.graphemes.end(), end);
    const qreal overhang =
        found != s.graphemes.end() && *found == end ? s.grapheme_overhang[std::size_t(found - s.graphemes.begin())] : 0;
    return advance + overhang <= width;
}

// Where the line of paragraph `paragraph` starting at `from` ends at `width`.
int line_end(const Shape& s, int paragraph, int from, int end, qreal width)
{
    // The furthest place between letters (as the reader sees them) that fits:
    // the advances grow along the paragraph, so it is searched for.
    const qreal limit = advance(s, paragraph, from) + width;
    const auto first = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), from);
    const auto last = std::upper_bound(first, s.graphemes.end(), end);
    auto past = first;
    for (auto count = last - first; count > 0;) {
        const auto half = count / 2;
        const auto middle = past + half;
        ++lookups;
        if (s.grapheme_advance[std::size_t(middle - s.graphemes.begin())] <= limit) {
            past = middle + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    const int fit = past == first ? from : *std::prev(past);
    // Spaces after it hang past the edge, as at any line's end.
    const QString& laid = s.laid;
    int hung = fit;
    while (hung < end && hangs(laid[hung])) ++hung;
    // The last place a line may end at that fits, the ink of its last letter
    // too: after a word, else inside a word too long for any line (at least
    // one character to a line).
    for (auto after_word = std::upper_bound(s.breaks.begin(), s.breaks.end(), hung);
         after_word != s.breaks.begin() && *std::prev(after_word) > from; --after_word) {
        const int at = *std::prev(after_word);
        int shown = at;
        while (shown > from && hangs(laid[shown - 1])) --shown;
        if (fits(s, advance(s, paragraph, shown) - advance(s, paragraph, from), shown, width)) return at;
    }
    if (fit > from) return fit;
    return first != s.graphemes.end() ? std::min(*first, end) : end;
}

// How many lines the rest of a word too long for any line takes from a place
// in it, when filled letter by letter. The rest is counted again after every
// line that no even piece fits (a line of wide letters before narrow ones):
// the places lines start at are kept with their counts, and a count walks
// only to the first place counted before, so that no place of the word is
// walked from twice and the work grows with the word's length.
class WordPieces {
public:
    WordPieces(const Shape& s, int paragraph, int word_end, qreal width)
        : s_(s), paragraph_(paragraph), word_end_(word_end), width_(width), end_advance_(advance(s, paragraph, word_end))
    {
    }

    int word_end() const { return word_end_; }

    int pieces_from(int at)
    {
        walked_.clear();
        int after = 0;  // the lines after the last place walked
        for (;;) {
            if (const auto known = counted_.find(at); known != counted_.end()) {
                after = known->second;
                break;
            }
            walked_.push_back(at);
            if (end_advance_ - advance(s_, paragraph_, at) <= width_) break;
            const int next = line_end(s_, paragraph_, at, word_end_, width_);
            if (next <= at || next >= word_end_) break;
            at = next;
        }
        for (auto place = walked_.rbegin(); place != walked_.rend(); ++place) counted_[*place] = ++after;
        return after;
    }

private:
    const Shape& s_;
    int paragraph_;
    int word_end_;
    qreal width_;
    qreal end_advance_;
    std::unordered_map<int, int> counted_;
    std::vector<int> walked_;
};

// The end of the next of `pieces` even pieces (in letters as the reader
// sees them) a word from `from` to `word_end` is cut into, so that its
// last line holds about as many letters as the others; -1 when that
// piece is wider than the line or none is left to cut.
int even_cut(const Shape& s, int paragraph, int from, int word_end, qreal width, int pieces)
{
    // The ends of the word's letters, after `from` up to the word's end.
    const auto first = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), from);
    const auto last = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), word_end);
    const auto letters = last - first;
    const auto each = (letters + pieces - 1) / pieces;
    if (pieces < 2 || each <= 0 || each >= letters) return -1;
    const int cut = *(first + (each - 1));
    // A piece of wider letters than the others ends where the line is full.
    return cut > from && advance(s, paragraph, cut) - advance(s, paragraph, from) <= width ? cut : -1;
}

// Sets `line`'s height and baseline from the letters it shows.
void measure_height(const Shape& s, Line& line)
{
    const auto first = std::lower_bound(s.graphemes.begin(), s.graphemes.end(), line.start);
    const auto last = std::lower_bound(first, s.graphemes.end(), line.start + line.shown);
    if (first == last) {
        const Paragraph& paragraph = s.paragraphs[std::size_t(line.paragraph)];
        line.ascent = paragraph.ascent;
        line.height = paragraph.height;
        return;
    }
    qreal ascent = 0;
    qreal descent = 0;
    for (auto at = first; at != last; ++at) {
        const auto i = std::size_t(at - s.graphemes.begin());
        ascent = std::max(ascent, s.grapheme_ascent[i]);
        descent = std::max(descent, s.grapheme_descent[i]);
    }
    line.ascent = ascent;
    line.height = std::ceil(ascent + descent);
}

}  // namespace

Lines break_at(const Shape& s, qreal width)
{
    ++breakings;
    Lines out;
    out.width = width;
    width = std::max<qreal>(width, 1);
    const QString& laid = s.laid;
    for (int p = 0; p < int(s.paragraphs.size()); ++p) {
        const Paragraph& paragraph = s.paragraphs[std::size_t(p)];
        const int start = paragraph.start;
        const int end = start + paragraph.length;
        // Where the paragraph's words end: its line break and last spaces hang.
        int words_end = end;
        while (words_end > start && hangs(laid[words_end - 1])) --words_end;
        // A word too long for any line being cut, and the pieces left of it.
        std::optional<WordPieces> cut_word;
        int pieces_left = 0;
        int from = start;
        do {
            const bool rest_fits = fits(s, advance(s, p, words_end) - advance(s, p, from), words_end, width);
            int to = rest_fits ? end : line_end(s, p, from, words_end, width);
            if (to < words_end && !std::binary_search(s.breaks.begin(), s.breaks.end(), to)) {
                const auto after = std::upper_bound(s.breaks.begin(), s.breaks.end(), from);
                int word_end = after != s.breaks.end() ? std::min(*after, words_end) : words_end;
                while (word_end > from && hangs(laid[word_end - 1])) --word_end;
                if (!cut_word || cut_word->word_end() != word_end) {
                    cut_word.emplace(s, p, word_end, width);
                    pieces_left = 0;
                }
                if (pieces_left < 1) pieces_left = cut_word->pieces_from(from);
                const int cut = even_cut(s, p, from, word_end, width, pieces_left);
                // Where no even piece fits, the line is filled and the rest counted again.
                if (cut < 0) {
                    pieces_left = 0;
                } else {
                    to = cut;
                    --pieces_left;
                }
            }
            int shown = std::min(to, words_end);
            while (shown > from && hangs(laid[shown - 1])) --shown;
            Line line{from, to - from, shown - from, p, advance(s, p, shown) - advance(s, p, from), out.height, 0, 0};
            measure_height(s, line);
            out.height += line.height;
            out.widest = std::max(out.widest, line.width);
            out.lines.push_back(line);
            from = to;
            // Spaces at the start of a following line hang at the end of this one.
            while (from < words_end && hangs(laid[from])) {
                ++from;
                ++out.lines.back().length;
            }
        } while (from < words_end);
        out.lines.back().length = end - out.lines.back().start;  // its line break and last spaces
    }
    return out;
}

qint64 broken_into_lines()
{
    return breakings;
}

qint64 places_looked_up()
{
    return lookups;
}

}  // namespace ilvor::line_breaks

/*
 * Adds up one attempt's marked answers into totals and into sums per kind and topic, and tells
 * whether a stored response is blank. count_attempt puts the answers in question id order, totals
 * them, and passes them to AttemptAreas::of when it has a shape; areas_of makes like sums from a
 * ShapeMap. The order, set by utf16_less, matters because an area takes its name and place from
 * the first answer that meets it. blank_response scans JSON text with the help of blank_string.
 */
#include "core/storage/count_sums.h"

#include <QChar>

#include <algorithm>
#include <cmath>

namespace ilvor::storage {

namespace sums {

// A queued answer that is not blank raises only `answered`; a blank one already marked raises
// `counted` but not `answered`. For 2 of 2 written, 0 of 3 written but queued, and 0 of 1 blank:
// answered 2, counted 2, right 1, marks 2 of 3.
Totals totals_of(const std::vector<Answer>& answers)
{
    Totals totals;
    for (const Answer& answer : answers) {
        if (answer.worth != 0 && !answer.blank) ++totals.answered;
        if (!answer.counted()) continue;
        ++totals.counted;
        if (answer.got >= answer.worth) ++totals.right;
        totals.marks += answer.got;
        totals.max_marks += answer.worth;
    }
    return totals;
}

ShapeMap shape_map(const std::vector<QuestionShape>& shape)
{
    ShapeMap map;
    for (const QuestionShape& question : shape)
        map.try_emplace(question.id.toStdString(), ShapeQuestion{question.type, question.topic, question.topic.toLower()});
    return map;
}

std::vector<AreaPart> areas_of(const ShapeMap& shape, const std::vector<Answer>& answers)
{
    std::vector<AreaPart> parts;
    const auto add = [&](const QString& area, const QString& key, const QString& name, const Answer& answer) {
        // Comparing addresses is enough because only KIND and TOPIC are passed as the area. The
        // key alone would merge a kind and a topic that share a text.
        auto part = std::find_if(parts.begin(), parts.end(),
                                 [&](const AreaPart& p) { return p.area == &area && p.key == key; });
        if (part == parts.end()) {
            parts.push_back(AreaPart{&area, key, name, static_cast<int>(parts.size())});
            part = parts.end() - 1;
        }
        // Includes blank answers that count, unlike Totals::answered.
        part->answered += 1;
        if (answer.got >= answer.worth) part->right += 1;
        part->marks += answer.got;
        part->max_marks += answer.worth;
    };
    for (const Answer& answer : answers) {
        if (!answer.counted()) continue;
        const auto found = shape.find(answer.question_id);
        if (found == shape.end()) continue;
        const ShapeQuestion& question = found->second;
        add(KIND, question.type, question.type, answer);
        if (!question.topic.isEmpty()) add(TOPIC, question.topic_key, question.topic, answer);
    }
    return parts;
}

// Byte order is code point order; the two differ only where a character above
// U+FFFF (a surrogate pair in UTF-16, D800-DBFF first) meets one in U+E000-U+FFFF.
bool utf16_less(std::string_view a, std::string_view b)
{
    const auto [at_a, at_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    // Equal texts reach both ends at once and must give false, as std::sort requires of its
    // comparison.
    if (at_b == b.end()) return false;
    if (at_a == a.end()) return true;
    // Back to the first byte of the character the texts differ in.
    std::size_t at = static_cast<std::size_t>(at_a - a.begin());
    while (at > 0 && (uchar(a[at]) & 0xC0) == 0x80) --at;
    // The code point there, or the lead byte of a broken sequence; read as
    // UTF-16 would place it.
    const auto unit = [at](std::string_view text) -> char32_t {
        const uchar lead = uchar(text[at]);
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length == 1 || at + std::size_t(length) > text.size()) return lead;
        char32_t code = lead & (0x3F >> (length - 1));
        for (int i = 1; i < length; ++i) code = (code << 6) | (uchar(text[at + std::size_t(i)]) & 0x3F);
        // U+E000-U+FFFF come after every surrogate pair; the rest keep their order.
        return code >= 0xE000 && code <= 0xFFFF ? code + 0x110000 : code;
    };
    // U+FFFD becomes 0x11FFFD and so sorts after U+1F600, whose first UTF-16 unit is D83D; plain
    // byte order would put them the other way round.
    return unit(a) < unit(b);
}

void sort_answers(std::vector<Answer>& answers)
{
    std::sort(answers.begin(), answers.end(),
              [](const Answer& a, const Answer& b) { return utf16_less(a.question_id, b.question_id); });
}

// places_ is scratch space kept between calls: every entry is -1 on entry and again on return, and
// it only grows. The areas returned point at names inside `shape`, which must stay alive and
// unchanged while they are read.
std::vector<AttemptCount::Area> AttemptAreas::of(const RecountShape& shape, const std::vector<Answer>& answers)
{
    if (places_.size() < shape.areas.size()) places_.resize(shape.areas.size(), -1);
    std::vector<AttemptCount::Area> met;
    const auto add = [&](int area, const QString& name, const Answer& answer) {
        int& place = places_[static_cast<std::size_t>(area)];
        if (place < 0) {
            place = static_cast<int>(met.size());
            met.push_back({area, &name, place});
        }
        AttemptCount::Area& part = met[static_cast<std::size_t>(place)];
        part.answered += 1;
        if (answer.got >= answer.worth) part.right += 1;
        part.marks += answer.got;
        part.max_marks += answer.worth;
    };
    for (const Answer& answer : answers) {
        if (!answer.counted()) continue;
        const auto found = shape.questions.find(answer.question_id);
        if (found == shape.questions.end()) continue;
        const RecountShape::Question& question = found->second;
        add(question.kind, shape.areas[static_cast<std::size_t>(question.kind)].second, answer);
        if (question.topic >= 0) add(question.topic, question.topic_name, answer);
    }
    // Resets just the entries this attempt set. Left as they were, they would send the next
    // attempt to places in a list it has not filled.
    for (const AttemptCount::Area& part : met) places_[static_cast<std::size_t>(part.area)] = -1;
    return met;
}

AttemptCount count_attempt(const RecountShape* shape, std::vector<Answer>& answers, AttemptAreas& areas)
{
    if (!std::is_sorted(answers.begin(), answers.end(),
                        [](const Answer& a, const Answer& b) { return utf16_less(a.question_id, b.question_id); }))
        sort_answers(answers);
    AttemptCount count{totals_of(answers), {}};
    if (shape) count.areas = areas.of(*shape, answers);
    return count;
}

}  // namespace sums

double share_billionths(std::optional<double> score, double max_score)
{
    // 0 of 0 gives NaN and 5 of 0 gives infinity, and both end as 0 below; 2 of 3 ends as
    // 666666667.
    const double share = score.value_or(0) / max_score;
    if (!std::isfinite(share)) return 0;
    // The clamp keeps the product within 1e15 either way, which fits llround's result and is exact
    // in a double.
    return static_cast<double>(std::llround(std::clamp(share, -1e6, 1e6) * 1e9));
}

namespace {

bool json_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the JSON string whose opening quote is at `at`, leaving `at` past its
// closing quote: whether it holds only white space, or none when it is no string.
std::optional<bool> blank_string(std::string_view text, std::size_t& at)
{
    bool blank = true;
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return blank;
        }
        if (c != '\\') {
            if (!json_space(c)) blank = false;
            continue;
        }
        if (++at >= text.size()) return std::nullopt;
        const char escaped = text[at];
        if (escaped == 'u') {
            // `at` stands on the u, so the fourth digit is at + 4 and must lie inside the text.
            if (at + 4 >= text.size()) return std::nullopt;
            int code = 0;
            for (int i = 1; i <= 4; ++i) {
                const int digit = hex_digit(text[at + i]);
                if (digit < 0) return std::nullopt;
                code = code * 16 + digit;
            }
            at += 4;
            if (!QChar(char16_t(code)).isSpace()) blank = false;
        } else if (escaped != 'n' && escaped != 't' && escaped != 'r' && escaped != 'f') {
            blank = false;
        }
    }
    return std::nullopt;
}

}  // namespace

// Goes token by token without checking that brackets match, and stops at the first value with
// content. {"a": " ", "b": null} is blank, ["", 0] is not, and empty text is blank because the
// loop never runs.
bool blank_response(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (json_space(c) || c == '[' || c == ']' || c == '{' || c == '}' || c == ',') {
            ++at;
        } else if (c == '"') {
            const std::optional<bool> blank = blank_string(text, at);
            if (!blank) return false;  // no JSON: some answer, unreadable
            while (at < text.size() && json_space(text[at])) ++at;
            // Names must be told from values before their content is judged, or {"a": null} would
            // pass for an answer.
            if (at < text.size() && text[at] == ':') {
                ++at;  // a member's name, not an answer
                continue;
            }
            if (!*blank) return false;
        } else if (text.substr(at, 4) == "null") {
            at += 4;
        } else {
            return false;  // a number, true, false, or no JSON at all
        }
    }
    return true;
}

}  // namespace ilvor::storage

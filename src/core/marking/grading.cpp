// Offline marking of answers: the answered test, one question, a whole attempt.
#include "core/marking/grading.h"

#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/base/unicode.h"

#include <QHash>
#include <cmath>
#include <set>

namespace ilvor::grading {

using json::Json;

namespace {

const Json& empty_list()
{
    static const Json list = Json::array();
    return list;
}

const Json& empty_map()
{
    static const Json map = Json::object();
    return map;
}

// The response when it has the wanted shape, else an empty value of that shape.
const Json& as_list(const Json& response)
{
    return response.is_array() ? response : empty_list();
}

const Json& as_map(const Json& response)
{
    return response.is_object() ? response : empty_map();
}

// A key of the answer record that the rule needs; a KeyError when it is missing.
const Json& need(const Json& record, const char* key)
{
    if (record.is_object()) {
        const auto it = record.find(key);
        if (it != record.end()) return *it;
    }
    throw KeyError(QString::fromUtf8(key));
}

bool any_value_present(const Json& map)
{
    if (!map.is_object()) return false;
    for (const auto& value : map)
        if (json::truthy(value)) return true;
    return false;
}

// Full marks times the share of right parts, rounded down to a whole number of
// half marks. Computed in exactly this order so that results match everywhere.
double half_marks(double marks, std::size_t right, std::size_t parts)
{
    if (parts == 0) return 0.0;
    return std::trunc(marks * static_cast<double>(right) / static_cast<double>(parts) * 2) / 2;
}

bool numbers_equal(double read, const Json& expected)
{
    return std::abs(read - json::number_value(expected)) < 1e-9;
}

// The comparison form of a typed text: normalised, and case-folded unless asked not to.
QString comparable(const Json& value, bool fold)
{
    const QString text = normalise_text(value);
    return fold ? unicode::casefold(text) : text;
}

// Whether a typed text is one of the accepted texts. An answer that normalises to
// the empty text is never right, even against a blank accepted entry.
bool text_accepted(const Json& response, const Json& accepted, bool fold)
{
    const QString answer = comparable(response, fold);
    if (answer.isEmpty()) return false;
    for (const auto& entry : as_list(accepted))
        if (comparable(entry, fold) == answer) return true;
    return false;
}

std::set<Json> distinct_ids(const Json& list)
{
    const Json& ids = as_list(list);
    return std::set<Json>(ids.begin(), ids.end());
}

// Right entries of a wanted map: keys the response maps to the same value.
std::size_t matching_entries(const Json& wanted, const Json& response)
{
    const Json& given = as_map(response);
    std::size_t right = 0;
    for (const auto& [key, value] : wanted.items()) {
        const auto it = given.find(key);
        if (it != given.end() && *it == value) ++right;
    }
    return right;
}

double mark_choice(double marks, const Json& answer, const Json& response)
{
    return distinct_ids(response) == distinct_ids(need(answer, "correct_option_ids")) ? marks : 0.0;
}

double mark_fill_blank(double marks, const Json& answer, const Json& response)
{
    const bool fold = !json::truthy(json::get(answer, "case_sensitive"));
    return text_accepted(response, need(answer, "accepted"), fold) ? marks : 0.0;
}

double mark_multi_blank(double marks, const Json& answer, const Json& response)
{
    const Json& blanks = as_list(need(answer, "blanks"));
    const Json& given = as_list(response);
    const bool fold = !json::truthy(json::get(answer, "case_sensitive"));
    std::size_t right = 0;
    for (std::size_t i = 0; i < blanks.size(); ++i) {
        const Json entry = i < given.size() && json::truthy(given[i]) ? given[i] : Json("");
        if (text_accepted(entry, blanks[i], fold)) ++right;
    }
    return half_marks(marks, right, blanks.size());
}

// Half marks over the entries of a wanted map (pairs, groups, labels); 0 when it is empty.
double mark_map(double marks, const Json& wanted, const Json& response)
{
    if (!wanted.is_object()) return 0.0;
    return half_marks(marks, matching_entries(wanted, response), wanted.size());
}

bool inside(double x, double y, const Json& region)
{
    if (!region.is_array() || region.size() != 4) return false;
    const double rx = json::number_value(region[0]), ry = json::number_value(region[1]);
    const double rw = json::number_value(region[2]), rh = json::number_value(region[3]);
    return rx <= x && x <= rx + rw && ry <= y && y <= ry + rh;
}

double mark_tap(double marks, const Json& answer, const Json& response)
{
    if (!response.is_array() || response.size() != 2) return 0.0;
    const Json& regions = need(answer, "regions");
    // A tap whose entries are not numbers lies nowhere on the picture.
    if (!response[0].is_number() || !response[1].is_number()) return 0.0;
    const double x = response[0].get<double>(), y = response[1].get<double>();
    for (const auto& region : as_list(regions))
        if (inside(x, y, region)) return marks;
    return 0.0;
}

double mark_clock(double marks, const Json& answer, const Json& response)
{
    const ClockTime wanted{static_cast<int>(json::number_value(need(answer, "hour"))) % 12,
                           static_cast<int>(json::number_value(need(answer, "minute")))};
    return parse_time(response) == wanted ? marks : 0.0;
}

double mark_number(double marks, const Json& answer, const Json& response)
{
    const auto read = parse_number(response);
    return read && numbers_equal(*read, need(answer, "value")) ? marks : 0.0;
}

double mark_numeric(double marks, const Json& answer, const Json& response)
{
    if (const auto read = parse_number(response); read && numbers_equal(*read, need(answer, "value")))
        return marks;
    return text_accepted(response, json::get(answer, "accepted"), true) ? marks : 0.0;
}

QHash<QString, QString> tile_texts(const paper::Question& question)
{
    QHash<QString, QString> texts;
    for (const auto& tile : question.tiles) texts.insert(tile.id, tile.text);
    return texts;
}

// The texts of the tiles a response places, in its order; an id that is no tile
// gives the empty text.
QStringList placed_tile_texts(const paper::Question& question, const Json& response)
{
    const auto texts = tile_texts(question);
    QStringList placed;
    for (const auto& id : as_list(response))
        placed << (id.is_string() ? texts.value(json::to_qstring(id)) : QString());
    return placed;
}

double mark_sentence(double marks, const paper::Question& question, const Json& answer, const Json& response)
{
    QStringList child;
    for (const auto& text : placed_tile_texts(question, response)) child << detail::word(text);

    double best = 0.0;
    for (const auto& sentence : as_list(need(answer, "sentences"))) {
        QStringList words;
        for (const auto& word : unicode::split_space(paper::text_form(sentence))) words << detail::word(word);
        if (child == words) return marks;
        if (child.isEmpty()) continue;
        std::size_t right = 0;
        for (qsizetype i = 0; i < words.size() && i < child.size(); ++i)
            if (child[i] == words[i]) ++right;
        best = std::max(best, half_marks(marks, right, static_cast<std::size_t>(words.size())));
    }
    return best;
}

double mark_spelling(double marks, const paper::Question& question, const Json& answer, const Json& response)
{
    const QString spelled = placed_tile_texts(question, response).join(QString());
    const QString word = paper::text_form(need(answer, "word"));
    return unicode::casefold(spelled) == unicode::casefold(word) ? marks : 0.0;
}

double mark_ordering(double marks, const Json& answer, const Json& response)
{
    const Json& given = as_list(response);
    const Json& order = need(answer, "order");
    if (given == order) return marks;
    if (given.empty() || !order.is_array()) return 0.0;
    std::size_t right = 0;
    for (std::size_t i = 0; i < order.size() && i < given.size(); ++i)
        if (given[i] == order[i]) ++right;
    return half_marks(marks, right, order.size());
}

}  // namespace

bool is_answered(const paper::Question& question, const Json& response)
{
    if (response.is_null()) return false;
    const QString& type = question.type;
    if (type == u"mcq" || type == u"true_false") return json::truthy(response);
    if (type == u"match" || type == u"sort_groups" || type == u"label_picture") return any_value_present(response);
    if (type == u"multi_blank") {
        if (!response.is_array()) return false;
        for (const auto& entry : response)
            if (!unicode::is_blank(paper::text_form(entry))) return true;
        return false;
    }
    if (type == u"tap_picture") return response.is_array() && response.size() == 2;
    if (type == u"make_sentence" || type == u"spell_word" || type == u"picture_choice" ||
        type == u"odd_one_out" || type == u"ordering")
        return response.is_array() && !response.empty();
    return !unicode::is_blank(paper::text_form(response));
}

QuestionResult grade_question(const paper::Question& question, const Json& answer, const Json& response)
{
    const QString& type = question.type;
    const double marks = question.marks;
    if (type == u"short_answer") {
        if (is_answered(question, response)) return {question.id, std::nullopt, marks, QUEUED};
        return {question.id, 0.0, marks, AUTO};
    }

    double score = 0.0;
    if (type == u"mcq" || type == u"true_false" || type == u"picture_choice" || type == u"odd_one_out")
        score = mark_choice(marks, answer, response);
    else if (type == u"fill_blank")
        score = mark_fill_blank(marks, answer, response);
    else if (type == u"match")
        score = mark_map(marks, need(answer, "pairs"), response);
    else if (type == u"multi_blank")
        score = mark_multi_blank(marks, answer, response);
    else if (type == u"sort_groups")
        score = mark_map(marks, need(answer, "groups"), response);
    else if (type == u"label_picture")
        score = mark_map(marks, need(answer, "labels"), response);
    else if (type == u"tap_picture")
        score = mark_tap(marks, answer, response);
    else if (type == u"clock")
        score = mark_clock(marks, answer, response);
    else if (type == u"number_line" || type == u"count_objects")
        score = mark_number(marks, answer, response);
    else if (type == u"make_sentence")
        score = mark_sentence(marks, question, answer, response);
    else if (type == u"spell_word")
        score = mark_spelling(marks, question, answer, response);
    else if (type == u"numeric" || type == u"arithmetic")
        score = mark_numeric(marks, answer, response);
    else if (type == u"ordering")
        score = mark_ordering(marks, answer, response);
    else
        throw ValueError(QStringLiteral("Unknown question type '%1'").arg(type));
    return {question.id, score, marks, AUTO};
}

AttemptResult grade_attempt(const paper::Paper& paper, const paper::AnswerKey& key, const Responses& responses)
{
    static const Json none;
    AttemptResult attempt;
    for (const auto& section : paper.sections) {
        for (const auto& question : section.questions) {
            const Json& answer = key.at(question.id);
            const auto it = responses.find(question.id);
            attempt.results.push_back(grade_question(question, answer, it == responses.end() ? none : it->second));
        }
    }
    return attempt;
}

namespace {

// Whether score reaches numerator/denominator of max_score, decided exactly.
// Marks are given in at most nine decimals, so a score and a maximum are whole
// numbers of billionths once the rounding of their sums is undone; the
// comparison is then made on whole numbers, so that 5.6 of 7 is 80 % and 2.7
// of 3 is 90 % however the marks were added up. Beyond what whole billionths
// can hold, the floating-point comparison stands in.
bool reaches_share(double score, double max_score, int numerator, int denominator)
{
    const std::optional<__int128> s = format::whole_billionths(score);
    const std::optional<__int128> m = format::whole_billionths(max_score);
    if (!s || !m) return denominator * score >= numerator * max_score;
    return *m > 0 && *s * denominator >= *m * numerator;
}

}  // namespace

int stars_for(double score, double max_score)
{
    if (!std::isfinite(score) || !std::isfinite(max_score) || max_score <= 0) return 0;
    if (reaches_share(score, max_score, 9, 10)) return 3;
    if (reaches_share(score, max_score, 3, 5)) return 2;
    if (reaches_share(score, max_score, 3, 10)) return 1;
    return 0;
}

bool earns_certificate(double score, double max_score, int pending)
{
    if (pending != 0 || !std::isfinite(score) || !std::isfinite(max_score) || max_score <= 0) return false;
    return reaches_share(score, max_score, 4, 5);
}

}  // namespace ilvor::grading

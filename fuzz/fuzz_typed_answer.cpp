// A typed answer: read leniently and marked against every question of the
// one-of-every-type paper. Reading keeps its promises (a normalised text
// normalises to itself, a number is finite), and a mark lies within the question's.
#include "support.h"

#include "core/base/errors.h"
#include "core/marking/grading.h"
#include "core/base/json.h"
#include "core/papers/paper.h"

#include <QStringDecoder>
#include <cmath>

namespace {

const ilvor::paper::LoadedPaper& all_types()
{
    static const ilvor::paper::LoadedPaper loaded =
        ilvor::paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ilvor;
    // Typed text reaches the program as valid Unicode; other bytes are no answer.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(fuzz::bytes(data, size));
    if (decoder.hasError()) return 0;

    const QString normal = grading::normalise_text(text);
    if (grading::normalise_text(normal) != normal) fuzz::finding("normalise_text is not idempotent");
    if (const auto number = grading::parse_number(text); number && !std::isfinite(*number))
        fuzz::finding("parse_number read a number that is not finite");
    if (const auto time = grading::parse_time(text);
        time && (time->first < 0 || time->first > 11 || time->second < 0 || time->second > 59))
        fuzz::finding("parse_time read no time of the dial");

    // The text as one answer, and its lines as the answers of several blanks.
    json::Json lines = json::Json::array();
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(json::from_qstring(line));
    const paper::LoadedPaper& paper = all_types();
    for (const json::Json& response : {json::from_qstring(text), lines}) {
        for (const paper::Question& question : paper.paper.questions()) {
            const json::Json answer = paper.key.contains(question.id) ? paper.key.at(question.id) : json::Json();
            try {
                const auto result = grading::grade_question(question, answer, response);
                if (result.score && (*result.score < 0 || *result.score > result.max_score))
                    fuzz::finding("a mark outside the question's marks");
            } catch (const Error&) {
            }
        }
    }
    return 0;
}

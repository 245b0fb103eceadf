// A paper document from a file: read cleanly or refused with the program's own
// errors; a paper that was read can be marked.
#include "support.h"

#include "core/base/errors.h"
#include "core/marking/grading.h"
#include "core/base/json.h"
#include "core/papers/paper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ilvor;
    try {
        const json::Json document = json::parse(fuzz::bytes(data, size));
        const paper::LoadedPaper loaded = paper::paper_from_dict(document);
        grading::grade_attempt(loaded.paper, loaded.key, {});
    } catch (const Error&) {
    }
    return 0;
}

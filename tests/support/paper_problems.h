#pragma once
// Every problem the paper reader finds in a document, in order; empty when it reads.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/papers/paper.h"

#include <QStringList>

namespace ilvor::testing {

inline QStringList problems_of(const json::Json& doc)
{
    try {
        paper::paper_from_dict(doc);
        return {};
    } catch (const PaperError& e) {
        return e.problems();
    }
}

}  // namespace ilvor::testing

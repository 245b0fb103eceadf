#pragma once
// Paper libraries for the benchmarks: paper files written into a data folder's
// papers folder, as added papers lie, and registered; and the large library of
// the question bank's and the test maker's benchmarks.
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <functional>
#include <string>

namespace ilvor::bench {

inline const char* const SUBJECTS[] = {"english", "hindi", "mathematics", "evs"};

// Library paper number n: "paper-<n>", "Practice paper <n>", of the grade given
// and the subjects in turn, with the questions in one section.
inline json::Json paper_document(int number, int grade, const json::Json& questions)
{
    double marks = 0;
    for (const json::Json& question : questions) marks += question["marks"].get<double>();
    return {{"schema_version", 1}, {"paper_id", "paper-" + std::to_string(number)}, {"version", 1},
            {"title", "Practice paper " + std::to_string(number)}, {"grade", grade},
            {"subject", SUBJECTS[number % 4]}, {"total_marks", marks},
            {"sections", json::Json::array({{{"id", "A"}, {"title", ""}, {"questions", questions}}})}};
}

// `papers` library papers (paper_document(n, grade_of(n), questions_of(n)))
// written into the data folder's papers folder and registered with the origin given.
inline void write_paper_library(const QString& data_folder, storage::Database& db, const QString& origin, int papers,
                                const std::function<int(int)>& grade_of,
                                const std::function<json::Json(int)>& questions_of)
{
    for (int n = 0; n < papers; ++n) {
        const json::Json doc = paper_document(n, grade_of(n), questions_of(n));
        const QString folder = QDir(data_folder).filePath(QStringLiteral("papers/paper-%1/v1").arg(n));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/paper.json");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json::dump_pretty(doc)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        db.register_paper(paper::load_paper(path).paper, path, origin);
    }
}

// The large library: 300 installed papers of 40 questions each (12,000
// questions), every fourth question a clock, the others multiple choice.
constexpr int LARGE_LIBRARY_PAPERS = 300;
constexpr int LARGE_LIBRARY_QUESTIONS = 40;

inline json::Json large_library_question(int n)
{
    using json::Json;
    if (n % 4 == 3)
        return Json{{"id", "q" + std::to_string(n)}, {"type", "clock"}, {"marks", 1},
                    {"prompt", "What time does the clock show?"}, {"hour", 1 + n % 12}, {"minute", 30},
                    {"topic", "Time"}};
    return Json{{"id", "q" + std::to_string(n)},
                {"type", "mcq"},
                {"marks", 2},
                {"prompt", "Which of these is the right answer to question " + std::to_string(n) + "?"},
                {"options", Json::array({Json{{"id", "a"}, {"text", "The first answer"}},
                                         Json{{"id", "b"}, {"text", "The second answer"}},
                                         Json{{"id", "c"}, {"text", "The third answer"}}})},
                {"answer", Json{{"correct_option_ids", Json::array({"b"})}}},
                {"topic", "Numbers"},
                {"explanation", "Because the second answer is right."}};
}

// The large library written into the data folder and registered as bought
// papers, each paper of the grade grade_of gives it.
inline void write_large_library(const QString& data_folder, storage::Database& db,
                                const std::function<int(int)>& grade_of)
{
    write_paper_library(data_folder, db, storage::ORIGIN_PURCHASED, LARGE_LIBRARY_PAPERS, grade_of, [](int) {
        json::Json questions = json::Json::array();
        for (int n = 1; n <= LARGE_LIBRARY_QUESTIONS; ++n) questions.push_back(large_library_question(n));
        return questions;
    });
}

}  // namespace ilvor::bench

// The bounds of a paper document (listed in paper.h), checked in one pass over
// the parsed document before any question is read. Texts are measured in the
// document's own UTF-8, so a text past its bound is never converted, stripped
// or split.
#include "core/base/errors.h"
#include "core/base/unicode.h"
#include "core/papers/paper_bounds.h"

#include <array>
#include <string_view>

namespace ilvor::paper {

namespace detail {

namespace {

// The keys whose texts may run to a paragraph or a few; every other text is
// a word, a line or a name.
constexpr std::array<std::string_view, 5> LONG_TEXT_KEYS = {"prompt", "instructions", "explanation", "model_answer",
                                                           "notes_for_grader"};

qsizetype text_bound(std::string_view key)
{
    for (std::string_view long_key : LONG_TEXT_KEYS)
        if (key == long_key) return MAX_LONG_TEXT;
    return MAX_TEXT;
}

// Characters (code points) of valid UTF-8: every byte but the continuation bytes.
qsizetype characters(std::string_view utf8)
{
    qsizetype count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// What is wrong with a text's characters (see unicode.h), or nothing.
QString overload(std::string_view utf8)
{
    const std::optional<qsizetype> place = unicode::overloaded_character(utf8);
    if (!place) return {};
    return QStringLiteral("its character %1 carries too much: a character may have at most %2 combining marks in a "
                          "row and %3 code points")
        .arg(*place + 1)
        .arg(unicode::MAX_CHARACTER_MARKS)
        .arg(unicode::MAX_CHARACTER_POINTS);
}

QString joined(const QString& name, std::string_view key)
{
    const QString k = QString::fromUtf8(key.data(), qsizetype(key.size()));
    return name.isEmpty() ? k : name + u'.' + k;
}

// Walks one part of a document: the paper's own keys, a section's own keys or
// one question, adding up its texts and collecting its problems.
class PartCheck {
public:
    PartCheck(QStringList& problems, QString noun, bool question)
        : problems_(problems), noun_(std::move(noun)), question_(question)
    {
    }

    // A value under key (a list's entries under the list's key); name places it.
    void value(const Json& v, const QString& name, std::string_view key)
    {
        ++used_;
        if (v.is_string()) {
            const std::string& text = v.get_ref<const std::string&>();
            const qsizetype length = characters(text);
            used_ += length;
            if (length > text_bound(key))
                _problem(QStringLiteral("'%1' has %2 characters; a text there may have at most %3")
                             .arg(name)
                             .arg(length)
                             .arg(text_bound(key)));
            else if (const QString wrong = overload(text); !wrong.isEmpty())
                _problem(QStringLiteral("'%1': %2").arg(name, wrong));
            return;
        }
        if (!v.is_array() && !v.is_object()) return;
        if (question_ && v.size() > std::size_t(MAX_QUESTION_ENTRIES)) {
            // A crowded list is not looked into.
            _problem(QStringLiteral("'%1' has %2 entries; a question may have at most %3")
                         .arg(name)
                         .arg(v.size())
                         .arg(MAX_QUESTION_ENTRIES));
            return;
        }
        if (v.is_array()) {
            std::size_t place = 0;
            for (const Json& entry : v) value(entry, name + QStringLiteral("[%1]").arg(place++), key);
            return;
        }
        for (auto it = v.begin(); it != v.end(); ++it) member(it.key(), it.value(), name);
    }

    // One key of an object and its value.
    void member(std::string_view key, const Json& v, const QString& object_name)
    {
        const qsizetype length = characters(key);
        used_ += length;
        const QString where = object_name.isEmpty() ? QString() : QStringLiteral(" in '%1'").arg(object_name);
        if (length > MAX_TEXT) {
            _problem(QStringLiteral("a key%1 has %2 characters; a key may have at most %3")
                         .arg(where)
                         .arg(length)
                         .arg(MAX_TEXT));
            return;
        }
        if (const QString wrong = overload(key); !wrong.isEmpty()) {
            _problem(QStringLiteral("a key%1: %2").arg(where, wrong));
            return;
        }
        value(v, joined(object_name, key), key);
    }

    // The part's total, once its single texts are within their bounds.
    void finish()
    {
        if (!own_problems_ && used_ > MAX_PART_TEXT)
            problems_ << QStringLiteral("%1 has %2 characters of text; at most %3 fit")
                             .arg(noun_)
                             .arg(used_)
                             .arg(MAX_PART_TEXT);
    }

private:
    void _problem(const QString& text)
    {
        ++own_problems_;
        problems_ << (question_ || noun_.startsWith(QLatin1String("section")) ? noun_ + QStringLiteral(": ") + text
                                                                              : text);
    }

    QStringList& problems_;
    QString noun_;
    bool question_;
    qsizetype used_ = 0;
    int own_problems_ = 0;
};

// The entries of every "questions" list: the questions as the paper numbers them.
std::size_t question_entries(const Json& sections)
{
    std::size_t entries = 0;
    if (!sections.is_array()) return 0;
    for (const Json& section : sections)
        if (const Json& questions = json::get(section, "questions"); questions.is_array()) entries += questions.size();
    return entries;
}

}  // namespace

QStringList check_bounds(const Json& data)
{
    const Json& sections = json::get(data, "sections");
    if (const std::size_t entries = question_entries(sections); entries > std::size_t(MAX_QUESTIONS))
        return {QStringLiteral("the paper has %1 questions; a paper may have at most %2").arg(entries).arg(MAX_QUESTIONS)};

    QStringList problems;
    PartCheck paper_part(problems, QStringLiteral("the paper outside its sections"), false);
    for (auto it = data.begin(); it != data.end(); ++it)
        if (it.key() != "sections" || !sections.is_array()) paper_part.member(it.key(), it.value(), {});
    paper_part.finish();
    if (!sections.is_array()) return problems;

    int number = 0;
    int position = 0;
    for (const Json& section : sections) {
        PartCheck section_part(problems, QStringLiteral("section %1").arg(++position), false);
        const Json& questions = json::get(section, "questions");
        if (!section.is_object()) section_part.value(section, QStringLiteral("sections[%1]").arg(position - 1), {});
        else
            for (auto it = section.begin(); it != section.end(); ++it)
                if (it.key() != "questions" || !questions.is_array()) section_part.member(it.key(), it.value(), {});
        section_part.finish();
        if (!questions.is_array()) continue;
        for (const Json& question : questions) {
            PartCheck question_part(problems, QStringLiteral("question %1").arg(++number), true);
            if (question.is_object())
                for (auto it = question.begin(); it != question.end(); ++it)
                    question_part.member(it.key(), it.value(), {});
            else
                question_part.value(question, QStringLiteral("question"), {});
            question_part.finish();
        }
    }
    return problems;
}

}  // namespace detail

Json parse_document(const QByteArray& utf8)
{
    if (utf8.size() > MAX_PAPER_BYTES)
        throw PaperError({QStringLiteral("the paper is %1 bytes long; a paper may be at most %2 bytes")
                              .arg(utf8.size())
                              .arg(MAX_PAPER_BYTES)});
    return json::parse(utf8);
}

}  // namespace ilvor::paper

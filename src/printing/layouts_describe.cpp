// One-line plain-text descriptions of a child's answer and of the correct answer,
// for every question type.
#include "printing/layouts.h"

#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/base/unicode.h"

#include <QStringList>

namespace ilvor::layouts {

using detail::option_name;
using paper::Choice;
using paper::Question;

namespace {

const QString NOT_ANSWERED = QStringLiteral("(not answered)");
const QString UNREADABLE = QStringLiteral("(answer could not be read)");
const QString ARROW = QStringLiteral(" \u2192 ");

// An id in the text form the paper's ids are read in, to be compared with them.
QString id_text(const Json& value)
{
    // A null becomes an empty string, which find can match only with a choice whose own id is
    // empty.
    if (value.is_null()) return QString();
    return format::value_text(value);
}

// Null, "", [] and {} are empty; 0 and false are not, so a numeric response of 0 is still
// described as an answer. The type is tested before get_ref, which throws on a value that is not a
// string.
bool is_empty_value(const Json& value)
{
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty()) ||
           (value.is_array() && value.empty()) || (value.is_object() && value.empty());
}

// A map entry's value that names nothing yet.
bool is_unset(const Json& value)
{
    // Narrower than is_empty_value: an empty array or object is not unset here.
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// The ids of a list response; a single value counts as a list of one.
QStringList ids_of(const Json& value)
{
    QStringList ids;
    if (value.is_array()) {
        for (const Json& v : value) ids << id_text(v);
    } else {
        // A null would give a list of one empty id; describe_response returns before it gets here
        // with one.
        ids << id_text(value);
    }
    return ids;
}

// The first match wins where ids repeat. The pointer leads into the caller's list, so it holds
// only while that list is alive and unchanged; null means no such id.
const Choice* find(const std::vector<Choice>& list, const QString& id)
{
    for (const Choice& c : list)
        if (c.id == id) return &c;
    return nullptr;
}

// The missing text stands in for an unknown id only. A choice found without text gives an empty
// string, so callers that may meet pictures test the text themselves.
QString text_or(const std::vector<Choice>& list, const QString& id, const QString& missing)
{
    const Choice* c = find(list, id);
    return c ? c->text : missing;
}

// A field the description needs; its absence is the record's fault.
const Json& required(const Json& record, const char* field)
{
    // A record that is not an object fails in the same way as one without the field. Only presence
    // is tested: a field holding null passes. The reference returned points into the record.
    if (!record.is_object() || !record.contains(field)) throw KeyError(QString::fromLatin1(field));
    return record.at(field);
}

// A null gives an empty string and a single value stands as a list of one, so "cat" reads "cat"
// and ["cat", "dog"] with " / " reads "cat / dog".
QString join_texts(const Json& list, const QString& separator)
{
    QStringList parts;
    if (list.is_array()) {
        for (const Json& v : list) parts << format::shown_value(v);
    } else if (!list.is_null()) {
        parts << format::shown_value(list);
    }
    return parts.join(separator);
}

// Turns item id to group id pairs into names, in the map's order: item "cat" put in group
// "Animals" reads "cat → Animals". Items not yet placed are left out.
QString describe_sort(const Question& q, const Json& map)
{
    QStringList parts;
    for (const auto& [item_id, group] : map.items()) {
        if (is_unset(group)) continue;
        const Choice* item = find(q.items, QString::fromStdString(item_id));
        // The null test must come first, as the later ones read through the pointer. An item
        // without words is called "picture".
        const QString item_name = !item ? QStringLiteral("?") : item->text.isEmpty() ? QStringLiteral("picture") : item->text;
        parts << item_name + ARROW + text_or(q.groups, id_text(group), QStringLiteral("?"));
    }
    return parts.join(QStringLiteral("; "));
}

QString describe_labels(const Question& q, const Json& map)
{
    QStringList parts;
    for (const auto& [box_id, label] : map.items()) {
        const QString box = QString::fromStdString(box_id);
        // Counts from 1, like the numbered blanks label_block prints, which leaves 0 to mean that
        // no point has this id.
        std::size_t number = 0;
        for (std::size_t i = 0; i < q.points.size(); ++i) {
            if (q.points[i].id == box) {
                number = i + 1;
                break;
            }
        }
        if (number == 0) continue;
        // A null label still shows its box, as "3: ?", where describe_sort and describe_match drop
        // an unset entry.
        const QString name = label.is_null() ? QStringLiteral("?") : text_or(q.items, id_text(label), QStringLiteral("?"));
        parts << QString::number(number) + QStringLiteral(": ") + name;
    }
    return parts.join(QStringLiteral("; "));
}

QString describe_match(const Question& q, const Json& map)
{
    QStringList parts;
    for (const auto& [left_id, right] : map.items()) {
        const Choice* left = find(q.left, QString::fromStdString(left_id));
        // An unknown left entry drops the whole pair, while an unknown right one is shown as "?".
        if (!left || is_unset(right)) continue;
        parts << left->text + ARROW + text_or(q.right, id_text(right), QStringLiteral("?"));
    }
    return parts.join(QStringLiteral("; "));
}

// Keeps the order and repeats of the ids, since for sentences, spellings and orderings the order
// is the answer.
QString named_list(const QStringList& ids, const std::vector<Choice>& list, const QString& separator)
{
    QStringList names;
    for (const QString& id : ids) names << text_or(list, id, QStringLiteral("?"));
    return names.join(separator);
}

}  // namespace

QString detail::option_name(const Question& q, const QString& option_id)
{
    for (std::size_t i = 0; i < q.options.size(); ++i) {
        const Choice& option = q.options[i];
        if (option.id != option_id) continue;
        if (!option.text.isEmpty()) return option.text;
        // Wordless options are told apart by the letter of their place in q.options, the same
        // index picture_cells letters its cells by.
        return QStringLiteral("picture (") + letter(i) + QStringLiteral(")");
    }
    return option_id;
}

// Also used by describe_answer for key fields of the same shape as a response. Types that need a
// map or a list test for it, and a value of another shape falls through to the plain text at the
// end.
QString describe_response(const Question& q, const Json& response)
{
    if (is_empty_value(response)) return NOT_ANSWERED;
    const QString& type = q.type;

    if (type == QLatin1String("picture_choice") || type == QLatin1String("odd_one_out")) {
        QStringList names;
        for (const QString& id : ids_of(response)) names << option_name(q, id);
        return names.join(QStringLiteral(", "));
    }
    if (type == QLatin1String("sort_groups") && response.is_object()) return describe_sort(q, response);
    if (type == QLatin1String("label_picture") && response.is_object()) return describe_labels(q, response);
    if (type == QLatin1String("tap_picture")) return QStringLiteral("tapped the picture");
    if (type == QLatin1String("make_sentence")) return named_list(ids_of(response), q.tiles, QStringLiteral(" "));
    // No separator, so tiles c, a, t read "cat".
    if (type == QLatin1String("spell_word")) return named_list(ids_of(response), q.tiles, QString());
    if (type == QLatin1String("mcq") || type == QLatin1String("true_false")) {
        QStringList names;
        for (const QString& id : ids_of(response)) {
            const Choice* option = find(q.options, id);
            // Unlike option_name, this gives the option's text even when it is empty; an unknown
            // id is shown as it is.
            names << (option ? option->text : id);
        }
        return names.join(QStringLiteral(", "));
    }
    if (type == QLatin1String("match") && response.is_object()) return describe_match(q, response);
    if (type == QLatin1String("ordering")) return named_list(ids_of(response), q.items, QStringLiteral(", "));
    if (type == QLatin1String("multi_blank") && response.is_array()) {
        QStringList blanks;
        for (const Json& entry : response) {
            const QString text = unicode::strip(format::shown_value(entry));
            // The dash holds the place of a blank left empty, so later entries stay in position:
            // "cat | - | dog".
            blanks << (text.isEmpty() ? QStringLiteral("-") : text);
        }
        return blanks.join(QStringLiteral(" | "));
    }
    if (type == QLatin1String("arithmetic")) return unicode::strip(format::shown_value(response));
    if (type == QLatin1String("numeric") && !q.unit.isEmpty())
        return format::shown_value(response) + QLatin1Char(' ') + q.unit;
    return format::shown_value(response);
}

QString describe_stored(const Question& q, const storage::StoredAnswer& answer)
{
    // The flag is tested first, so the response of an unreadable answer is never looked at.
    return answer.unreadable ? UNREADABLE : describe_response(q, answer.response);
}

// Choices, labels, pairs and orders go through describe_response, so the key is worded as the
// child's answer is. Fields read with required throw KeyError when absent.
QString describe_answer(const Question& q, const Json& answer)
{
    const QString& type = q.type;

    if (type == QLatin1String("mcq") || type == QLatin1String("true_false") ||
        type == QLatin1String("picture_choice") || type == QLatin1String("odd_one_out"))
        return describe_response(q, required(answer, "correct_option_ids"));
    if (type == QLatin1String("sort_groups")) {
        const Json& map = required(answer, "groups");
        QStringList parts;
        // Goes by group rather than by item, as describe_sort does, so groups keep the question's
        // order and one without items still shows its name: "Animals: cat, dog | Plants: ".
        for (const Choice& group : q.groups) {
            QStringList members;
            if (map.is_object()) {
                for (const auto& [item_id, group_id] : map.items()) {
                    const QString id = QString::fromStdString(item_id);
                    const Choice* item = find(q.items, id);
                    // An unknown item in the key is an error, where in a child's answer it is only
                    // shown as "?".
                    if (!item) throw KeyError(id);
                    if (id_text(group_id) == group.id)
                        members << (item->text.isEmpty() ? QStringLiteral("picture") : item->text);
                }
            }
            parts << group.text + QStringLiteral(": ") + members.join(QStringLiteral(", "));
        }
        return parts.join(QStringLiteral(" | "));
    }
    if (type == QLatin1String("label_picture")) return describe_response(q, required(answer, "labels"));
    if (type == QLatin1String("tap_picture")) return QStringLiteral("the marked place on the picture");
    if (type == QLatin1String("clock")) {
        const Json& hour = required(answer, "hour");
        const Json& minute = required(answer, "minute");
        // Only the minute is padded: hour 3 and minute 5 read "3:05".
        return format::shown_value(hour) + QLatin1Char(':') +
               format::shown_value(minute).rightJustified(2, QLatin1Char('0'));
    }
    if (type == QLatin1String("number_line") || type == QLatin1String("count_objects"))
        return format::shown_value(required(answer, "value"));
    if (type == QLatin1String("make_sentence")) return join_texts(required(answer, "sentences"), QStringLiteral(" / "));
    if (type == QLatin1String("spell_word")) return format::shown_value(required(answer, "word"));
    if (type == QLatin1String("fill_blank")) return join_texts(required(answer, "accepted"), QStringLiteral(" / "));
    if (type == QLatin1String("match")) return describe_response(q, required(answer, "pairs"));
    if (type == QLatin1String("ordering")) return describe_response(q, required(answer, "order"));
    if (type == QLatin1String("multi_blank")) {
        QStringList blanks;
        // Slashes part the alternatives for one blank and bars part the blanks: [["a", "an"],
        // ["the"]] reads "a / an | the".
        for (const Json& accepted : required(answer, "blanks")) blanks << join_texts(accepted, QStringLiteral(" / "));
        return blanks.join(QStringLiteral(" | "));
    }
    if (type == QLatin1String("numeric") || type == QLatin1String("arithmetic")) {
        QStringList texts{format::shown_value(required(answer, "value"))};
        // Further accepted forms are optional, so they are not read with required; the value
        // itself always comes first.
        const Json& accepted = json::get(answer, "accepted");
        if (accepted.is_array())
            for (const Json& text : accepted) texts << format::shown_value(text);
        // "6 legs", as the child's own answer reads.
        const QString unit = type == QLatin1String("numeric") && !q.unit.isEmpty() ? QLatin1Char(' ') + q.unit : QString();
        // The unit follows the whole list once: value 6, accepted "six" and unit "legs" read "6 /
        // six legs".
        return texts.join(QStringLiteral(" / ")) + unit;
    }
    // Types not handled above, short_answer among them, show the rubric's model answer.
    return format::shown_value(json::get(json::get(answer, "rubric"), "model_answer"));
}

}  // namespace ilvor::layouts

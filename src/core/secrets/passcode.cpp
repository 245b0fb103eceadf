/*
 * Keeps one passcode per child as a single setting, the kind's word, a colon and a hash of the
 * code. Setting a code validates it, turns it into text and hashes that text. Checking reads the
 * kind back first, then builds the text the same way for verification, so both paths must keep
 * sharing one text form.
 */
#include "core/secrets/passcode.h"

#include "core/base/errors.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "core/storage/storage.h"
#include "core/base/unicode.h"

#include <QStringList>
#include <algorithm>

namespace ilvor::passcode {

namespace {

const QString NUMBER = KINDS[0];
const QString PICTURE = KINDS[1];

// The text that is hashed: a number code as typed, picture numbers joined by "-".
// Empty when the code is not of the kind's shape, so it can match nothing.
std::optional<QString> hashed_text(const QString& kind_, const Code& code)
{
    if (kind_ == NUMBER) {
        if (const auto* text = std::get_if<QString>(&code)) return *text;
        return std::nullopt;
    }
    const auto* pictures = std::get_if<std::vector<int>>(&code);
    if (!pictures) return std::nullopt;
    QStringList numbers;
    // The separator keeps different picture choices apart: 1, 12, 3 gives "1-12-3" and 11, 2, 3
    // gives "11-2-3", where plain joining would make both "1123".
    for (const int picture : *pictures) numbers << QString::number(picture);
    return numbers.join(u'-');
}

QString stored_value(const storage::Database& db, qint64 student_id)
{
    return db.get_setting(storage::child_passcode_key(student_id)).value_or(QString());
}

}  // namespace

std::optional<QString> kind(const storage::Database& db, qint64 student_id)
{
    const QString word = stored_value(db, student_id).section(u':', 0, 0);
    if (std::find(KINDS.begin(), KINDS.end(), word) == KINDS.end()) return std::nullopt;
    return word;
}

bool valid(const QString& kind_, const Code& code)
{
    if (kind_ == NUMBER) {
        const auto* text = std::get_if<QString>(&code);
        if (!text) return false;
        // Length is counted in code points, so a character stored as a surrogate pair counts once.
        const std::u32string points = unicode::code_points(*text);
        return points.size() == NUMBER_LENGTH &&
               std::all_of(points.begin(), points.end(), security::is_pin_digit);
    }
    if (kind_ == PICTURE) {
        const auto* pictures = std::get_if<std::vector<int>>(&code);
        return pictures && pictures->size() == PICTURE_LENGTH &&
               std::all_of(pictures->begin(), pictures->end(),
                           [](int picture) { return picture >= 0 && picture < PICTURE_COUNT; });
    }
    return false;
}

void set_passcode(storage::Database& db, qint64 student_id, const QString& kind_, const Code& code)
{
    if (!valid(kind_, code)) throw ValueError(QStringLiteral("Choose 4 numbers, or 3 pictures."));
    // The dereference relies on the validation above: a valid code holds the alternative its kind
    // needs, so the text is present.
    db.set_setting(storage::child_passcode_key(student_id), kind_ + u':' + security::hash_secret(*hashed_text(kind_, code)));
}

void clear(storage::Database& db, qint64 student_id)
{
    // Leaves empty text, which is also what stored_value gives for an absent setting, so both read
    // alike.
    db.set_setting(storage::child_passcode_key(student_id), QString());
}

bool check(const storage::Database& db, qint64 student_id, const Code& code)
{
    const std::optional<QString> stored_kind = kind(db, student_id);
    if (!stored_kind) return true;
    const QString stored = stored_value(db, student_id);
    const qsizetype colon = stored.indexOf(u':');
    // Cuts at the first colon only, so any later colons stay in the hash.
    const QString hash = colon < 0 ? QString() : stored.mid(colon + 1);
    const std::optional<QString> secret = hashed_text(*stored_kind, code);
    if (!secret) return false;  // a code of the other kind never matches
    return security::verify_secret(*secret, hash);
}

}  // namespace ilvor::passcode

/*
 * Turns secrets into salted scrypt text, checks typed secrets against that text, and makes and
 * tidies recovery codes. Hashing draws a random salt, derives a key and joins both as hex.
 * Verifying reads the salt back out of the stored text, derives again with the same parameters and
 * compares the hex keys. Nothing is kept between calls, and a failing random source or derivation
 * raises an Error instead of giving a weak or empty result.
 */
#include "core/secrets/security.h"

#include "core/base/errors.h"
#include "core/base/unicode.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ilvor::security {

namespace {

constexpr int SALT_BYTES = 16;
constexpr int KEY_BYTES = 32;
const QString SCHEME = QStringLiteral("scrypt");

QByteArray random_bytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw Error(QStringLiteral("The secure random source failed"));
    return bytes;
}

QByteArray scrypt(const QString& secret, const QByteArray& salt)
{
    // A separate UTF-8 copy, so that it can be wiped; the wipe comes before the result is tested
    // and so also happens when the derivation fails.
    QByteArray password = secret.toUtf8();
    QByteArray key(KEY_BYTES, '\0');
    // The 0 after _P selects OpenSSL's default memory limit. The table takes 128 * _N * _R bytes,
    // here 16 MiB; raising either parameter far enough makes the call fail.
    const int ok = EVP_PBE_scrypt(password.constData(), static_cast<size_t>(password.size()),
                                  reinterpret_cast<const unsigned char*>(salt.constData()),
                                  static_cast<size_t>(salt.size()), _N, _R, _P, 0,
                                  reinterpret_cast<unsigned char*>(key.data()), KEY_BYTES);
    OPENSSL_cleanse(password.data(), static_cast<size_t>(password.size()));
    if (ok != 1) throw Error(QStringLiteral("The scrypt key derivation failed"));
    return key;
}

bool is_ascii_space(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

int hex_value(QChar c)
{
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

// Hexadecimal pairs in either case, ASCII white space allowed between the pairs.
QByteArray salt_from_hex(const QString& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        if (is_ascii_space(text[i])) {
            ++i;
            continue;
        }
        const int high = hex_value(text[i]);
        // A last digit without a partner gets -1 and is refused, as is a pair split by a space:
        // "0a 1F" gives bytes 10 and 31, "0 a" raises the ValueError.
        const int low = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        if (high < 0 || low < 0) throw ValueError(QStringLiteral("The stored secret hash has an unreadable salt"));
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

}  // namespace

QString hash_secret(const QString& secret)
{
    const QByteArray salt = random_bytes(SALT_BYTES);
    const QByteArray key = scrypt(secret, salt);
    return SCHEME + u'$' + QString::fromLatin1(salt.toHex()) + u'$' + QString::fromLatin1(key.toHex());
}

bool verify_secret(const QString& secret, const std::optional<QString>& stored)
{
    if (!stored || stored->isEmpty()) return false;
    const QStringList parts = stored->split(u'$');
    if (parts.size() != 3 || parts[0] != SCHEME) return false;
    const QByteArray salt = salt_from_hex(parts[1]);
    // toHex writes lower case and the comparison is of text, so a key field in upper-case hex does
    // not match.
    const QByteArray computed = scrypt(secret, salt).toHex();

    const QString& expected_text = parts[2];
    for (const QChar c : expected_text)
        if (c.unicode() > 0x7f)
            throw TypeError(QStringLiteral("The stored secret hash has characters outside ASCII"));
    const QByteArray expected = expected_text.toLatin1();
    // CRYPTO_memcmp reads the same number of bytes from both sides, so unequal lengths must be
    // turned away first.
    if (expected.size() != computed.size()) return false;
    return CRYPTO_memcmp(expected.constData(), computed.constData(), static_cast<size_t>(computed.size())) == 0;
}

bool valid_pin(const QString& pin)
{
    // Counted in code points because a digit beyond U+FFFF takes two QChars and would otherwise
    // count twice.
    const std::u32string points = unicode::code_points(pin);
    if (points.size() < 4 || points.size() > 8) return false;
    return std::all_of(points.begin(), points.end(), is_pin_digit);
}

bool is_pin_digit(char32_t c)
{
    // Unicode gives a digit value exactly to the characters of numeric type decimal or digit.
    return QChar::digitValue(c) >= 0;
}

QString new_recovery_code()
{
    const QByteArray draws = random_bytes(12);
    QString code;
    for (int i = 0; i < draws.size(); ++i) {
        // Hyphens go in before characters 4 and 8, giving 14 characters in all.
        if (i > 0 && i % 4 == 0) code += u'-';
        // 32 divides 256, so the low five bits of a random byte are a uniform draw.
        code += RECOVERY_ALPHABET[static_cast<unsigned char>(draws[i]) & 31];
    }
    return code;
}

QString normalise_recovery_code(const QString& code)
{
    std::u32string kept;
    // Hyphens and spaces drop out, so "abcd-efgh-jklm" becomes "ABCDEFGHJKLM". A code from
    // new_recovery_code still has its hyphens and must pass through here before hashing too, or
    // the two forms will not match.
    for (const char32_t c : unicode::code_points(unicode::upper(code)))
        if (QChar::isLetterOrNumber(c)) kept += c;
    return unicode::from_code_points(kept);
}

}  // namespace ilvor::security

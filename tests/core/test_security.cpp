// Secret hashing, the Parent PIN rule and recovery codes. Every scrypt run costs
// 16 MiB and tens of milliseconds, so the runs here are counted and few.
#include "core/base/errors.h"
#include "core/secrets/security.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::security;

namespace {

// RFC 7914's test vector for N=16384, r=8, p=1 ("pleaseletmein", "SodiumChloride"),
// cut to the 32-byte key: it pins the parameters every stored secret depends on.
const QString RFC_SALT_HEX = QString::fromLatin1(QByteArray("SodiumChloride").toHex());
const QString RFC_KEY_HEX = QStringLiteral("7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2");

}  // namespace

// Both stored texts come from one secret, so they can differ only through the salt drawn for each
// call; that both still verify shows the salt is read back from the text itself.
TEST(Security, HashesAreSaltedAndVerifyOnlyTheExactSecret)
{
    const QString first = hash_secret(QStringLiteral("ab12"));
    const QString second = hash_secret(QStringLiteral("ab12"));
    EXPECT_NE(first, second);
    static const QRegularExpression form(QStringLiteral("^scrypt\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    for (const QString& hash : {first, second}) {
        // The 6 letters of "scrypt", two dollar signs, 32 hex digits for a 16-byte salt and 64 for
        // a 32-byte key make 6 + 1 + 32 + 1 + 64 = 104.
        EXPECT_EQ(hash.size(), 104);
        EXPECT_TRUE(form.match(hash).hasMatch()) << hash.toStdString();
    }
    EXPECT_TRUE(verify_secret(QStringLiteral("ab12"), first));
    EXPECT_TRUE(verify_secret(QStringLiteral("ab12"), second));
    // Neither white space nor case is forgiven here, so a caller that wants a lenient secret has
    // to normalise it before both hashing and verifying.
    EXPECT_FALSE(verify_secret(QStringLiteral("ab12 "), first));
    EXPECT_FALSE(verify_secret(QStringLiteral("AB12"), first));

    // The key is compared as text: the same key in upper case does not match.
    const QStringList parts = first.split(u'$');
    EXPECT_FALSE(verify_secret(QStringLiteral("ab12"), parts[0] + u'$' + parts[1] + u'$' + parts[2].toUpper()));
}

TEST(Security, KnownKeyVerifiesWithTheStandardParameters)
{
    // Salt in upper-case hex with white space between byte pairs is read as well.
    QString salt;
    // The 14 letters of the salt are 28 hex digits, so the loop takes 14 pairs and gives "53 6F 64
    // ..." with a space after the last pair too.
    for (int i = 0; i < RFC_SALT_HEX.size(); i += 2) salt += RFC_SALT_HEX.mid(i, 2).toUpper() + u' ';
    EXPECT_TRUE(verify_secret(QStringLiteral("pleaseletmein"), QStringLiteral("scrypt$%1$%2").arg(salt, RFC_KEY_HEX)));
}

TEST(Security, StoredTextsOfTheWrongFormAreNoMatch)
{
    const QString key = RFC_KEY_HEX;
    const QString salt = RFC_SALT_HEX;
    // These fail on their form and give a plain false, not an error: no text, empty text, two
    // parts where three are needed, a fourth part after a closing dollar sign, and a first part
    // that is not exactly "scrypt".
    const std::vector<std::optional<QString>> stored = {
        std::nullopt,
        QString(),
        QStringLiteral("scrypt$%1").arg(salt),
        QStringLiteral("scrypt$%1$%2$").arg(salt, key),
        QStringLiteral("SCRYPT$%1$%2").arg(salt, key),
        QStringLiteral("bcrypt$%1$%2").arg(salt, key),
    };
    for (const auto& text : stored) EXPECT_FALSE(verify_secret(QStringLiteral("pleaseletmein"), text));
}

TEST(Security, DamagedStoredTextsRaiseWithoutShowingTheSecret)
{
    const QString secret = QStringLiteral("4711");
    // The text has its three parts, but the salt cannot be decoded: no hex digits, an odd count of
    // them, and a space that splits a pair.
    for (const QString& salt : {QStringLiteral("zz"), QStringLiteral("abc"), QStringLiteral("a b")}) {
        try {
            verify_secret(secret, QStringLiteral("scrypt$%1$%2").arg(salt, RFC_KEY_HEX));
            FAIL() << "salt accepted: " << salt.toStdString();
        } catch (const ValueError& e) {
            EXPECT_FALSE(e.message().contains(secret));
        }
    }
    try {
        // The salt is good this time, so the key alone brings the failure, and it comes as a
        // TypeError where a bad salt gives a ValueError.
        verify_secret(secret, QStringLiteral("scrypt$%1$%2\u00e9").arg(RFC_SALT_HEX, RFC_KEY_HEX));
        FAIL() << "key with a non-ASCII character accepted";
    } catch (const TypeError& e) {
        EXPECT_FALSE(e.message().contains(secret));
    }
}

TEST(Security, ParentPinIsFourToEightDigits)
{
    const std::vector<std::pair<QString, bool>> cases = {
        {"1234", true},
        {"12345678", true},
        {"123", false},
        {"123456789", false},
        {"", false},
        {"12 34", false},
        {"12a4", false},
        {"-123", false},
        {QStringLiteral("\u0661\u0662\u0663\u0664"), true},  // Arabic-Indic digits
        {QStringLiteral("12\u00b2\u00b3"), true},            // superscript digits
        {QStringLiteral("12\u00bd4"), false},                // a fraction is no digit
        {QStringLiteral("\U0001D7CE\U0001D7CF\U0001D7D0\U0001D7D1"), true},  // 4 characters, 8 UTF-16 units
    };
    for (const auto& [pin, valid] : cases) EXPECT_EQ(valid_pin(pin), valid) << pin.toStdString();
}

TEST(Security, RecoveryCodesAreThreeGroupsFromTheAlphabet)
{
    QSet<QString> codes;
    for (int i = 0; i < 200; ++i) {
        const QString code = new_recovery_code();
        ASSERT_EQ(code.size(), 14);
        for (int j = 0; j < code.size(); ++j) {
            if (j == 4 || j == 9)
                EXPECT_EQ(code[j], u'-');
            else
                EXPECT_TRUE(RECOVERY_ALPHABET.contains(code[j])) << code.toStdString();
        }
        codes.insert(code);
    }
    // Twelve signs out of 32 allow 32^12 = 2^60 codes, so a repeat among 200 would point to a poor
    // random source and not to chance.
    EXPECT_EQ(codes.size(), 200);
    EXPECT_EQ(RECOVERY_ALPHABET.size(), 32);
    for (const char c : {'I', 'O', '0', '1'}) EXPECT_FALSE(RECOVERY_ALPHABET.contains(QLatin1Char(c)));
}

TEST(Security, RecoveryCodesNormaliseToTheirTwelveCharacters)
{
    const QString code = new_recovery_code();
    const QString plain = QString(code).remove(u'-');
    EXPECT_EQ(normalise_recovery_code(code), plain);
    EXPECT_EQ(normalise_recovery_code(code.toLower().replace(u'-', u' ')), plain);
    // Upper-casing turns the sharp s into SS, so 11 letters and that one give 13 characters: the
    // result is not cut to twelve.
    EXPECT_EQ(normalise_recovery_code(QStringLiteral(" abcd.efgh/jkl\u00df ")), "ABCDEFGHJKLSS");
    EXPECT_EQ(normalise_recovery_code(QString()), "");
}

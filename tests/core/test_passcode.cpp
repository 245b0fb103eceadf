// Child passcodes: kinds, validation, storing as a secret hash and checking.
#include "core/base/errors.h"
#include "core/secrets/passcode.h"
#include "core/storage/storage.h"
#include "support/temp_data_dir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::passcode::Code;
using Pictures = std::vector<int>;

namespace {

// Gives each test its own database file with one student in it. Members are built in declaration
// order, so dir has to stay before db, and db before child; they are destroyed in reverse, so the
// database goes before its directory.
struct PasscodeTest : ::testing::Test {
    ilvor::testing::TempDataDir dir;
    storage::Database db{dir.file(QStringLiteral("ilvor.db"))};
    qint64 child = db.add_student(QStringLiteral("Asha"), 1).id;

    // Reads the raw setting past the passcode functions, so tests can look at the stored form
    // itself. The key has to stay the same as the one set_passcode writes.
    std::optional<QString> stored() const { return db.get_setting(QStringLiteral("child_passcode:%1").arg(child)); }
};

}  // namespace

TEST_F(PasscodeTest, WithoutPasscodeAnyCodePasses)
{
    EXPECT_EQ(passcode::kind(db, child), std::nullopt);
    EXPECT_TRUE(passcode::check(db, child, QString()));
    passcode::set_passcode(db, child, QStringLiteral("number"), QStringLiteral("4711"));
    passcode::clear(db, child);
    // Clearing leaves an empty string in the setting, so kind and check have to treat an empty
    // value as no passcode.
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(passcode::kind(db, child), std::nullopt);
    EXPECT_TRUE(passcode::check(db, child, Pictures{1, 2}));
    EXPECT_TRUE(passcode::check(db, child, QStringLiteral("0000")));
}

TEST_F(PasscodeTest, NumberCodeOnlyPassesWithItsDigits)
{
    passcode::set_passcode(db, child, QStringLiteral("number"), QStringLiteral("4711"));
    EXPECT_EQ(passcode::kind(db, child), "number");
    EXPECT_TRUE(stored()->startsWith(QStringLiteral("number:scrypt$")));
    // Only the salted hash is kept: nothing but hex digits after the scheme.
    static const QRegularExpression hashed(QStringLiteral("^number:scrypt\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    // The dollar signs are escaped because a bare one would anchor the end of the match. The 32
    // and 64 hex digits stand for 16 and 32 bytes.
    EXPECT_TRUE(hashed.match(*stored()).hasMatch()) << stored()->toStdString();
    EXPECT_TRUE(passcode::check(db, child, QStringLiteral("4711")));
    // One digit short, one digit too many and one digit changed: neither a prefix nor an extension
    // of 4711 may pass.
    for (const char* wrong : {"471", "47111", "4712"})
        EXPECT_FALSE(passcode::check(db, child, QString::fromLatin1(wrong))) << wrong;
    EXPECT_FALSE(passcode::check(db, child, Pictures{4, 7, 1}));
}

TEST_F(PasscodeTest, PictureCodeKeepsItsOrderAndReplacesTheNumbers)
{
    passcode::set_passcode(db, child, QStringLiteral("number"), QStringLiteral("4711"));
    // Both kinds share one setting per child, so this overwrites the number code, and 4711 must
    // fail below.
    passcode::set_passcode(db, child, QStringLiteral("picture"), Pictures{1, 5, 1});
    EXPECT_EQ(passcode::kind(db, child), "picture");
    const QString first = *stored();
    EXPECT_TRUE(passcode::check(db, child, Pictures{1, 5, 1}));
    // These are the same pictures with the same repeat, so only a check that respects order
    // rejects them.
    EXPECT_FALSE(passcode::check(db, child, Pictures{1, 1, 5}));
    EXPECT_FALSE(passcode::check(db, child, QStringLiteral("4711")));

    passcode::set_passcode(db, child, QStringLiteral("picture"), Pictures{1, 5, 1});
    // Storing the same code again gives a different value because the salt is new, so codes can't
    // be checked by comparing stored strings.
    EXPECT_NE(*stored(), first);
    EXPECT_TRUE(passcode::check(db, child, Pictures{1, 5, 1}));
}

TEST(Passcode, ValidCodesHaveTheKindsShape)
{
    // A number is four digits, and Unicode digits such as the Arabic-Indic ones count too. A
    // picture code is three indexes from 0 to 8, repeats allowed, so 9 and -1 fall just outside.
    // The code's type must also fit the kind, and an unknown kind fails whatever the code.
    const std::vector<std::tuple<QString, Code, bool>> cases = {
        {"number", QStringLiteral("0000"), true},
        {"number", QStringLiteral("\u0661\u0662\u0663\u0664"), true},
        {"number", QStringLiteral("12a4"), false},
        {"number", QStringLiteral("12 4"), false},
        {"number", QStringLiteral("123"), false},
        {"number", QString(), false},
        {"number", Pictures{1, 2, 3, 4}, false},
        {"picture", Pictures{0, 8, 8}, true},
        {"picture", Pictures{2, 2, 2}, true},
        {"picture", Pictures{1, 2}, false},
        {"picture", Pictures{1, 2, 3, 4}, false},
        {"picture", Pictures{1, 9, 2}, false},
        {"picture", Pictures{-1, 0, 2}, false},
        {"picture", QStringLiteral("123"), false},
        {"letters", QStringLiteral("1234"), false},
    };
    for (const auto& [kind, code, expected] : cases) EXPECT_EQ(passcode::valid(kind, code), expected) << kind.toStdString();
}

TEST_F(PasscodeTest, InvalidCodeKeepsTheStoredOne)
{
    passcode::set_passcode(db, child, QStringLiteral("number"), QStringLiteral("4711"));
    const auto before = stored();
    try {
        // The length is right but 9 is out of range. The kind differs from the stored one, so even
        // a partial write would show in the comparison at the end.
        passcode::set_passcode(db, child, QStringLiteral("picture"), Pictures{1, 9, 2});
        FAIL() << "invalid code stored";
    } catch (const ValueError& e) {
        EXPECT_EQ(e.message(), "Choose 4 numbers, or 3 pictures.");
    }
    EXPECT_EQ(stored(), before);
}

TEST_F(PasscodeTest, StoredValuesOfOtherFormsAreHandled)
{
    // Writes the setting directly, to get values that set_passcode does not produce.
    const QString key = QStringLiteral("child_passcode:%1").arg(child);
    db.set_setting(key, QStringLiteral("number"));  // a kind without a hash matches nothing
    EXPECT_EQ(passcode::kind(db, child), "number");
    EXPECT_FALSE(passcode::check(db, child, QStringLiteral("1234")));
    db.set_setting(key, QStringLiteral("picture:"));
    EXPECT_FALSE(passcode::check(db, child, Pictures{1, 2, 3}));
    // The value has a scheme and hash fields, but its kind is unknown, so kind reports none
    // instead of passing the name on.
    db.set_setting(key, QStringLiteral("colour:scrypt$00$00"));
    EXPECT_EQ(passcode::kind(db, child), std::nullopt);
}

#pragma once
// Parent PIN and recovery code. Only salted scrypt hashes are stored, never the
// PIN itself. Child passcodes are hashed and checked with the same two functions.
//
// A secret hash is "scrypt$" + 16 salt bytes in lower-case hex + "$" + the 32-byte
// key in lower-case hex: 104 characters. The scrypt parameters are not written into
// it, so changing them would make every stored secret unusable.

#include <QString>
#include <optional>

namespace ilvor::security {

inline constexpr unsigned long long _N = 16384;
inline constexpr unsigned long long _R = 8;
inline constexpr unsigned long long _P = 1;

// The 32 characters of recovery codes: A-Z without I and O, then 2-9.
inline const QString RECOVERY_ALPHABET = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

// A new secret hash of `secret` (its UTF-8 bytes) under a fresh random salt.
QString hash_secret(const QString& secret);

// Whether `secret` matches the stored secret hash. No for a missing or empty stored
// text, for one that does not split into three "$" fields and for any scheme but
// "scrypt". A salt field that is not hexadecimal raises a ValueError, a key field
// with characters outside ASCII a TypeError; neither message holds the secret.
bool verify_secret(const QString& secret, const std::optional<QString>& stored);

// A Parent PIN is 4 to 8 characters, each a digit of any script.
bool valid_pin(const QString& pin);
// A digit of a PIN or of a child's number passcode: a character whose Unicode
// numeric type is decimal or digit (superscripts included).
bool is_pin_digit(char32_t c);

// Twelve random characters of RECOVERY_ALPHABET in three groups: "ABCD-EFGH-JKLM".
QString new_recovery_code();

// A typed recovery code in the form that is hashed and verified: upper case, with
// only its letters and digits.
QString normalise_recovery_code(const QString& code);

}  // namespace ilvor::security

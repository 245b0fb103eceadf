/*
 * Turns a seed into a repeatable stream: a text is hashed to 64 bits, splitmix64 spreads them over
 * four state words, and next() steps that state at each draw. Changing a constant, a shift or the
 * order of steps changes every seeded sequence.
 */
#include "core/base/prng.h"

namespace ilvor::prng {

namespace {

std::uint64_t splitmix64(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

std::uint64_t hash_text(const QString& text)
{
    std::uint64_t h = 0xCBF29CE484222325ULL;
    const QByteArray bytes = text.toUtf8();
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xC3 would otherwise extend its sign into the upper
        // bits.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ULL;
    }
    return h;
}

Prng::Prng(const QString& seed) : Prng(hash_text(seed)) {}

Prng::Prng(std::uint64_t seed)
{
    std::uint64_t x = seed;
    // x moves on at each call, so the four words differ and are never all zero, a state next()
    // could not leave.
    for (auto& s : state_) s = splitmix64(x);
}

std::uint64_t Prng::next()
{
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

std::uint64_t Prng::uniform_below(std::uint64_t n)
{
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % n + 1) % n;
    std::uint64_t r;
    // For n = 10 the top 6 values are drawn again; for a power of two none are.
    do {
        r = next();
    } while (r > limit);
    return r % n;
}

double Prng::uniform01()
{
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace ilvor::prng

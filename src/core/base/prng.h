#pragma once
// The program's one seeded pseudo-random generator. Its output depends only on
// the seed, so every seeded order and layout (display order of items, object
// layouts, test making) is the same on every run, build and platform.
// Not for secrets: those come from OpenSSL's RAND_bytes.

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace ilvor::prng {

class Prng {
public:
    // Seeded from the UTF-8 bytes of a text, through a fixed 64-bit FNV-1a hash.
    explicit Prng(const QString& seed);
    explicit Prng(std::uint64_t seed);

    std::uint64_t next();                           // 64 uniform bits (xoshiro256**)
    std::uint64_t uniform_below(std::uint64_t n);   // uniform in [0, n); n must be > 0
    double uniform01();                             // uniform in [0, 1), 53 bits

    // Fisher-Yates shuffle in place; every order equally likely.
    template <typename T>
    void shuffle(std::vector<T>& items)
    {
        for (std::size_t i = items.size(); i > 1; --i) {
            const std::size_t j = static_cast<std::size_t>(uniform_below(i));
            using std::swap;
            swap(items[i - 1], items[j]);
        }
    }

private:
    std::uint64_t state_[4];
};

// The fixed text hash behind Prng(QString); stable across platforms.
std::uint64_t hash_text(const QString& text);

}  // namespace ilvor::prng

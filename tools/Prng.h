#pragma once

#include <cmath>
#include <cstdint>

// A small deterministic generator (splitmix64): the same seed gives the same data on every
// machine and engine, which std::random_device and the standard distributions do not promise.
class Prng {
public:
    explicit Prng(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 <= result < n (n > 0).
    int below(int n)
    {
        return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n));
    }
    // lo <= result <= hi.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // 0 <= result < 1.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }
    // An index below n that favours the first entries: a few entries get most of the picks,
    // the way a few owners, keywords or statuses carry most of a real repository.
    int skewed(int n, double power = 2.5)
    {
        const int i = static_cast<int>(n * std::pow(unit(), power));
        return i < n ? i : n - 1;
    }
    template <typename T, std::size_t N> const T& pick(const T (&items)[N])
    {
        return items[below(N)];
    }

private:
    std::uint64_t m_state;
};

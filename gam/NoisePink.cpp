#include "gam/NoisePink.h"

namespace gam
{

    namespace
    {
        // numRows + 1 terms, each in [-2^31, 2^31): the scaled sum is in [-1, 1).
        constexpr double sumScale = 1.0 / ((NoisePink::numRows + 1) * 2147483648.0);
    }

    NoisePink::NoisePink (uint32_t initialSeed) noexcept
        : generator (initialSeed)
    {
        seed (initialSeed);
    }

    void NoisePink::seed (uint32_t newSeed) noexcept
    {
        generator.seed (newSeed);
        rowSum = 0;
        counter = 0;

        for (auto& row : rows)
        {
            row = draw();
            rowSum += row;
        }
    }

    float NoisePink::next() noexcept
    {
        // Row i is redrawn when the counter has exactly i + 1 trailing zero bits,
        // i.e. every 2^(i + 1) samples; the deepest row also takes the rest.
        ++counter;
        int zeros = 0;

        for (auto c = counter; c != 0 && (c & 1u) == 0 && zeros < numRows; c >>= 1)
            ++zeros;

        if (zeros > 0)
        {
            const auto fresh = draw();
            rowSum += (int64_t) fresh - rows[zeros - 1];
            rows[zeros - 1] = fresh;
        }

        const auto sum = rowSum + draw();
        const auto value = (float) ((double) sum * sumScale);
        return value < 1.0f ? value : 0.99999994f;
    }

} // namespace gam

#pragma once

/**
    Rounds samples to a grid of 0.5^(15 d): depth 1 keeps 15 bits, depth 0.3
    keeps 4.5. All in single precision.
*/
class KestrumBitQuantiser
{
public:
    void setDepth (float newDepth) noexcept;

    float quantise (float x) const noexcept;

    float getDepth() const noexcept { return depth; }
    float getBits() const noexcept { return bits; }
    float getStep() const noexcept { return step; }

private:
    float depth = 0.0f;
    float bits = 0.0f;
    float step = 1.0f;
};

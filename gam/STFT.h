#pragma once

#include "gam/CommittedArray.h"
#include "gam/RealFFT.h"

#include <complex>
#include <vector>

namespace gam
{

    /**
    A short-time Fourier transform without zero padding: push samples one at
    a time; every hop samples the last window-size samples (oldest first) are
    multiplied by a Hamming window w(n) = 0.53836 - 0.46164 cos (2 pi n / N),
    transformed and scaled by 1 / N. The N / 2 + 1 bins (0 .. N / 2) are
    complex; bins 0 and N / 2 have imaginary part 0. Nothing is allocated
    after construction.
*/
    class STFT
    {
    public:
        /** windowSize must be a power of two; hopSize 1 .. windowSize. */
        explicit STFT (int windowSize = 1024, int hopSize = 256);

        /** Stores one sample; true when it completed a frame, whose spectrum
        getBins() then holds.
    */
        bool push (float sample) noexcept;

        /** Windows, transforms and scales a frame given oldest sample first
        (windowSize samples).
    */
        void analyse (const float* frame) noexcept;

        int getWindowSize() const noexcept { return windowSize; }
        int getHopSize() const noexcept { return hopSize; }
        int getNumBins() const noexcept { return windowSize / 2 + 1; }

        const std::complex<float>* getBins() const noexcept { return bins.data(); }
        float getWindow (int n) const noexcept { return scaledWindow[(size_t) n] * (float) windowSize; }

        /** Clears the input ring and the hop counter. */
        void reset() noexcept;

    private:
        // Windows (and scales) the windowSize samples from frame into the
        // workspace, transforms them and fixes the two real bins.
        void transform (const float* frame) noexcept;

        const int windowSize, hopSize;
        RealFFT fft;
        // The window with the 1 / N scale folded in: N is a power of two, so
        // scaling the input instead of the bins changes no bit of the result.
        std::vector<float> scaledWindow;
        // Every sample is written twice, windowSize apart, so that the last
        // windowSize samples always lie in one piece, oldest first, from the
        // write position on.
        CommittedArray<float> ring, workspace;
        CommittedArray<std::complex<float>> bins;
        int writeIndex = 0, hopCounter = 0;
    };

} // namespace gam

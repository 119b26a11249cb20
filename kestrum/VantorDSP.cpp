#include "kestrum/VantorDSP.h"

#include "framework/dsp/CvBiquadLanes.h"
#include "framework/dsp/CvDecibels.h"
#include "framework/dsp/CvDoubleLanes.h"
#include "framework/dsp/CvSilence.h"
#include "gam/Domain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace
{
    constexpr double auditionSeconds = 0.01;

    // "Filter" at its middle position is off; a hair around it counts as the middle.
    constexpr double filterOffTolerance = 0.001;
    constexpr double parkedLowPassHz = 20000.0;
    constexpr double parkedHighPassHz = 20.0;
} // namespace

VantorDSP::VantorDSP()
    : Compressor (0.02, 0.02, DerivedConstruction {}),
      auditionRamp (auditionSeconds, 1.0f, 0.0f, 0.0f)
{
    sidechainHighPass.cutoff.init (parkedHighPassHz, sidechainHighPass.cutoff.timeSeconds);

    colourAmount.init (0.0, 0.02);
    makeupAmount.init (1.0, 0.1);
    wetAmount.init (1.0, 0.1);

    updateFollowerCoefficients();
    startObservingSampleRate();
}

VantorDSP::~VantorDSP()
{
    stopObservingSampleRate();
}

void VantorDSP::prepare (double sampleRate)
{
    // The limiter never delays: its lines stay at their two samples.
    delayLeft.prepare (sampleRate);
    delayRight.prepare (sampleRate);
}

//==============================================================================
void VantorDSP::sampleRateChanged()
{
    // Without the style factors: the next parameter reading, which always
    // comes before processing, applies them again.
    Compressor::sampleRateChanged();
    attackCoefficientFor = releaseCoefficientFor = {};
    updateFollowerCoefficients();
}

// Parameters are read every 100 samples; a coefficient is worked out again
// only when its time or the rate has moved.
void VantorDSP::keepCoefficient (double& coefficient, CoefficientKey& workedOutFor, double seconds) const noexcept
{
    const CoefficientKey key { seconds, rate };

    if (! (key == workedOutFor))
    {
        workedOutFor = key;
        coefficient = coefficientFor (key.seconds, key.sampleRate);
    }
}

void VantorDSP::setAttack (double seconds)
{
    attackSeconds = seconds;
    keepCoefficient (attackCoefficient, attackCoefficientFor, seconds * attackFactor);
}

void VantorDSP::setRelease (double seconds)
{
    releaseSeconds = seconds;
    keepCoefficient (releaseCoefficient, releaseCoefficientFor, seconds * releaseFactor);
}

void VantorDSP::setEnvelopeStyle (int style) noexcept
{
    envelopeStyle = style;

    struct Factors
    {
        double attack, release;
    };

    static constexpr Factors styleFactors[] = {
        { 1.0, 1.0 },   // Classic
        { 10.0, 1.0 },  // Goopy
        { 1.0, 10.0 },  // Quick
        { 0.01, 0.01 }, // Extreme
    };

    if (style >= 0 && style < (int) std::size (styleFactors))
    {
        attackFactor = styleFactors[style].attack;
        releaseFactor = styleFactors[style].release;
    }

    setAttack (attackSeconds);
    setRelease (releaseSeconds);
}

void VantorDSP::selectColourStage (int stage) noexcept
{
    for (int i = 0; i < numColourStages; ++i)
        colourStages[(size_t) i]->setActive (i == stage);
}

bool VantorDSP::readingFollowsTime() const noexcept
{
    // A rate change (another instance's preparation, on its own thread) drops
    // the envelope style's factors from the attack and release until a
    // reading applies them again.
    if (autoThreshold || attackCoefficientFor.sampleRate != rate || releaseCoefficientFor.sampleRate != rate)
        return true;

    // (A fade moves only while the colour is heard; one still running keeps
    // its stage cross-fading whatever a reading finds.)
    for (const auto* stage : colourStages)
        if (stage->getSlot() == CvTransitioningEffect::Slot::crossFade && stage->getRamp().isFinished())
            return true;

    return false;
}

void VantorDSP::setLookahead (double seconds) noexcept
{
    const auto t = std::clamp (seconds, 0.0, maximumLookaheadSeconds);
    delayLeft.setTarget (t);
    delayRight.setTarget (t);
}

void VantorDSP::startLookaheadAt (double seconds) noexcept
{
    const auto t = std::clamp (seconds, 0.0, maximumLookaheadSeconds);
    delayLeft.jumpTo (t);
    delayRight.jumpTo (t);
}

void VantorDSP::setSidechainFilter (double hz, double normalisedValue) noexcept
{
    if (std::abs (normalisedValue - 0.5) < filterOffTolerance)
    {
        sidechainLowPass.setActive (false);
        sidechainHighPass.setActive (false);
    }
    else if (normalisedValue >= 0.5)
    {
        sidechainLowPass.setActive (false);
        sidechainLowPass.setCutoff (parkedLowPassHz);
        sidechainHighPass.setActive (true);
        sidechainHighPass.setCutoff (hz);
    }
    else
    {
        sidechainHighPass.setActive (false);
        sidechainHighPass.setCutoff (parkedHighPassHz);
        sidechainLowPass.setActive (true);
        sidechainLowPass.setCutoff (hz);
    }
}

void VantorDSP::setAudition (bool shouldAudition) noexcept
{
    audition = shouldAudition;
    const auto target = shouldAudition ? 1.0f : 0.0f;

    if (target != auditionTarget)
    {
        auditionTarget = target;
        auditionRamp.reset (auditionRamp.getValue(), target);
    }
}

void VantorDSP::setPeakDetection (bool usePeaks) noexcept
{
    if (usePeaks == peakDetection && followerRate == rate)
        return;

    peakDetection = usePeaks;

    for (auto* meter :
         { &detector, &processedMeter, &inputLeftMeter, &inputRightMeter, &outputLeftMeter, &outputRightMeter })
        meter->setPeakMode (usePeaks);

    updateFollowerCoefficients();
}

void VantorDSP::updateFollowerCoefficients() noexcept
{
    // With peaks the running level rises within 1 s; it always falls over 4 s.
    followerRate = rate;
    followerRise = coefficientFor (peakDetection ? 1.0 : 4.0, rate);
    followerFall = coefficientFor (4.0, rate);
}

void VantorDSP::setLimiterEnabled (bool on) noexcept
{
    limitMonoHook = on ? limitMono : passMono;
    limitStereoHook = on ? limitStereo : passStereo;
}

double VantorDSP::combineLouder (double left, double right) noexcept
{
    return std::abs (left) > std::abs (right) ? left : right;
}

//==============================================================================
double VantorDSP::getThreshold() const
{
    if (! autoThreshold)
        return threshold;

    // The running level in dB is kept by the audio thread while the follower
    // moves; any other reader works it out for itself and writes nothing.
    const auto running =
        followerValue == runningLevelFor ? runningLevelDb : (float) CvDecibels::gainToDb (followerValue);

    // The running level, moved 15 % of the way to the set threshold.
    return (float) (running - 0.15f * (running - (float) threshold));
}

void VantorDSP::setAutoThreshold (bool on) noexcept
{
    autoThreshold = on;
    keepRunningLevel();
}

double VantorDSP::makeupRatioTermFor (double r) noexcept
{
    return (float) std::pow ((r - 1.0) / 100.0, 0.3);
}

double VantorDSP::getAutoMakeupGain() const noexcept
{
    return autoGain ? getRawAutoMakeupGain() : 1.0;
}

double VantorDSP::getRawAutoMakeupGain() const noexcept
{
    // The ratio's term is kept by the audio thread; other readers work it out.
    const auto ratioTerm = ratio == makeupRatioFor ? makeupRatioTerm : makeupRatioTermFor (ratio);

    auto e = (float) getThreshold() / -80.0f;

    if (expand)
        e = (1.0f - e) / 2.0f;
    else if (analysisMode == quietnessMode)
        e *= 0.1f;

    // Below -80 dB (an automatic threshold on a quiet input) the make-up keeps
    // growing as the threshold falls; only expanding there would take it under
    // unity, where it stays, as it does for anything not finite.
    const auto gain = 1.0f + 8.0f * e * (float) ratioTerm;
    return std::isfinite (gain) && gain > 1.0f ? gain : 1.0f;
}

void VantorDSP::keepMakeupRatioTerm() noexcept
{
    if (ratio != makeupRatioFor)
    {
        makeupRatioFor = ratio;
        makeupRatioTerm = makeupRatioTermFor (ratio);
    }
}

double VantorDSP::getDriveBeyondThreshold() const noexcept
{
    auto u = (detector.getLevelDb() - getThreshold()) / 80.0;

    if (expand)
        u = -u;

    return std::max (u, 0.0);
}

double VantorDSP::mirrorLevel (double value) noexcept
{
    const auto db = std::clamp (CvDecibels::gainToDb (std::abs (value)), -80.0, 0.0);
    return CvDecibels::dbToGain (std::abs (db) - 80.0);
}

//==============================================================================
namespace
{
    // The spectral sums run in this many interleaved partial sums, so that
    // they need not wait for one another and the compiler can vectorise
    // them; only the order of the additions differs from one running sum.
    constexpr int featureLanes = 8;

    // Magnitudes are worked out this many at a time, in a loop of their own
    // that vectorises, before they are summed.
    constexpr int magnitudeChunk = 64;
    static_assert (magnitudeChunk % featureLanes == 0);

    // The smallest magnitude whose logarithm counts; smaller ones count -10.
    constexpr float smallestLoggedMagnitude = 1.0e-6f;

    float magnitudeOf (std::complex<float> bin) noexcept
    {
        return std::sqrt (bin.real() * bin.real() + bin.imag() * bin.imag());
    }

    void getMagnitudes (const std::complex<float>* bins, std::array<float, magnitudeChunk>& magnitudes) noexcept
    {
        // Complex numbers are laid out as pairs of floats, real part first.
        const auto* const parts = reinterpret_cast<const float*> (bins);

        for (int k = 0; k < magnitudeChunk; ++k)
        {
            const auto re = parts[2 * k], im = parts[2 * k + 1];
            magnitudes[(size_t) k] = std::sqrt (re * re + im * im);
        }
    }

    // Sum of the magnitudes and sum of k x width x magnitude_k.
    std::pair<float, float> sumMagnitudes (const std::complex<float>* bins, int numBins, float width) noexcept
    {
        std::array<float, featureLanes> sums {}, weighted {}, index {};

        for (int j = 0; j < featureLanes; ++j)
            index[(size_t) j] = (float) j;

        int k = 0;

        for (; k + magnitudeChunk <= numBins; k += magnitudeChunk)
        {
            std::array<float, magnitudeChunk> magnitudes;
            getMagnitudes (bins + k, magnitudes);

            for (int group = 0; group < magnitudeChunk; group += featureLanes)
            {
                for (int j = 0; j < featureLanes; ++j)
                {
                    const auto magnitude = magnitudes[(size_t) (group + j)];
                    sums[(size_t) j] += magnitude;
                    weighted[(size_t) j] += index[(size_t) j] * width * magnitude;
                    index[(size_t) j] += (float) featureLanes; // exact: far below 2^24
                }
            }
        }

        float sum = 0.0f, weightedSum = 0.0f;

        for (int j = 0; j < featureLanes; ++j)
        {
            sum += sums[(size_t) j];
            weightedSum += weighted[(size_t) j];
        }

        for (; k < numBins; ++k)
        {
            const auto magnitude = magnitudeOf (bins[k]);
            sum += magnitude;
            weightedSum += (float) k * width * magnitude;
        }

        return { sum, weightedSum };
    }

    // Sum of the magnitudes and sum of their natural logarithms (-10 for
    // each one below 1e-6). The logarithms are taken of products: every
    // magnitude from 1e-6 up to the float range splits exactly into a power
    // of two and a factor in [1, 2); the exponents add up, the factors of a
    // chunk multiply pairwise down to one per lane (below 2^8, in single
    // precision) and those multiply on in double precision, which leaves one
    // logarithm per lane instead of one per bin. This is closer to the exact
    // sum than adding single-precision logarithms one by one. A frame whose
    // magnitudes leave the float range (their sum is not finite) takes the
    // logarithms one by one.
    std::pair<float, double> sumMagnitudesAndLogarithms (const std::complex<float>* bins, int numBins) noexcept
    {
        std::array<float, featureLanes> sums {};
        std::array<double, featureLanes> products;
        products.fill (1.0);
        double logSum = 0.0;
        int exponent = 0, small = 0;
        int k = 0;

        auto takeLogarithms = [&products, &logSum]
        {
            for (auto& product : products)
            {
                logSum += std::log (product);
                product = 1.0;
            }
        };

        for (int chunk = 1; k + magnitudeChunk <= numBins; k += magnitudeChunk, ++chunk)
        {
            // 64 chunks take a product up to 2^512 at most.
            if (chunk % 64 == 0)
                takeLogarithms();

            std::array<float, magnitudeChunk> magnitudes, factors;
            std::array<int, magnitudeChunk> exponents, unlogged;
            getMagnitudes (bins + k, magnitudes);

            for (int i = 0; i < magnitudeChunk; ++i)
            {
                const auto magnitude = magnitudes[(size_t) i];
                uint32_t bits;
                std::memcpy (&bits, &magnitude, sizeof (bits));
                const auto powerOfTwo = (int) ((bits >> 23) & 0xffu) - 127;
                bits = (bits & 0x007fffffu) | (127u << 23);
                float factor;
                std::memcpy (&factor, &bits, sizeof (factor));

                const auto logged = magnitude >= smallestLoggedMagnitude;
                factors[(size_t) i] = logged ? factor : 1.0f;
                exponents[(size_t) i] = logged ? powerOfTwo : 0;
                unlogged[(size_t) i] = logged ? 0 : 1;
            }

            for (int i = 0; i < magnitudeChunk; ++i)
            {
                exponent += exponents[(size_t) i];
                small += unlogged[(size_t) i];
            }

            for (int width = magnitudeChunk / 2; width >= featureLanes; width /= 2)
            {
                for (int i = 0; i < width; ++i)
                {
                    factors[(size_t) i] *= factors[(size_t) (i + width)];
                    magnitudes[(size_t) i] += magnitudes[(size_t) (i + width)];
                }
            }

            for (int j = 0; j < featureLanes; ++j)
            {
                products[(size_t) j] *= (double) factors[(size_t) j];
                sums[(size_t) j] += magnitudes[(size_t) j];
            }
        }

        takeLogarithms();
        float sum = 0.0f;

        for (const auto partialSum : sums)
            sum += partialSum;

        for (; k < numBins; ++k)
        {
            const auto magnitude = magnitudeOf (bins[k]);
            sum += magnitude;
            logSum += magnitude < smallestLoggedMagnitude ? -10.0 : std::log ((double) magnitude);
        }

        if (! std::isfinite (sum))
        {
            logSum = 0.0;

            for (k = 0; k < numBins; ++k)
            {
                const auto magnitude = magnitudeOf (bins[k]);
                logSum += magnitude < smallestLoggedMagnitude ? -10.0 : std::log ((double) magnitude);
            }

            return { sum, logSum };
        }

        constexpr double ln2 = 0.693147180559945309417;
        return { sum, logSum + ln2 * exponent - 10.0 * small };
    }
} // namespace

float VantorDSP::computeSpectralFeature (int mode, const std::complex<float>* bins, int numBins,
                                         double binWidthHz) noexcept
{
    if (mode == brightnessMode || mode == darknessMode)
    {
        const auto width = (float) binWidthHz;
        const auto [sum, weighted] = sumMagnitudes (bins, numBins, width);
        const auto centroid = sum < 1.0e-6f ? 0.0f : weighted / sum;
        const auto fraction = centroid / (width * (float) numBins);
        const auto brightness = fraction * fraction;
        return mode == brightnessMode ? brightness : (float) mirrorLevel (brightness);
    }

    if (mode == noisinessMode || mode == tonalnessMode)
    {
        const auto [sum, logSum] = sumMagnitudesAndLogarithms (bins, numBins);

        const auto mean = sum / (float) numBins;
        const auto flatness = mean < 1.0e-6f ? 0.0f : (float) std::exp (logSum / numBins) / mean;
        const auto noisiness = std::clamp (flatness * flatness, 0.0f, 1.0f);
        return mode == noisinessMode ? noisiness : (float) mirrorLevel (noisiness);
    }

    return 0.0f;
}

void VantorDSP::updateSpectralFeature() noexcept
{
    spectralFeature = computeSpectralFeature (analysisMode, analyser.getBins(), analyser.getNumBins(),
                                              gam::Domain::getSampleRate() / spectralWindowSize);
}

double VantorDSP::analyse (double filteredDetector, float spectralInput) noexcept
{
    switch (analysisMode)
    {
        case amplitudeMode:
            return filteredDetector;
        case quietnessMode:
            return mirrorLevel (filteredDetector);
        default:
            if (analyser.push (spectralInput))
                updateSpectralFeature();

            return spectralFeature;
    }
}

// A sidechain filter whose cut-off stands on its target and whose fade is
// over (as both are while "Filter" is off) gives, step for step, its two
// biquads and a fixed mix: running just those is the same arithmetic as the
// full step without the smoother, coefficient and ramp calls.
float VantorDSP::filterSidechain (CvSmoothedBiquad& filter, float x) noexcept
{
    if (! filter.isStandingStill())
        return filter.processSample (x);

    const auto y = (float) filter.filterLeft.process ((double) x);
    const double r = std::clamp (filter.fade.getEndValue(), 0.0f, 1.0f);
    return (float) ((1.0 - r) * x + r * y);
}

CvStereoPair VantorDSP::filterSidechain (CvSmoothedBiquad& filter, CvStereoPair x) noexcept
{
    if (! filter.isStandingStill())
        return filter.processStereo (x);

    const CvStereoPair y { filter.filterLeft.process (x.left), filter.filterRight.process (x.right) };
    const double r = std::clamp (filter.fade.getEndValue(), 0.0f, 1.0f);
    return { (1.0 - r) * x.left + r * y.left, (1.0 - r) * x.right + r * y.right };
}

float VantorDSP::nextAuditionValue() noexcept
{
    return std::clamp (auditionRamp.next(), 0.0f, 1.0f);
}

//==============================================================================
std::pair<double, double> VantorDSP::nextGainAndMakeup (double h) noexcept
{
    computeGain (detectLevelDb ((float) h));
    followLevel (h);

    const double k = (float) currentLinearGain();

    keepMakeupRatioTerm();
    makeupAmount.target = getAutoMakeupGain();
    return { k, (float) nextSmoothed (makeupAmount) };
}

double VantorDSP::processSample (double x, double d) noexcept
{
    inputLeftMeter.track ((float) x);
    outputGain.step (gainCoefficient);

    const double e = filterSidechain (sidechainHighPass, filterSidechain (sidechainLowPass, (float) d));
    const auto h = analyse (e, (float) e);

    const auto [k, makeup] = nextGainAndMakeup (h);

    const auto dry = delayLeft.process (x);
    auto s = k * dry;

    if (nextSmoothed (colourAmount) > 0.0)
        for (auto* stage : colourStages)
            s = stage->runMono (s);

    s = s * outputGain.current * makeup;
    s = limitMonoHook (*this, s);
    processedMeter.track ((float) s);

    const double r = nextAuditionValue();
    const auto z = (1.0 - r) * s + r * e;

    const auto wet = nextSmoothed (wetAmount);
    const auto out = (1.0 - wet) * dry + wet * z;
    outputLeftMeter.track ((float) out);
    return out;
}

CvStereoPair VantorDSP::processStereoSample (CvStereoPair x, CvStereoPair d) noexcept
{
    inputLeftMeter.track ((float) x.left);
    inputRightMeter.track ((float) x.right);
    outputGain.step (gainCoefficient);

    const auto filtered = filterSidechain (sidechainHighPass, filterSidechain (sidechainLowPass, d));
    const double eL = (float) filtered.left;
    const double eR = (float) filtered.right;
    const auto h = analyse (combine (eL, eR), (float) ((eL + eR) / 2.0));

    const auto [k, makeup] = nextGainAndMakeup (h);

    const auto dryR = delayRight.process (x.right);
    const auto dryL = delayLeft.process (x.left);
    CvStereoPair s { k * dryL, k * dryR };

    if (nextSmoothed (colourAmount) > 0.0)
        for (auto* stage : colourStages)
            s = stage->runStereo (s);

    const double gain = (float) (outputGain.current * makeup);
    s = limitStereoHook (*this, { s.left * gain, s.right * gain });
    processedMeter.track ((float) combine (s.left, s.right));

    const double r = nextAuditionValue();
    const auto zL = (1.0 - r) * s.left + r * eL;
    const auto zR = (1.0 - r) * s.right + r * eR;

    const auto wet = nextSmoothed (wetAmount);
    const CvStereoPair out { (1.0 - wet) * dryL + wet * zL, (1.0 - wet) * dryR + wet * zR };
    outputLeftMeter.track ((float) out.left);
    outputRightMeter.track ((float) out.right);
    return out;
}

//==============================================================================
namespace
{
    using Lanes = CvDoubleLanes;

    // MeterAmplitude::track for two meters at once, without branches.
    struct MeterLanes
    {
        MeterLanes (MeterAmplitude& l, MeterAmplitude& r, bool inUse) noexcept
            : left (l),
              right (r),
              used (inUse),
              level { l.getLevel(), r.getLevel() },
              lastInput { l.getLastInput(), r.getLastInput() },
              coefficient { l.getCoefficient(), r.getCoefficient() },
              smoothed (CvLaneMask::of (! l.isPeakMode(), ! r.isPeakMode()))
        {
        }

        ~MeterLanes()
        {
            if (! used)
                return;

            left.setTrackedState (level[0], lastInput[0]);
            right.setTrackedState (level[1], lastInput[1]);
        }

        // x: both samples, already single-precision values.
        CORVANE_LANES_STEP void track (Lanes x) noexcept
        {
            const auto a = abs (x);
            lastInput = a;
            const auto falling = level > a;
            const auto difference = level - a;
            const auto near = abs (difference) < 1.0e-6;
            const auto move = (smoothed | falling) & ~near;
            const auto moved = a + difference * coefficient;

            // On signal a smoothed meter always moves: the select is only
            // needed when a lane holds (peaks, or a level within 1e-6).
            if (move.all())
                level = moved;
            else
                level = select (move, moved, a);
        }

        MeterAmplitude& left;
        MeterAmplitude& right;
        const bool used;
        Lanes level, lastInput, coefficient;
        CvLaneMask smoothed;
    };

    double standingMix (const CvSmoothedBiquad& filter) noexcept
    {
        return std::clamp (filter.fade.getEndValue(), 0.0f, 1.0f);
    }
} // namespace

// Side by side they are one follower each (MeterAmplitude::track,
// followLevel): a falling level takes the fall coefficient, any other the
// rise one (a peak meter's rise is 0, which takes the magnitude at once), and
// within 1e-6 it lands on the magnitude.
struct VantorDSP::QuietLevels
{
    explicit QuietLevels (const VantorDSP& dsp) noexcept
        : below (dsp.kneeLowLinear * (1.0 - levelShortcutMargin)),
          meanCombine (dsp.combine == combineMean),
          rise { dsp.detector.isPeakMode() ? 0.0 : dsp.detector.getCoefficient(), dsp.followerRise },
          fall { dsp.detector.getCoefficient(), dsp.followerFall },
          level { dsp.detector.getLevel(), dsp.followerValue },
          magnitude { dsp.detector.getLastInput(), dsp.followerLastMagnitude }
    {
    }

    // The reading h of one frame; false once the detector reaches the knee.
    CORVANE_LANES_STEP bool follow (double h) noexcept
    {
        magnitude = abs (Lanes { (double) (float) h, h });
        const auto distance = level - magnitude;
        const auto moved = magnitude + distance * select (distance > 0.0, fall, rise);
        level = select (abs (distance) < 1.0e-6, magnitude, moved);
        return level[0] < below;
    }

    CORVANE_LANES_STEP bool follow (double e0, double e1) noexcept
    {
        return follow (combinePicked (meanCombine, e0, e1));
    }

    const double below;
    const bool meanCombine;
    const Lanes rise, fall;
    Lanes level, magnitude;
};

namespace
{
    // frame (i) for every frame of a stretch, which returns the frame's two
    // detector samples. While quiet is given, the levels follow them
    // alongside, so that the two recursions overlap, until they reach the
    // knee; stayedBelow tells whether they did not.
    template <typename QuietLevels, typename Frame>
    CORVANE_LANES_STEP void runFollowingQuietLevels (int n, QuietLevels* quiet, bool& stayedBelow,
                                                     Frame&& frame) noexcept
    {
        int i = 0;

        if (quiet != nullptr)
        {
            // On a copy of their own, which stays in registers.
            auto levels = *quiet;
            stayedBelow = true;

            for (; i < n; ++i)
            {
                const auto e = frame (i);

                if (! levels.follow (e[0], e[1]))
                {
                    stayedBelow = false;
                    ++i;
                    break;
                }
            }

            quiet->level = levels.level;
            quiet->magnitude = levels.magnitude;
        }

        for (; i < n; ++i)
            frame (i);
    }
} // namespace

void VantorDSP::filterSidechainStretch (const float* xL, const float* xR, const float* dL, const float* dR,
                                        int n) noexcept
{
    inputMetersBefore[0] = inputLeftMeter.getTrackedState();
    inputMetersBefore[1] = inputRightMeter.getTrackedState();
    detectorHeardInput = false;
    quietCheck = QuietCheck::notRun;

    // The input meters ride along: their recursion fills the time the
    // filters' own recursion leaves idle.
    MeterLanes inputMeters (inputLeftMeter, inputRightMeter, true);

    if (! (sidechainLowPass.isStandingStill() && sidechainHighPass.isStandingStill()))
    {
        for (int i = 0; i < n; ++i)
        {
            inputMeters.track (Lanes { xL[i], xR[i] });
            const auto e =
                filterSidechain (sidechainHighPass, filterSidechain (sidechainLowPass, CvStereoPair { dL[i], dR[i] }));
            detectorLeft[(size_t) i] = (float) e.left;
            detectorRight[(size_t) i] = (float) e.right;
        }

        return;
    }

    // Both filters stand still: fixed coefficients and fixed mixes, both
    // channels at once.
    CvBiquadLanes lowPassLanes (sidechainLowPass.filterLeft, sidechainLowPass.filterRight);
    CvBiquadLanes highPassLanes (sidechainHighPass.filterLeft, sidechainHighPass.filterRight);
    const auto rLow = standingMix (sidechainLowPass);
    const auto rHigh = standingMix (sidechainHighPass);

    // When the stretch may pass below the knee, the detector's level is
    // followed here on copies: its recursion and the filters' and meters'
    // are independent and overlap. (The copies are taken after the check,
    // which brings the knee up to date.)
    const bool followsQuiet = mayPassQuietly<true>();
    QuietLevels quiet (*this);
    bool stayedBelow = false;
    auto* following = followsQuiet ? &quiet : nullptr;

    if (rLow == 0.0 && rHigh == 0.0)
    {
        detectorHeardInput = dL == xL && dR == xR;

        // Both switched off: the detector hears its input, while the filters
        // keep their state running for the next time they fade in.
        auto frame = [&] (int i)
        {
            inputMeters.track (Lanes { xL[i], xR[i] });
            const Lanes x { dL[i], dR[i] };
            lowPassLanes.advance (x);
            highPassLanes.advance (x);
            detectorLeft[(size_t) i] = dL[i];
            detectorRight[(size_t) i] = dR[i];
            return x;
        };

        runFollowingQuietLevels (n, following, stayedBelow, frame);
    }
    else
    {
        auto frame = [&] (int i)
        {
            inputMeters.track (Lanes { xL[i], xR[i] });
            const Lanes x { dL[i], dR[i] };
            const auto m = (1.0 - rLow) * x + rLow * lowPassLanes.process (x);
            const auto e = (1.0 - rHigh) * m + rHigh * highPassLanes.process (m);
            const Lanes rounded { (float) e[0], (float) e[1] };
            detectorLeft[(size_t) i] = rounded[0];
            detectorRight[(size_t) i] = rounded[1];
            return rounded;
        };

        runFollowingQuietLevels (n, following, stayedBelow, frame);
    }

    if (followsQuiet)
    {
        quietCheck = stayedBelow ? QuietCheck::stayedBelow : QuietCheck::reachedKnee;
        quietLevel[0] = quiet.level[0];
        quietLevel[1] = quiet.level[1];
        quietMagnitude[0] = quiet.magnitude[0];
        quietMagnitude[1] = quiet.magnitude[1];
    }

    lowPassLanes.storeState (sidechainLowPass.filterLeft, sidechainLowPass.filterRight);
    highPassLanes.storeState (sidechainHighPass.filterLeft, sidechainHighPass.filterRight);
}

void VantorDSP::filterSidechainStretch (const float* d, int n) noexcept
{
    quietCheck = QuietCheck::notRun;

    for (int i = 0; i < n; ++i)
        detectorLeft[(size_t) i] = filterSidechain (sidechainHighPass, filterSidechain (sidechainLowPass, d[i]));
}

template <bool stereo>
bool VantorDSP::mayPassQuietly() noexcept
{
    const bool limiting = stereo ? limitStereoHook == limitStereo : limitMonoHook == limitMono;

    if (analysisMode != amplitudeMode || autoThreshold || expand || limiting)
        return false;

    updateKneePointsIfThresholdMoved();

    // The output gain, the make-up and the mix may glide (a modulated knob
    // moves them at every reading): they only scale the samples, and are
    // stepped as the whole way steps them.
    return kneeLow > CvDecibels::floorDb && currentGainDb < 1.0e-6 && currentGainDb > -1.0e-6
           && colourAmount.isStandingStill() && ! (colourAmount.current > 0.0) && auditionRamp.isDone()
           && auditionTarget == 0.0f && delayLeft.isPassingThrough() && (! stereo || delayRight.isPassingThrough());
}

template <bool stereo>
bool VantorDSP::passQuietStretch (const float* xL, const float* xR, float* outL, float* outR, float* gainDb,
                                  int n) noexcept
{
    // What the filter pass found, if it followed the levels; it checked the
    // way was open, and nothing the short way depends on has changed since.
    const auto check = std::exchange (quietCheck, QuietCheck::notRun);

    if (n <= 0 || check == QuietCheck::reachedKnee || (check == QuietCheck::notRun && ! mayPassQuietly<stereo>()))
        return false;

    // The detector and the running level first, on copies: they decide
    // whether the stretch stays below the knee. (processStretch has set the
    // make-up's target, which without an automatic threshold stands for the
    // stretch.)
    const auto detectorBefore = detector.getTrackedState();
    const auto processedBefore = processedMeter.getTrackedState();
    QuietLevels quiet (*this);

    if (check == QuietCheck::stayedBelow)
    {
        quiet.level = Lanes { quietLevel[0], quietLevel[1] };
        quiet.magnitude = Lanes { quietMagnitude[0], quietMagnitude[1] };
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const bool stillBelow = stereo ? quiet.follow (detectorLeft[(size_t) i], detectorRight[(size_t) i])
                                           : quiet.follow (detectorLeft[(size_t) i]);

            if (! stillBelow)
                return false;
        }
    }

    const bool meanCombine = quiet.meanCombine;
    detector.setTrackedState (quiet.level[0], quiet.magnitude[0]);
    followerValue = quiet.level[1];
    followerLastMagnitude = quiet.magnitude[1];
    currentGainDb = targetGainDb = 0.0;

    const double k = (float) currentLinearGain();
    const bool gainMoves = outputGain.current != outputGain.target;
    const bool makeupMoves = ! makeupAmount.isStandingStill();
    const bool wetMoves = ! wetAmount.isStandingStill();
    const bool gliding = gainMoves || makeupMoves || wetMoves;
    const double standingMakeup = (float) makeupAmount.current;

    // The gliding smoothers step on every frame as the whole way steps them
    // (nextSmoothed, whose shortcut on the target gives what a step gives);
    // the rate cannot change within the stretch, so it is taken up once.
    if (makeupMoves)
        makeupAmount.followRate();

    if (wetMoves)
        wetAmount.followRate();

    delayLeft.passThroughRun (xL, n);

    if constexpr (stereo)
    {
        delayRight.passThroughRun (xR, n);
        const double gain = (float) (outputGain.current * standingMakeup);
        const auto wet = wetAmount.current;

        // At unity (0 dB, wet) the stretch passes its input unchanged: the
        // processed meter then sees what the detector saw when the detector
        // heard the input, and the output meters what the input meters saw.
        // Where each pair stood alike before the stretch, they stand alike
        // after it.
        if (! gliding && k == 1.0 && gain == 1.0 && wet == 1.0 && detectorHeardInput
            && processedBefore == detectorBefore && outputLeftMeter.getTrackedState() == inputMetersBefore[0]
            && outputRightMeter.getTrackedState() == inputMetersBefore[1])
        {
            processedMeter.setTrackedState (detector.getLevel(), detector.getLastInput());
            outputLeftMeter.setTrackedState (inputLeftMeter.getLevel(), inputLeftMeter.getLastInput());
            outputRightMeter.setTrackedState (inputRightMeter.getLevel(), inputRightMeter.getLastInput());

            if (outL != xL)
                std::copy (xL, xL + n, outL);

            if (outR != xR)
                std::copy (xR, xR + n, outR);

            std::fill (gainDb, gainDb + n, 0.0f);
            return true;
        }

        MeterLanes outputMeters (outputLeftMeter, outputRightMeter, true);

        if (! gliding)
        {
            for (int i = 0; i < n; ++i)
            {
                const Lanes dry { xL[i], xR[i] };
                const auto s = k * dry * gain;
                processedMeter.track ((float) combinePicked (meanCombine, s[0], s[1]));
                const auto out = roundedToFloat ((1.0 - wet) * dry + wet * s);
                outputMeters.track (out);
                outL[i] = (float) out[0];
                outR[i] = (float) out[1];
            }
        }
        else
        {
            // Every state the loop steps is a local of its own, so that the
            // steps, each waiting for the last, stay in registers; the
            // processed meter runs in both lanes of a pair alike.
            auto gainGlide = outputGain;
            auto makeupGlide = makeupAmount;
            auto wetGlide = wetAmount;
            MeterLanes processed (processedMeter, processedMeter, true);

            for (int i = 0; i < n; ++i)
            {
                if (gainMoves)
                    gainGlide.step (gainCoefficient);

                const double makeup = makeupMoves ? (double) (float) makeupGlide.stepAtFollowedRate() : standingMakeup;
                const Lanes dry { xL[i], xR[i] };
                const auto s = k * dry * (double) (float) (gainGlide.current * makeup);
                const auto combined = (double) (float) combinePicked (meanCombine, s[0], s[1]);
                processed.track (Lanes { combined, combined });
                const auto w = wetMoves ? wetGlide.stepAtFollowedRate() : wetGlide.current;
                const auto out = roundedToFloat ((1.0 - w) * dry + w * s);
                outputMeters.track (out);
                outL[i] = (float) out[0];
                outR[i] = (float) out[1];
            }

            outputGain = gainGlide;
            makeupAmount = makeupGlide;
            wetAmount = wetGlide;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const double dry = xL[i];
            inputLeftMeter.track ((float) dry);
            if (gainMoves)
                outputGain.step (gainCoefficient);

            const double makeup = makeupMoves ? (double) (float) makeupAmount.stepAtFollowedRate() : standingMakeup;
            const auto s = k * dry * outputGain.current * makeup;
            processedMeter.track ((float) s);
            const auto wet = wetMoves ? wetAmount.stepAtFollowedRate() : wetAmount.current;
            const auto out = (1.0 - wet) * dry + wet * s;
            outputLeftMeter.track ((float) out);
            outL[i] = (float) out;
        }
    }

    std::fill (gainDb, gainDb + n, 0.0f);
    return true;
}

CvSmoothedBiquad* VantorDSP::findStandingColourFilter() noexcept
{
    CvSmoothedBiquad* found = nullptr;

    for (auto* stage : colourStages)
    {
        if (stage->getSlot() == CvTransitioningEffect::Slot::passThrough)
            continue;

        if (found != nullptr)
            return nullptr;

        found = stage->getStandingFilter();

        if (found == nullptr)
            return nullptr;
    }

    return found;
}

template <bool stereo>
inline double VantorDSP::nextGain (int i, float* gainDb) noexcept
{
    const double e0 = detectorLeft[(size_t) i];
    double h;

    if constexpr (stereo)
    {
        const double e1 = detectorRight[(size_t) i];
        const auto combined = combinePicked (combine == combineMean, e0, e1);
        h = analysisMode == amplitudeMode ? combined : analyse (combined, (float) ((e0 + e1) / 2.0));
    }
    else
    {
        h = analysisMode == amplitudeMode ? e0 : analyse (e0, (float) e0);
    }

    // nextGainAndMakeup, with the threshold read once: nothing between the
    // level detection and the gain curve moves it.
    const auto thresholdInForce = autoThreshold ? VantorDSP::getThreshold() : threshold;
    Compressor::computeGainAt (detectLevelDbFor ((float) h, thresholdInForce));
    followLevel (h);
    gainDb[i] = (float) currentGainDb;
    return (float) currentLinearGain();
}

template <bool stereo>
void VantorDSP::processStretch (const float* xL, const float* xR, float* outL, float* outR, float* gainDb,
                                int n) noexcept
{
    // What no frame of the stretch can change is decided once.
    const bool gainMoves = outputGain.current != outputGain.target;
    const bool colourMoves = ! colourAmount.isStandingStill();
    const bool colourOn = colourMoves || colourAmount.current > 0.0;
    const bool wetMoves = ! wetAmount.isStandingStill();
    const bool auditionMoves = ! auditionRamp.isDone();
    const bool meanCombine = combine == combineMean;
    const bool limiting = limitStereoHook == limitStereo;
    const bool amplitudeAnalysis = analysisMode == amplitudeMode;

    // The make-up's target moves within a stretch only with the running
    // level, that is with an automatic threshold.
    if (! autoThreshold)
    {
        keepMakeupRatioTerm();
        makeupAmount.target = getAutoMakeupGain();
    }

    if (passQuietStretch<stereo> (xL, xR, outL, outR, gainDb, n))
        return;

    const bool makeupMoves = autoThreshold || ! makeupAmount.isStandingStill();
    const double standingMakeup = (float) makeupAmount.current;

    const bool throughL = delayLeft.isPassingThrough();
    const bool throughR = stereo && delayRight.isPassingThrough();

    // Written back when the stretch ends.
    MeterLanes outputMeters (outputLeftMeter, outputRightMeter, stereo);

    // A colour stage that comes down to a standing filter runs as that
    // filter alone, both channels side by side, instead of every stage's
    // checks and steps on every sample.
    auto* const colourFilter = stereo && colourOn && ! colourMoves ? findStandingColourFilter() : nullptr;
    const auto& colourLanesFrom = colourFilter != nullptr ? *colourFilter : sidechainLowPass;
    CvBiquadLanes colourLanes (colourLanesFrom.filterLeft, colourLanesFrom.filterRight);
    const auto colourMix = standingMix (colourLanesFrom);

    std::optional<Limiter::Stretch> limiterStretch;

    if (stereo && limiting)
        limiterStretch.emplace (limiter);

    // Unless the colour stages or the make-up follow the detector or the
    // running level as they move (an automatic threshold, a colour stage of
    // the general kind), the gains of a stretch in a spectral mode come
    // first, in a loop of their own with the analyser's steps and the calls
    // for the logarithm and the power, and the samples follow in a loop that
    // keeps its states in registers, which the calls would spill. In
    // Amplitude mode two loops measured slower than one (bench/README.md).
    const bool gainsAhead = ! amplitudeAnalysis && ! autoThreshold && (! colourOn || colourFilter != nullptr);

    if (gainsAhead)
        for (int i = 0; i < n; ++i)
            stretchGain[(size_t) i] = nextGain<stereo> (i, gainDb);

    for (int i = 0; i < n; ++i)
    {
        const double k = gainsAhead ? stretchGain[(size_t) i] : nextGain<stereo> (i, gainDb);
        const double x0 = xL[i];
        const double x1 = stereo ? (double) xR[i] : 0.0;
        const double e0 = detectorLeft[(size_t) i];
        const double e1 = stereo ? detectorRight[(size_t) i] : 0.0;

        // (The stereo input meters were tracked with the detector's filters.)
        if constexpr (! stereo)
            inputLeftMeter.track ((float) x0);

        if (gainMoves)
            outputGain.step (gainCoefficient);

        double makeup = standingMakeup;

        if (makeupMoves)
        {
            keepMakeupRatioTerm();
            makeupAmount.target = getAutoMakeupGain();
            makeup = (float) nextSmoothed (makeupAmount);
        }

        if constexpr (stereo)
        {
            const Lanes dry { throughL ? delayLeft.passThrough (x0) : 0.0,
                              throughR ? delayRight.passThrough (x1) : 0.0 };
            Lanes drySamples = dry;

            if (! (throughL && throughR))
            {
                // The right line goes first, as in the sample-by-sample form.
                const auto dryR = throughR ? dry[1] : delayRight.process (x1);
                const auto dryL = throughL ? dry[0] : delayLeft.process (x0);
                drySamples = Lanes { dryL, dryR };
            }

            Lanes s = k * drySamples;

            if (colourFilter != nullptr)
            {
                s = (1.0 - colourMix) * s + colourMix * colourLanes.process (s);
            }
            else if (colourOn && (colourMoves ? nextSmoothed (colourAmount) : colourAmount.current) > 0.0)
            {
                CvStereoPair pair { s[0], s[1] };

                for (auto* stage : colourStages)
                    pair = stage->runStereo (pair);

                s = Lanes { pair.left, pair.right };
            }

            const double gain = (float) (outputGain.current * makeup);
            s = s * gain;

            if (limiting)
                s = limiterStretch->nextGain (s[0] + s[1]) * s;

            processedMeter.track ((float) combinePicked (meanCombine, s[0], s[1]));

            auto z = s;

            if (auditionMoves || auditionTarget != 0.0f)
            {
                const double r = nextAuditionValue();
                z = (1.0 - r) * s + r * Lanes { e0, e1 };
            }

            const auto wet = wetMoves ? nextSmoothed (wetAmount) : wetAmount.current;
            const auto out = roundedToFloat ((1.0 - wet) * drySamples + wet * z);
            outputMeters.track (out);
            outL[i] = (float) out[0];
            outR[i] = (float) out[1];
        }
        else
        {
            const auto dry = throughL ? delayLeft.passThrough (x0) : delayLeft.process (x0);
            auto s = k * dry;

            if (colourOn && (colourMoves ? nextSmoothed (colourAmount) : colourAmount.current) > 0.0)
                for (auto* stage : colourStages)
                    s = stage->runMono (s);

            s = s * outputGain.current * makeup;

            if (limiting)
                s = limiter.processMono (s);

            processedMeter.track ((float) s);

            auto z = s;

            if (auditionMoves || auditionTarget != 0.0f)
            {
                const double r = nextAuditionValue();
                z = (1.0 - r) * s + r * e0;
            }

            const auto wet = wetMoves ? nextSmoothed (wetAmount) : wetAmount.current;
            const auto out = (1.0 - wet) * dry + wet * z;
            outputLeftMeter.track ((float) out);
            outL[i] = (float) out;
        }
    }

    if (colourFilter != nullptr)
        colourLanes.storeState (colourFilter->filterLeft, colourFilter->filterRight);
}

namespace
{
    bool restsAtZero (const MeterAmplitude& meter) noexcept
    {
        return meter.getLevel() == 0.0 && meter.getLastInput() == 0.0;
    }

    bool restsAtZero (const CvSmoothedBiquad& filter, bool stereo) noexcept
    {
        const auto& l = filter.filterLeft;
        const auto& r = filter.filterRight;
        return filter.isStandingStill() && l.getState1() == 0.0 && l.getState2() == 0.0
               && (! stereo || (r.getState1() == 0.0 && r.getState2() == 0.0));
    }

    // Silent samples through a filter whose states are zero: each sample's
    // state comes out as +0.
    void settleFilterOnSilence (gam::Biquad& filter, int n) noexcept
    {
        filter.setState (0.0, n >= 2 ? 0.0 : filter.getState1());
    }

    bool isSilentInput (const float* a, const float* b, int n) noexcept
    {
        return CvSilence::isDigitalSilence (a, n) && (b == nullptr || b == a || CvSilence::isDigitalSilence (b, n));
    }
} // namespace

bool VantorDSP::passSilentStretch (const float* xL, const float* xR, const float* dL, const float* dR, float* outL,
                                   float* outR, float* gainDb, int n) noexcept
{
    const bool stereo = outR != nullptr;

    // Silence reads as full level in Quietness mode and steps the analyser's
    // frames in the spectral ones; a running level moves the threshold.
    if (analysisMode != amplitudeMode || autoThreshold || n <= 0)
        return false;

    // As processStretch starts.
    keepMakeupRatioTerm();
    makeupAmount.target = getAutoMakeupGain();
    updateKneePointsIfThresholdMoved();
    const bool limiting = stereo ? limitStereoHook == limitStereo : limitMonoHook == limitMono;

    if (limiting)
        limiter.updateKneePointsIfThresholdMoved();

    const bool standing = outputGain.current == outputGain.target && colourAmount.isStandingStill()
                          && ! (colourAmount.current > 0.0) && wetAmount.isStandingStill()
                          && makeupAmount.isStandingStill() && auditionRamp.isDone() && auditionTarget == 0.0f;

    const bool resting = restsOnSilence() && (! limiting || limiter.restsOnSilence()) && restsAtZero (processedMeter)
                         && restsAtZero (inputLeftMeter) && restsAtZero (outputLeftMeter)
                         && (! stereo || (restsAtZero (inputRightMeter) && restsAtZero (outputRightMeter)))
                         && restsAtZero (sidechainLowPass, stereo) && restsAtZero (sidechainHighPass, stereo)
                         && delayLeft.isPassingThrough() && (! stereo || delayRight.isPassingThrough());

    // (The detector mostly reads the input itself.)
    const bool detectorIsInput = dL == xL && dR == xR;

    const bool inputSilent = mainInputKnownSilent || isSilentInput (xL, xR, n);

    if (! (standing && resting && inputSilent && (detectorIsInput || isSilentInput (dL, dR, n))))
        return false;

    settleOnSilence();

    if (limiting)
        limiter.settleOnSilence();

    for (auto* meter : { &processedMeter, &inputLeftMeter, &outputLeftMeter })
        meter->setTrackedState (0.0, 0.0);

    // The running level falls over seconds, long after everything heard
    // has come to rest: it goes on falling here, step by step as before,
    // until it reaches 0.
    for (int k = 0; k == 0 || (k < n && followerValue != 0.0); ++k)
        followLevel (0.0);

    for (auto* filter : { &sidechainLowPass, &sidechainHighPass })
        settleFilterOnSilence (filter->filterLeft, n);

    delayLeft.passThroughZeros (n);

    // (In place, the buffer holds the zeros already.)
    if (outL != xL)
        std::fill (outL, outL + n, 0.0f);

    if (stereo)
    {
        for (auto* meter : { &inputRightMeter, &outputRightMeter })
            meter->setTrackedState (0.0, 0.0);

        for (auto* filter : { &sidechainLowPass, &sidechainHighPass })
            settleFilterOnSilence (filter->filterRight, n);

        delayRight.passThroughZeros (n);

        if (outR != xR)
            std::fill (outR, outR + n, 0.0f);
    }

    std::fill (gainDb, gainDb + n, (float) currentGainDb);
    return true;
}

void VantorDSP::processStereoBlock (const float* xL, const float* xR, const float* dL, const float* dR, float* outL,
                                    float* outR, float* gainDb, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        const auto count = std::min (n - done, stretchLength);

        if (passSilentStretch (xL + done, xR + done, dL + done, dR + done, outL + done, outR + done, gainDb + done,
                               count))
        {
            done += count;
            continue;
        }

        // The detector's filters run ahead over the stretch: they read only
        // the detector inputs, all of which are read before any output of
        // the stretch is written.
        filterSidechainStretch (xL + done, xR + done, dL + done, dR + done, count);
        processStretch<true> (xL + done, xR + done, outL + done, outR + done, gainDb + done, count);
        done += count;
    }
}

void VantorDSP::processMonoBlock (const float* x, const float* d, float* out, float* gainDb, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        const auto count = std::min (n - done, stretchLength);

        if (passSilentStretch (x + done, nullptr, d + done, nullptr, out + done, nullptr, gainDb + done, count))
        {
            done += count;
            continue;
        }

        filterSidechainStretch (d + done, count);
        processStretch<false> (x + done, nullptr, out + done, nullptr, gainDb + done, count);
        done += count;
    }
}

void VantorDSP::mirrorLeftMeters() noexcept
{
    inputRightMeter.setTrackedState (inputLeftMeter.getLevel(), inputLeftMeter.getLastInput());
    outputRightMeter.setTrackedState (outputLeftMeter.getLevel(), outputLeftMeter.getLastInput());
}

void VantorDSP::publishReadings() noexcept
{
    readings.setGainDb (currentGainDb);
    readings.setLevel (KestrumEngineReadings::detector, detector.getLevel());
    readings.setLevel (KestrumEngineReadings::processed, processedMeter.getLevel());
    readings.setLevel (KestrumEngineReadings::inputLeft, inputLeftMeter.getLevel());
    readings.setLevel (KestrumEngineReadings::inputRight, inputRightMeter.getLevel());
    readings.setLevel (KestrumEngineReadings::outputLeft, outputLeftMeter.getLevel());
    readings.setLevel (KestrumEngineReadings::outputRight, outputRightMeter.getLevel());
    readings.setThresholdDb (getThreshold());
    readings.setRawMakeupGain (getRawAutoMakeupGain());
}

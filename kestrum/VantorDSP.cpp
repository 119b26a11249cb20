#include "kestrum/VantorDSP.h"

#include "framework/dsp/CvDecibels.h"
#include "gam/Domain.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double auditionSeconds = 0.01;
    constexpr double maximumLookaheadSeconds = 0.2;

    // "Filter" at its middle position is off; a hair around it counts as the middle.
    constexpr double filterOffTolerance = 0.001;
    constexpr double parkedLowPassHz = 20000.0;
    constexpr double parkedHighPassHz = 20.0;
} // namespace

VantorDSP::VantorDSP()
    : Compressor (0.02, 0.02),
      auditionRamp (auditionSeconds, 1.0f, 0.0f, 0.0f)
{
    sidechainHighPass.cutoff.init (parkedHighPassHz, sidechainHighPass.cutoff.timeSeconds);

    colourAmount.init (0.0, 0.02);
    makeupAmount.init (1.0, 0.1);
    wetAmount.init (1.0, 0.1);

    updateFollowerCoefficients();
}

VantorDSP::~VantorDSP()
{
    stopObservingSampleRate();
}

void VantorDSP::prepare (double sampleRate)
{
    delayLeft.prepare (sampleRate);
    delayRight.prepare (sampleRate);
    limiter.delayLeft.prepare (sampleRate);
    limiter.delayRight.prepare (sampleRate);
}

//==============================================================================
void VantorDSP::sampleRateChanged()
{
    // Without the style factors: the next parameter reading, which always
    // comes before processing, applies them again.
    Compressor::sampleRateChanged();
    updateFollowerCoefficients();
}

void VantorDSP::setAttack (double seconds)
{
    attackSeconds = seconds;
    attackCoefficient = coefficientFor (seconds * attackFactor, rate);
}

void VantorDSP::setRelease (double seconds)
{
    releaseSeconds = seconds;
    releaseCoefficient = coefficientFor (seconds * releaseFactor, rate);
}

void VantorDSP::setEnvelopeStyle (int style) noexcept
{
    envelopeStyle = style;

    struct Factors
    {
        double attack, release;
    };

    static constexpr Factors styleFactors[] = {
        { 1.0, 1.0 },    // Classic
        { 10.0, 1.0 },   // Goopy
        { 1.0, 10.0 },   // Quick
        { 0.01, 0.01 },  // Extreme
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

void VantorDSP::setLookahead (double seconds) noexcept
{
    const auto t = std::clamp (seconds, 0.0, maximumLookaheadSeconds);
    delayLeft.setTarget (t);
    delayRight.setTarget (t);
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
    peakDetection = usePeaks;

    for (auto* meter : { &detector, &processedMeter, &inputLeftMeter, &inputRightMeter, &outputLeftMeter,
                         &outputRightMeter })
        meter->setPeakMode (usePeaks);

    updateFollowerCoefficients();
}

void VantorDSP::updateFollowerCoefficients() noexcept
{
    // With peaks the running level rises within 1 s; it always falls over 4 s.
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
    const auto running = followerValue == runningLevelFor ? runningLevelDb
                                                          : (float) CvDecibels::gainToDb (followerValue);

    // The running level, moved 15 % of the way to the set threshold.
    return (float) (running - 0.15f * (running - (float) threshold));
}

void VantorDSP::setAutoThreshold (bool on) noexcept
{
    autoThreshold = on;
    keepRunningLevel();
}

void VantorDSP::keepRunningLevel() noexcept
{
    if (autoThreshold && followerValue != runningLevelFor)
    {
        runningLevelFor = followerValue;
        runningLevelDb = (float) CvDecibels::gainToDb (followerValue);
    }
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

    // An automatic threshold on a quiet input can sit far below -80 dB; the
    // term stays within 0..1 so the make-up never drops below unity.
    auto e = std::clamp ((float) getThreshold() / -80.0f, 0.0f, 1.0f);

    if (expand)
        e = (1.0f - e) / 2.0f;
    else if (analysisMode == quietnessMode)
        e *= 0.1f;

    return 1.0f + 8.0f * e * (float) ratioTerm;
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
float VantorDSP::computeSpectralFeature (int mode, const std::complex<float>* bins, int numBins,
                                         double binWidthHz) noexcept
{
    if (mode == brightnessMode || mode == darknessMode)
    {
        const auto width = (float) binWidthHz;
        float sum = 0.0f, weighted = 0.0f;

        for (int k = 0; k < numBins; ++k)
        {
            const auto magnitude = std::sqrt (bins[k].real() * bins[k].real() + bins[k].imag() * bins[k].imag());
            sum += magnitude;
            weighted += (float) k * width * magnitude;
        }

        const auto centroid = sum < 1.0e-6f ? 0.0f : weighted / sum;
        const auto fraction = centroid / (width * (float) numBins);
        const auto brightness = fraction * fraction;
        return mode == brightnessMode ? brightness : (float) mirrorLevel (brightness);
    }

    if (mode == noisinessMode || mode == tonalnessMode)
    {
        float logSum = 0.0f, sum = 0.0f;

        for (int k = 0; k < numBins; ++k)
        {
            const auto magnitude = std::sqrt (bins[k].real() * bins[k].real() + bins[k].imag() * bins[k].imag());
            logSum += magnitude < 1.0e-6f ? -10.0f : std::log (magnitude);
            sum += magnitude;
        }

        const auto mean = sum / (float) numBins;
        const auto flatness = mean < 1.0e-6f ? 0.0f : std::exp (logSum / (float) numBins) / mean;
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

void VantorDSP::followLevel (double h) noexcept
{
    const auto m = std::abs (h);
    followerLastMagnitude = m;
    const auto distance = followerValue - m;

    if (distance < 1.0e-6 && distance > -1.0e-6)
        followerValue = m;
    else
        followerValue = m + distance * (m >= followerValue ? followerRise : followerFall);

    keepRunningLevel();
}

bool VantorDSP::isStandingStill (const CvSmoothedBiquad& filter) noexcept
{
    const auto& cutoff = filter.cutoff;
    return filter.fade.isFinished() && cutoff.current == cutoff.target
           && filter.filterLeft.getFrequency() == cutoff.current && filter.filterRight.getFrequency() == cutoff.current
           && cutoff.cachedRate == (float) gam::Domain::getSampleRate();
}

// A sidechain filter whose cut-off stands on its target and whose fade is
// over (as both are while "Filter" is off) gives, step for step, its two
// biquads and a fixed mix: running just those is the same arithmetic as the
// full step without the smoother, coefficient and ramp calls.
float VantorDSP::filterSidechain (CvSmoothedBiquad& filter, float x) noexcept
{
    if (! isStandingStill (filter))
        return filter.processSample (x);

    const auto y = (float) filter.filterLeft.process ((double) x);
    const double r = std::clamp (filter.fade.getEndValue(), 0.0f, 1.0f);
    return (float) ((1.0 - r) * x + r * y);
}

CvStereoPair VantorDSP::filterSidechain (CvSmoothedBiquad& filter, CvStereoPair x) noexcept
{
    if (! isStandingStill (filter))
        return filter.processStereo (x);

    const CvStereoPair y { filter.filterLeft.process (x.left), filter.filterRight.process (x.right) };
    const double r = std::clamp (filter.fade.getEndValue(), 0.0f, 1.0f);
    return { (1.0 - r) * x.left + r * y.left, (1.0 - r) * x.right + r * y.right };
}

double VantorDSP::nextSmoothed (CvParameterSmoother& smoother) noexcept
{
    // A smoother standing on its target would return the same value again;
    // the wet, make-up and colour amounts spend nearly all their time there.
    const auto current = smoother.current;

    if (current == smoother.target && (current == 0.0 || std::abs (current) >= 1.0e-6))
        return current;

    return smoother.getNextValue();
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

#pragma once

#include <utility>

#include "framework/dsp/CvDecibels.h"
#include "framework/dsp/CvParameterSmoother.h"
#include "framework/dsp/CvSmoothedBiquad.h"
#include "framework/dsp/CvStereoPair.h"
#include "framework/dsp/MeterAmplitude.h"
#include "gam/STFT.h"
#include "gam/Seg.h"
#include "kestrum/Compressor.h"
#include "kestrum/KestrumBits.h"
#include "kestrum/KestrumEngineReadings.h"
#include "kestrum/KestrumHighPass.h"
#include "kestrum/KestrumInvHighPass.h"
#include "kestrum/KestrumInvLowPass.h"
#include "kestrum/KestrumLowPass.h"
#include "kestrum/KestrumMSG.h"
#include "kestrum/KestrumSaturation.h"
#include "kestrum/Limiter.h"

#include <array>
#include <complex>

/**
    Kestrum's dynamics engine: one input sample (or stereo frame) and one
    detector sample (or pair) in, one output sample out.

    The detector signal is band-limited by the sidechain filters, measured in
    the chosen analysis mode, followed by the detector meter and fed to the
    gain curve; the smoothed gain applies to the input delayed by the
    lookahead. Then come the colour stages, output gain, automatic make-up,
    the optional limiter, the audition cross-fade and the dry/wet mix.

    Setters, processing and the getters below run on the audio thread (and
    in construction and preparation, which never overlap it). Displays on
    other threads read only what publishReadings leaves in getReadings.
*/
class VantorDSP final : public Compressor
{
public:
    enum AnalysisMode
    {
        amplitudeMode = 0,
        quietnessMode,
        brightnessMode,
        darknessMode,
        noisinessMode,
        tonalnessMode
    };

    enum EnvelopeStyle
    {
        classicStyle = 0,
        goopyStyle,
        quickStyle,
        extremeStyle
    };

    enum ColourStage
    {
        contrastStage = 0,
        saturationStage,
        lowPassStage,
        highPassStage,
        autoLowPassStage,
        autoHighPassStage,
        bitcrushStage,
        numColourStages
    };

    using CombineFunction = double (*) (double left, double right);
    using MonoHook = double (*) (VantorDSP&, double);
    using StereoHook = CvStereoPair (*) (VantorDSP&, CvStereoPair);

    VantorDSP();
    ~VantorDSP() override;

    /** Owner's preparation: sizes the lookahead buffers for this rate. */
    void prepare (double sampleRate);

    double processSample (double input, double detectorInput) noexcept;
    CvStereoPair processStereoSample (CvStereoPair input, CvStereoPair detectorInput) noexcept;

    /** n frames, with the arithmetic of n processStereoSample calls in turn,
        for a stretch over which no setter is called. A frame's inputs are
        read before its outputs are written, so outputs may be inputs.
        gainDb receives the compressor's gain in force after each frame.
    */
    void processStereoBlock (const float* xL, const float* xR, const float* dL, const float* dR, float* outL,
                             float* outR, float* gainDb, int n) noexcept;

    /** The mono form of processStereoBlock (processSample in turn). */
    void processMonoBlock (const float* x, const float* d, float* out, float* gainDb, int n) noexcept;

    /** After mono processing whose output also feeds a second channel: the
        right input and output meters read what the left ones read.
    */
    void mirrorLeftMeters() noexcept;

    /** Audio thread, after a block: hands what the displays show over to
        getReadings.
    */
    void publishReadings() noexcept;

    /** Any thread: the values of the last publishReadings. */
    const KestrumEngineReadings& getReadings() const noexcept { return readings; }

    //==============================================================================
    void sampleRateChanged() override;
    void setAttack (double seconds) override;
    void setRelease (double seconds) override;
    double getThreshold() const override;

    void setEnvelopeStyle (int style) noexcept;
    void selectColourStage (int stage) noexcept;
    /** Whether a parameter reading has work to do even when no parameter has
        changed: an automatic threshold's knee follows the running level, a
        colour stage leaves its cross-fade at the first reading after its fade
        has ended, and a new rate needs the envelope style applied again.
    */
    bool readingFollowsTime() const noexcept;
    /** For the blocks that follow until it is taken back: the main input is
        known to be digital silence throughout, so that the silent way need
        not look at it again.
    */
    void setMainInputKnownSilent (bool silent) noexcept { mainInputKnownSilent = silent; }
    /** A change while playing: both delay lines glide to the new lookahead. */
    void setLookahead (double seconds) noexcept;
    /** A start (construction, preparation, a loaded state): both delay lines
        stand at the lookahead at once, so the audio is aligned with the
        latency the host is told from the first sample on.
    */
    void startLookaheadAt (double seconds) noexcept;

    /** Off at the knee's middle (normalised 0.5); a high-pass at hz above
        it, a low-pass at hz below it.
    */
    void setSidechainFilter (double hz, double normalisedValue) noexcept;
    void setAudition (bool shouldAudition) noexcept;
    void setPeakDetection (bool usePeaks) noexcept;

    void setOutputGainTarget (double gain) noexcept { outputGain.target = gain; }
    void setColourTarget (double amount) noexcept { colourAmount.target = amount; }
    void setWetTarget (double wet) noexcept { wetAmount.target = wet; }
    void setAnalysisMode (int mode) noexcept { analysisMode = mode; }
    void setAutoGain (bool on) noexcept { autoGain = on; }
    void setAutoThreshold (bool on) noexcept;

    /** Per block: how a stereo detector pair becomes one value. */
    void setStereoCombine (CombineFunction function) noexcept { combine = function; }
    /** Per block: the limiter stage or a pass-through. */
    void setLimiterEnabled (bool on) noexcept;

    static double combineMean (double left, double right) noexcept { return (left + right) / 2.0; }
    /** The sample of larger magnitude; a tie takes the right one. */
    static double combineLouder (double left, double right) noexcept;
    /** combineMean where mean holds, combineLouder otherwise. */
    static double combinePicked (bool mean, double left, double right) noexcept
    {
        return mean ? combineMean (left, right) : combineLouder (left, right);
    }

    //==============================================================================
    /** The make-up gain in force: 1 with AGC off, else the raw formula. */
    double getAutoMakeupGain() const noexcept;

    /** The make-up formula, at least 1 and always finite; the editor shows it
        even while AGC is off.
    */
    double getRawAutoMakeupGain() const noexcept;

    double getColourAmount() const noexcept { return colourAmount.current; }
    double getWetAmount() const noexcept { return wetAmount.current; }
    double getMakeupAmount() const noexcept { return makeupAmount.current; }
    double getDetectorLevelDb() const noexcept { return detector.getLevelDb(); }
    double getProcessedLevelDb() const noexcept { return processedMeter.getLevelDb(); }
    double getAutoThresholdFollower() const noexcept { return followerValue; }
    float getSpectralFeature() const noexcept { return spectralFeature; }
    int getAnalysisMode() const noexcept { return analysisMode; }
    int getEnvelopeStyle() const noexcept { return envelopeStyle; }
    bool isAuditioning() const noexcept { return audition; }
    bool isPeakDetection() const noexcept { return peakDetection; }
    bool isAutoGain() const noexcept { return autoGain; }
    bool isAutoThreshold() const noexcept { return autoThreshold; }
    double getAttackFactor() const noexcept { return attackFactor; }
    double getReleaseFactor() const noexcept { return releaseFactor; }

    /** How far the detector is beyond the threshold, in units of 80 dB
        (below it for expansion), 0 when it is not.
    */
    double getDriveBeyondThreshold() const noexcept;

    const MeterAmplitude& getProcessedMeter() const noexcept { return processedMeter; }
    const MeterAmplitude& getInputMeter (int channel) const noexcept
    {
        return channel == 0 ? inputLeftMeter : inputRightMeter;
    }

    const MeterAmplitude& getOutputMeter (int channel) const noexcept
    {
        return channel == 0 ? outputLeftMeter : outputRightMeter;
    }

    CvTransitioningEffect& getColourStage (int stage) noexcept { return *colourStages[(size_t) stage]; }
    const CvSmoothedBiquad& getSidechainLowPass() const noexcept { return sidechainLowPass; }
    const CvSmoothedBiquad& getSidechainHighPass() const noexcept { return sidechainHighPass; }

    //==============================================================================
    /** Mirrors a level around -40 dB within 0..-80 dB: 0 dB reads -80 dB,
        -80 dB and below read 0 dB. "Quietness" and the inverted spectral
        features use it.
    */
    static double mirrorLevel (double value) noexcept;

    /** One spectral feature for the analysis modes 2 to 5 from a spectrum's
        bins (0 .. N / 2), given the width of one bin in Hz.
    */
    static float computeSpectralFeature (int mode, const std::complex<float>* bins, int numBins,
                                         double binWidthHz) noexcept;

    static constexpr int spectralWindowSize = 1024;
    static constexpr int spectralHopSize = 256;

private:
    static double passMono (VantorDSP&, double x) noexcept { return x; }
    static CvStereoPair passStereo (VantorDSP&, CvStereoPair x) noexcept { return x; }
    static double limitMono (VantorDSP& dsp, double x) noexcept { return dsp.limiter.processMono (x); }
    static CvStereoPair limitStereo (VantorDSP& dsp, CvStereoPair x) noexcept { return dsp.limiter.processStereo (x); }

    double analyse (double filteredDetector, float spectralInput) noexcept;
    void updateSpectralFeature() noexcept;
    void followLevel (double h) noexcept;
    // The compressor's gain and the smoothed make-up for this sample, from
    // the detector's reading h; both paths take them in this order.
    std::pair<double, double> nextGainAndMakeup (double h) noexcept;
    void updateFollowerCoefficients() noexcept;
    float nextAuditionValue() noexcept;
    static double nextSmoothed (CvParameterSmoother& smoother) noexcept;
    static float filterSidechain (CvSmoothedBiquad& filter, float x) noexcept;
    static CvStereoPair filterSidechain (CvSmoothedBiquad& filter, CvStereoPair x) noexcept;

    // The sidechain filters over a stretch of at most stretchLength frames,
    // into detectorLeft / detectorRight (already rounded to single precision);
    // the stereo form also tracks the input meters.
    void filterSidechainStretch (const float* xL, const float* xR, const float* dL, const float* dR, int n) noexcept;
    void filterSidechainStretch (const float* d, int n) noexcept;

    // A stretch of digital silence on the inputs and the detector that would
    // leave every state where it stands (tails ended, nothing gliding) comes
    // out as zeros in one go, every state left as the whole way would leave
    // it. False, with nothing changed, when the stretch has to go the whole
    // way. Mono: xR, dR and outR are null.
    bool passSilentStretch (const float* xL, const float* xR, const float* dL, const float* dR, float* outL,
                            float* outR, float* gainDb, int n) noexcept;

    // A stretch in which the detector stays below the knee (no colour,
    // limiter or audition, no lookahead, Amplitude mode) leaves the gain at
    // 0 dB: its samples only pass the output gain, the make-up and the mix,
    // which may glide, and the meters. False, with nothing changed, when a
    // sample of the stretch reaches the knee or anything else moves.
    template <bool stereo>
    bool passQuietStretch (const float* xL, const float* xR, float* outL, float* outR, float* gainDb, int n) noexcept;

    // Whether a stretch may take that short way, given what its samples do.
    template <bool stereo>
    bool mayPassQuietly() noexcept;

    // The detector and the running level as the short way follows them, on
    // copies, side by side.
    struct QuietLevels;

    // The stereo filter pass follows them alongside its own work when the
    // short way may be taken, and leaves what they came to for the stretch.
    enum class QuietCheck
    {
        notRun,
        stayedBelow,
        reachedKnee
    };

    QuietCheck quietCheck = QuietCheck::notRun;
    double quietLevel[2] {}, quietMagnitude[2] {};

    // While the colour amount stands: the standing filter of the one stage
    // that does not pass its input through, when there is such a stage and
    // it comes down to one (CvTransitioningEffect::getStandingFilter).
    CvSmoothedBiquad* findStandingColourFilter() noexcept;

    // The compressor's gain for frame i of a stretch, from the detector;
    // gainDb[i] receives it in dB.
    template <bool stereo>
    double nextGain (int i, float* gainDb) noexcept;

    template <bool stereo>
    void processStretch (const float* xL, const float* xR, float* outL, float* outR, float* gainDb, int n) noexcept;

    static constexpr int stretchLength = 128;
    std::array<double, stretchLength> detectorLeft {}, detectorRight {};
    std::array<double, stretchLength> stretchGain {};

    // Left by the stereo filter pass for the stretch after it: whether the
    // detector heard the main inputs themselves (both filters off and
    // standing), and the input meters as they stood before it.
    bool detectorHeardInput = false;
    MeterAmplitude::TrackedState inputMetersBefore[2];

    int analysisMode = amplitudeMode;
    int envelopeStyle = classicStyle;
    MeterAmplitude processedMeter { 0.2 };

    double followerLastMagnitude = 0.0;
    double followerValue = 0.0;
    double followerRise = 0.0;
    double followerFall = 0.0;

    gam::STFT analyser { spectralWindowSize, spectralHopSize };
    float spectralFeature = 0.0f;

    CvSmoothedBiquad sidechainLowPass { gam::Biquad::lowPass };
    CvSmoothedBiquad sidechainHighPass { gam::Biquad::highPass };

    gam::Seg auditionRamp;
    float auditionTarget = 0.0f;

    CvParameterSmoother colourAmount;
    CvParameterSmoother makeupAmount;
    CvParameterSmoother wetAmount;

    bool autoGain = false;
    bool autoThreshold = false;
    double attackFactor = 1.0;
    double releaseFactor = 1.0;
    bool peakDetection = false;
    bool audition = false;

    MeterAmplitude inputLeftMeter { 0.2 }, inputRightMeter { 0.2 };
    MeterAmplitude outputLeftMeter { 0.2 }, outputRightMeter { 0.2 };

    KestrumMSG contrast { *this };
    KestrumSaturation saturation { *this };
    KestrumLowPass lowPass { *this };
    KestrumHighPass highPass { *this };
    KestrumInvLowPass autoLowPass { *this };
    KestrumInvHighPass autoHighPass { *this };
    KestrumBits bitcrush { *this };
    const std::array<CvTransitioningEffect*, numColourStages> colourStages { &contrast, &saturation,  &lowPass,
                                                                             &highPass, &autoLowPass, &autoHighPass,
                                                                             &bitcrush };

    CombineFunction combine = combineMean;
    Limiter limiter;
    KestrumEngineReadings readings;
    MonoHook limitMonoHook = limitMono;
    StereoHook limitStereoHook = limitStereo;

    // Values derived from slower-moving inputs, kept by the audio thread and
    // used while their inputs are unchanged.
    void keepRunningLevel() noexcept;
    void keepMakeupRatioTerm() noexcept;
    static double makeupRatioTermFor (double ratio) noexcept;

    bool mainInputKnownSilent = false;
    double runningLevelFor = -1.0, runningLevelDb = CvDecibels::floorDb;

    struct CoefficientKey
    {
        double seconds = -1.0, sampleRate = 0.0;
        bool operator== (const CoefficientKey& other) const noexcept
        {
            return seconds == other.seconds && sampleRate == other.sampleRate;
        }
    };

    CoefficientKey attackCoefficientFor, releaseCoefficientFor;
    void keepCoefficient (double& coefficient, CoefficientKey& workedOutFor, double seconds) const noexcept;
    double followerRate = 0.0;
    double makeupRatioFor = -1.0, makeupRatioTerm = 0.0;

public:
    VantorDSP (const VantorDSP&) = delete;
    VantorDSP& operator= (const VantorDSP&) = delete;
};

//==============================================================================
// Per-sample helpers, inline for the sample loops.
inline void VantorDSP::keepRunningLevel() noexcept
{
    if (autoThreshold && followerValue != runningLevelFor)
    {
        runningLevelFor = followerValue;
        runningLevelDb = (float) CvDecibels::gainToDb (followerValue);
    }
}

inline void VantorDSP::followLevel (double h) noexcept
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

inline double VantorDSP::nextSmoothed (CvParameterSmoother& smoother) noexcept
{
    // A smoother standing on its target would return the same value again;
    // the wet, make-up and colour amounts spend nearly all their time there.
    const auto current = smoother.current;

    if (current == smoother.target && (current == 0.0 || std::abs (current) >= 1.0e-6))
        return current;

    return smoother.getNextValue();
}

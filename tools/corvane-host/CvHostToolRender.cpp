/*
 * Runs an audio file or a generated signal through a plug-in, writes the result to a file and
 * prints a report on it. runRender settles the sample rate first, since the plug-in is loaded and
 * prepared at that rate, then applies state and settings, reads the source and the optional
 * sidechain, and renders. The input and output buffers then go to describeRender, which gathers
 * lines from the level, gain and tail helpers without changing the audio. Wrong arguments,
 * unusable input and later failures leave as UsageError, BadInput and Failure exceptions.
 */
#include "tools/corvane-host/CvHostTool.h"

#include "tools/hosting/CvAudioFile.h"

// corvane-host render <plugin> (--in <file.wav> | --signal <signal>) --out <file.wav> ...
namespace
{
    // Zero is handled apart because gainToDecibels stops at its floor of -100 dB, which would
    // print like a real level. A gain of 0.5 gives -6.02 dBFS.
    juce::String formatDb (float gain)
    {
        return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain), 2) + " dBFS" : "-inf dBFS";
    }

    // The rate of the input file, which becomes the plug-in's unless --rate
    // says otherwise: it must be one --rate would take.
    double readInputFileRate (const CvHostTool::Arguments& arguments)
    {
        // A relative path is taken from the working directory; getChildFile returns an absolute
        // one as it stands.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.get ("--in"));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            throw CvHostTool::BadInput { "not a readable audio file: " + file.getFullPathName() };

        const auto sampleRate = reader->sampleRate;

        // The range test is negated as a whole so that a NaN rate, which fails both comparisons,
        // is refused too. With --rate the test is skipped, and runRender compares the two rates
        // instead.
        if (! arguments.has ("--rate")
            && ! (sampleRate >= CvHostTool::minimumSampleRate && sampleRate <= CvHostTool::maximumSampleRate))
            throw CvHostTool::BadInput { file.getFullPathName() + " says its rate is " + juce::String (sampleRate)
                                         + " Hz; plug-ins run at " + juce::String (CvHostTool::minimumSampleRate)
                                         + " to " + juce::String (CvHostTool::maximumSampleRate) + " Hz" };

        return sampleRate;
    }

    // Counts samples, not frames: a NaN at the same place in both channels of a stereo buffer
    // counts as 2.
    int countNonFinite (const juce::AudioBuffer<float>& buffer)
    {
        int numNonFinite = 0;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    ++numNonFinite;

        return numNonFinite;
    }

    // The rms covers the whole buffer, silence included, so a short sound in a long file reads
    // well below its own level.
    juce::StringArray describeLevels (const juce::AudioBuffer<float>& buffer, const juce::String& name)
    {
        juce::StringArray lines;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            lines.add (name + " channel " + juce::String (channel) + ": peak "
                       + formatDb (buffer.getMagnitude (channel, 0, buffer.getNumSamples())) + ", rms "
                       + formatDb (buffer.getRMSLevel (channel, 0, buffer.getNumSamples())));

        return lines;
    }

    // How loud the output is against the input over short windows in which
    // the input plays (the output taken the plug-in's latency later): for a
    // compressor the lowest figure is the most it reduced.
    juce::String describeGainAgainstInput (const juce::AudioBuffer<float>& input,
                                           const juce::AudioBuffer<float>& output, int latencySamples,
                                           double sampleRate)
    {
        // 480 samples at 48 kHz. The lower limit of 1 keeps the loop below moving, since it
        // advances by this length.
        const auto windowLength = juce::jmax (1, (int) (0.01 * sampleRate));
        const auto numChannels = juce::jmin (input.getNumChannels(), output.getNumChannels());
        const auto quietLevel = juce::Decibels::decibelsToGain (-50.0f);
        double lowest = 0.0, highest = 0.0, sum = 0.0;
        int numWindows = 0;

        // Both windows must fit whole. With 48000 samples in each buffer, 100 samples of latency
        // and windows of 480, the last start is 47040 and the rest is left out.
        for (int start = 0; start + latencySamples + windowLength <= output.getNumSamples()
                            && start + windowLength <= input.getNumSamples();
             start += windowLength)
        {
            // Summed over the channels both buffers have, so the ratio compares like with like
            // when the channel counts differ.
            double inputPower = 0.0, outputPower = 0.0;

            for (int channel = 0; channel < numChannels; ++channel)
            {
                inputPower += juce::square ((double) input.getRMSLevel (channel, start, windowLength));
                outputPower +=
                    juce::square ((double) output.getRMSLevel (channel, start + latencySamples, windowLength));
            }

            // Tested on the mean power per channel. Skipping quiet windows also keeps inputPower
            // above zero for the division below, and the test for no channels comes first so that
            // this one does not divide by zero.
            if (numChannels == 0 || std::sqrt (inputPower / numChannels) < quietLevel)
                continue;

            // The factor is 10 because these are powers: input rms 0.1 and output rms 0.05 on two
            // channels give 0.005 / 0.02 = 0.25, or -6.02 dB. A silent output counts as -200 dB,
            // since minus infinity would swallow the mean.
            const auto gainDb = outputPower > 0.0 ? 10.0 * std::log10 (outputPower / inputPower) : -200.0;
            // The first counted window sets both extremes. Starting from the initial 0.0 would
            // hold the lowest at 0 dB for a plug-in that only boosts.
            lowest = numWindows == 0 ? gainDb : juce::jmin (lowest, gainDb);
            highest = numWindows == 0 ? gainDb : juce::jmax (highest, gainDb);
            sum += gainDb;
            ++numWindows;
        }

        if (numWindows == 0)
            return "gain against the input: the input never plays above -50 dBFS";

        return "gain against the input (10 ms windows where it plays, " + juce::String (latencySamples)
               + " samples later): lowest " + juce::String (lowest, 2) + " dB, mean "
               + juce::String (sum / numWindows, 2) + " dB, highest " + juce::String (highest, 2) + " dB";
    }

    // What plays once the input has ended (a delay's echoes); nothing when
    // the input plays to the end.
    juce::String describeTail (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                               double sampleRate)
    {
        const auto audible = juce::Decibels::decibelsToGain (-60.0f);

        // Searches each channel backwards and stops at the latest index found so far, so a further
        // channel can only move the result later. With nothing audible it returns -1, which the +
        // 1 at the calls turns into 0.
        auto lastAudible = [audible] (const juce::AudioBuffer<float>& buffer)
        {
            int last = -1;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = buffer.getNumSamples() - 1; i > last; --i)
                    if (std::abs (buffer.getSample (channel, i)) >= audible)
                        last = i;

            return last;
        };

        const auto inputEnd = lastAudible (input) + 1;
        const auto tailLength = output.getNumSamples() - inputEnd;

        // An input that is never audible has no end to measure from, and less than a quarter of a
        // second after it (12000 samples at 48 kHz) is not reported.
        if (inputEnd == 0 || tailLength < (int) (0.25 * sampleRate))
            return {};

        // The channels' powers are averaged, not their rms values: 0.2 and 0.0 give sqrt (0.04 /
        // 2) = 0.141.
        double power = 0.0;

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            power += juce::square ((double) output.getRMSLevel (channel, inputEnd, tailLength));

        const auto rms = (float) std::sqrt (power / juce::jmax (1, output.getNumChannels()));
        // When the output's last audible sample lies before the input's end, the tail is called
        // silent, even if its rms is not zero.
        const auto outputEnd = lastAudible (output) + 1;

        return "after the input ends at " + juce::String (inputEnd / sampleRate, 2) + " s: output rms " + formatDb (rms)
               + (outputEnd > inputEnd ? ", above -60 dBFS until " + juce::String (outputEnd / sampleRate, 2) + " s"
                                       : juce::String (", silent"));
    }

    // What came out against what went in.
    juce::StringArray describeRender (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                      int latencySamples, const CvHostedPlugin::ProcessSetup& setup, bool bypassed)
    {
        juce::StringArray lines;
        lines.add ("rendered " + juce::String (output.getNumSamples()) + " samples in blocks of "
                   + juce::String (setup.blockSize) + (bypassed ? " through the host bypass" : ""));
        lines.addArray (describeLevels (input, "input"));
        lines.addArray (describeLevels (output, "output"));
        lines.add (describeGainAgainstInput (input, output, latencySamples, setup.sampleRate));

        if (const auto tail = describeTail (input, output, setup.sampleRate); tail.isNotEmpty())
            lines.add (tail);

        if (const auto numNonFinite = countNonFinite (output); numNonFinite > 0)
            lines.add ("warning: " + juce::String (numNonFinite) + " output samples are not finite");

        return lines;
    }

    // Without --bits the depth is 32. Text that does not start with a number reads as 0 and is
    // refused like an unsupported depth.
    int readBitsPerSample (const CvHostTool::Arguments& arguments)
    {
        if (! arguments.has ("--bits"))
            return 32;

        const auto bitsPerSample = arguments.get ("--bits").getIntValue();

        if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
            throw CvHostTool::UsageError { "--bits must be 16, 24 or 32" };

        return bitsPerSample;
    }
} // namespace

int CvHostTool::runRender (const Arguments& arguments)
{
    const auto hasInput = arguments.has ("--in");
    const auto hasSignal = arguments.has ("--signal");

    // Equal means that neither or both were given; a render takes exactly one source.
    if (hasInput == hasSignal)
        throw UsageError { "render needs either --in or --signal" };

    if (! arguments.has ("--out"))
        throw UsageError { "render needs --out" };

    // The input file, when there is one, decides the rate unless --rate does.
    const auto inputRate = hasInput ? readInputFileRate (arguments) : 48000.0;
    const auto setup = readSetup (arguments, inputRate);

    // Half a hertz of tolerance lets small differences through: 44100 against 44100.4 passes,
    // 48000 against 44100 does not. A signal needs no such check, as readSource is given the
    // plug-in's own rate for it.
    if (hasInput && std::abs (setup.sampleRate - inputRate) > 0.5)
        throw BadInput { arguments.get ("--in") + " is at " + juce::String (inputRate) + " Hz, not "
                         + juce::String (setup.sampleRate) + " Hz (no resampling)" };

    // Before the plug-in, so that they are put back after it has gone.
    const auto scopedOptions = setProductOptions (arguments.positional[1], readProductOptions (arguments), setup);
    auto plugin = loadPlugin (arguments.positional[1], setup.sampleRate, setup.blockSize);

    if (! plugin->prepare (setup))
        throw Failure { "the plug-in refused its own layout" };

    print ("prepared at " + juce::String (setup.sampleRate) + " Hz, block " + juce::String (setup.blockSize)
           + ", tempo " + juce::String (setup.tempoBpm) + " bpm, " + (setup.playing ? "playing" : "stopped"));
    // Comes ahead of the pre-roll and the render, so that both run with the requested settings.
    applyStateAndSettings (*plugin, arguments);

    const auto input = readSource (hasInput ? arguments.get ("--in") : arguments.get ("--signal"), hasSignal,
                                   plugin->getNumMainInputChannels(), setup.sampleRate, arguments, "input");
    juce::AudioBuffer<float> sidechain;
    const auto hasSidechain = arguments.has ("--sidechain");

    // At least one channel is asked for, so that the option can still be read when the plug-in has
    // no sidechain bus.
    if (hasSidechain)
    {
        sidechain =
            readSidechain (arguments, juce::jmax (1, plugin->getNumSidechainChannels()), input, setup.sampleRate);

        if (plugin->getNumSidechainChannels() == 0)
            print ("sidechain ignored: the plug-in has no sidechain bus");
    }

    const auto bypassed = arguments.flags.contains ("--bypass");

    // The silence goes through the same instance first and its output is dropped, so neither the
    // report nor the file contains it. 0.5 s at 48 kHz is 24000 samples.
    if (arguments.has ("--preroll"))
    {
        const auto prerollSeconds = parseNumber (arguments.get ("--preroll"), "--preroll", 0.0, 60.0);
        const auto numSamples = (int) std::llround (prerollSeconds * setup.sampleRate);
        juce::AudioBuffer<float> silence (input.getNumChannels(), numSamples);
        silence.clear();
        plugin->render (silence, nullptr, bypassed);
        print ("pre-rolled " + juce::String (numSamples) + " samples of silence");
    }

    const auto output = plugin->render (input, hasSidechain ? &sidechain : nullptr, bypassed);

    // The latency is read after the settings and the render, so the gain windows are shifted by
    // what the plug-in reports at that point.
    printLines (describeRender (input, output, plugin->getInstance().getLatencySamples(), setup, bypassed));

    const auto bitsPerSample = readBitsPerSample (arguments);
    juce::String error;
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.get ("--out"));

    if (! CvAudioFile::write (outFile, output, setup.sampleRate, error, bitsPerSample))
        throw Failure { error };

    print ("wrote " + outFile.getFullPathName() + " (" + juce::String (output.getNumChannels()) + " channels, "
           + juce::String (bitsPerSample) + " bit)");
    return 0;
}

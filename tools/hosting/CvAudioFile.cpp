/*
 * Moves audio between files and float buffers for the host tool. Both directions report failure by
 * returning false with a message that names the cause. Reading checks the header's length and
 * channel count before it sizes the buffer, so the caller's buffer and sample rate stay untouched
 * when it fails. Writing replaces the target with a new WAV file.
 */
#include "tools/hosting/CvAudioFile.h"

bool CvAudioFile::read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                        juce::String& errorMessage)
{
    if (! file.existsAsFile())
    {
        errorMessage = "no such file: " + file.getFullPathName();
        return false;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        errorMessage = "not a readable audio file: " + file.getFullPathName();
        return false;
    }

    // AudioBuffer counts samples in int, so a longer file could not be addressed after the cast
    // below.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        errorMessage = "audio file too long: " + file.getFullPathName();
        return false;
    }

    // The buffer is sized by what the header says; a header that promises
    // more than the file holds would have it allocate for nothing.
    const auto bytesPerFrame = (juce::int64) reader->numChannels * juce::jmax (1, (int) reader->bitsPerSample / 8);

    // At 2 channels of 24 bits a frame takes 6 bytes, so a header that claims 1000 frames needs a
    // file of at least 6000 bytes.
    if (reader->numChannels == 0 || reader->lengthInSamples * bytesPerFrame > file.getSize())
    {
        errorMessage = "the header of " + file.getFullPathName() + " promises " + juce::String (reader->lengthInSamples)
                       + " frames of " + juce::String (reader->numChannels) + " channels, more than the file holds";
        return false;
    }

    const auto numSamples = (int) reader->lengthInSamples;
    buffer.setSize ((int) reader->numChannels, numSamples);
    reader->read (&buffer, 0, numSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

bool CvAudioFile::write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                         juce::String& errorMessage, int bitsPerSample)
{
    // A JUCE output stream on an existing file starts at its end, so old content would stay in
    // front of the new.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        errorMessage = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    // The stream stays in its unique_ptr until a writer exists, because a failed createWriterFor
    // does not take it over.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        errorMessage = "cannot write a WAV file with " + juce::String (buffer.getNumChannels()) + " channels at "
                       + juce::String (bitsPerSample) + " bits";
        return false;
    }

    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
    {
        errorMessage = "write failed: " + file.getFullPathName();
        return false;
    }

    return true;
}

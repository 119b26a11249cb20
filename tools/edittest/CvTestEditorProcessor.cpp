/*
 * Provides a stereo plug-in processor with five parameters and a plain gain as its audio, for the
 * test editor to work on. The constructor decides whether a modulation manager exists, and
 * createParameters passes that manager, or null, to the parameters with input pins. While audio
 * runs, modulation advances once per sample and the gain is read after it.
 */
#include "tools/edittest/CvTestEditorProcessor.h"

#include "framework/editor/CvPluginEditorWindow.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvParameterBoolean.h"
#include "framework/processor/CvParameterComboBox.h"
#include "modulation/ModulationManager.h"
#include "tools/edittest/CvTestEditor.h"

CvTestEditorProcessor::CvTestEditorProcessor (bool withModulation)
    : CvPluginProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Must come before the parameters are created, since createParameters hands this pointer to
    // createInputPin.
    if (withModulation)
        modulationManager = std::make_unique<ModulationManager> (this);

    setSettingsTag ("EDITTESTSETTINGS");
    initialise();
    constructionFinished();
}

CvTestEditorProcessor::~CvTestEditorProcessor()
{
    lockMessageThreadForDestruction();
}

// The caller owns the returned window, as JUCE expects of createEditor.
juce::AudioProcessorEditor* CvTestEditorProcessor::createEditor()
{
    return new CvPluginEditorWindow (*this, new CvTestEditor (*this));
}

// The order of the push_back calls sets each parameter's index, so it must agree with gainIndex,
// modeIndex and the other constants that the editor's face uses too.
void CvTestEditorProcessor::createParameters()
{
    auto* gain = new CvParameter ("Gain", 0.5f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "", "Gain");
    gain->createInputPin (modulationManager.get(), 0.5f, 0.95f);
    parameters.push_back (gain);

    parameters.push_back (new CvParameterComboBox ("Mode", 0.0f, 3, "Mode"));

    auto* enable = new CvParameterBoolean ("Enable", 0.0f, "", "Enable");
    enable->createInputPin (modulationManager.get(), 0.75f, 0.95f);
    parameters.push_back (enable);

    parameters.push_back (
        new CvParameter ("Width", 0.25f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "", "Width"));

    auto* hidden =
        new CvParameter ("Hidden", 0.0f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "", "Hidden");
    // The only one of the five parameters to set this flag.
    hidden->notAutomatable = true;
    parameters.push_back (hidden);

    // Names items 0 to 2 of the three Mode was created with; it has to be in the list already, as
    // it is found by index.
    setComboBoxItemName (modeIndex, 0, "Soft");
    setComboBoxItemName (modeIndex, 1, "Medium");
    setComboBoxItemName (modeIndex, 2, "Hard");
}

void CvTestEditorProcessor::processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numChannels = buffer.getNumChannels();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // A fresh context for each sample, filled from channel 0 before the gain is applied, so
        // the follower gets the unscaled input. With no channels the input is 0 and modulation
        // still advances.
        ModulationContext context;
        context.input = numChannels > 0 ? buffer.getSample (0, i) : 0.0f;
        context.followerInput = context.input;
        advanceModulation (context);

        // Read once per sample and used for all channels, which keeps them in balance: a value of
        // 0.5 turns 0.8 into 0.4.
        const auto gain = getCvParameter (gainIndex)->getScaledValue();

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, i, buffer.getSample (channel, i) * gain);
    }
}

/*
 * Turns the values of a connected block's program into four modulation outputs, each scaled by
 * AMP. Topology changes drop a block that has gone and refill the list, from which the Connect
 * button takes its block; connectToBlock and disconnect then swap the program pointer inside a
 * structure change. The pass reads through that pointer on each sample into values, which are kept
 * unscaled, and works on zeros when it is null. The program's mode, polled in syncControls,
 * selects the output names and the icon.
 */
#include "modulation/LightpadModulator.h"

#include "framework/dsp/CvSilence.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFlatComboBoxLookFeel.h"
#include "framework/lookandfeel/CvFlatToggleLookFeel.h"
#include "framework/processor/CvParameter.h"
#include "modulation/CvBlocksProgram.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationController.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulatorIcon.h"

#include <algorithm>

namespace
{
    constexpr int controlWidth = 60;
    constexpr int controlHeight = 14;
    constexpr int connectButtonY = 30;
    constexpr int blockBoxY = 50;
    // A ComboBox keeps id 0 for "nothing selected", so this entry needs another one. In
    // buttonClicked it becomes position -2, which connects to nothing.
    constexpr int noLightpadsId = -1;
    const juce::Colour inactivePadColour (0xff7f7f7f);

    const char* const pressureMapNames[] = { "X", "Y", "Z", "On" };
    const char* const numberedNames[] = { "1", "2", "3", "4" };
} // namespace

LightpadModulator::LightpadModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : Modulator (m, owningSlot)
{
    const int x = ampSlider->getRight() + 5;

    connectButton = std::make_unique<juce::ToggleButton> ("Connect");
    connectButton->setBounds (x, connectButtonY, controlWidth, controlHeight);
    connectButton->setTooltip ("Connect to the selected ROLI Lightpad.");
    addAndMakeVisible (*connectButton);
    connectButton->addListener (this);

    blockBox = std::make_unique<juce::ComboBox>();
    blockBox->setBounds (x, blockBoxY, controlWidth, controlHeight);
    blockBox->setTooltip ("Select a ROLI Lightpad to connect to.");
    addAndMakeVisible (*blockBox);
    blockBox->addListener (this);

    setSize (x + controlWidth + 3, getHeight());

    // Needed although updateOutputNames follows: shownMode starts at 0 and the mode without a
    // program is 0 too, so that call returns before it fills in a name.
    for (int i = 0; i < numOutputs; ++i)
        outputNames[(size_t) i] = pressureMapNames[i];

    updateOutputNames();
    connectButton->setLookAndFeel (manager->getToggleLookAndFeel());
    blockBox->setLookAndFeel (manager->getComboLookAndFeel());
    applyColourScheme();

    // Registered once both controls exist, because topologyChanged works on them.
    topologySource.addListener (this);
    refreshBlockList();
}

LightpadModulator::~LightpadModulator()
{
    // Callbacks stop first, so that none arrives during the teardown; the pass then loses the
    // program while connectedBlock still holds its block.
    topologySource.removeListener (this);
    disconnect();

    connectButton->removeListener (this);
    blockBox->removeListener (this);
    connectButton->setLookAndFeel (nullptr);
    blockBox->setLookAndFeel (nullptr);
}

//==============================================================================
float LightpadModulator::getNextValue (const ModulationContext*)
{
    const float amplitude = ampParameter->getScaledValue();

    // The first value as it stood before this sample.
    lastValue = values[0];
    // Has to come after the copy into lastValue, which would otherwise hold this sample's value.
    readProgramValues();

    // The outputs are scaled and current, while the returned value is unscaled and one sample
    // older. With a factor of 0.5, values[0] at 0.2 and the program now giving 0.6, the call
    // returns 0.2 and outputValues[0] becomes 0.3.
    for (int i = 0; i < numOutputs; ++i)
        outputValues[(size_t) i] = amplitude * values[(size_t) i];

    return lastValue;
}

// Gives the same results as count calls of getNextValue with AMP read once. count must be at least
// 1, since the first and last entries are used without a check.
void LightpadModulator::getNextOutputValues (const ModulationContext*, int count, float* runValues,
                                             float* const* outputRuns)
{
    const float amplitude = ampParameter->getScaledValue();
    runValues[0] = values[0];

    if (program == nullptr)
    {
        // Nothing connected: every value is 0 from the first sample on.
        std::fill (runValues + 1, runValues + count, 0.0f);

        for (int j = 0; j < numOutputs; ++j)
            std::fill (outputRuns[j], outputRuns[j] + count, 0.0f);

        // Cleared only after runValues[0] took the held value. If values[0] was 0.4, a run of four
        // returns 0.4, 0, 0, 0, and the next run starts at 0.
        values.fill (0.0f);
    }
    else
    {
        const auto* source = program;

        for (int i = 0; i < count; ++i)
        {
            // Copied before the read below, which gives the one-sample delay; entry 0 was taken
            // from the previous run's last read above.
            if (i > 0)
                runValues[i] = values[0];

            source->readOutputs (values.data());

            for (int j = 0; j < numOutputs; ++j)
                outputRuns[j][i] = amplitude * values[(size_t) j];
        }
    }

    // Leaves the members as single calls would, for restsAtZero and whatever else reads them
    // between runs.
    lastValue = runValues[count - 1];

    for (int j = 0; j < numOutputs; ++j)
        outputValues[(size_t) j] = outputRuns[j][count - 1];
}

bool LightpadModulator::restsAtZero() const noexcept
{
    return program == nullptr && CvSilence::isDigitalSilence (values.data(), (int) values.size())
           && CvSilence::isDigitalSilence (outputValues.data(), (int) outputValues.size())
           && CvSilence::isDigitalSilence (&lastValue, 1);
}

void LightpadModulator::readProgramValues() noexcept
{
    if (program != nullptr)
        program->readOutputs (values.data());
    else
        values.fill (0.0f);
}

void LightpadModulator::writeState (juce::XmlElement& element)
{
    element.setAttribute ("type", "lightpad");
    Modulator::writeState (element);
}

void LightpadModulator::applyColourScheme()
{
    Modulator::applyColourScheme();

    if (auto* scheme = manager->getColourScheme())
    {
        blockBox->setColour (juce::ComboBox::textColourId, scheme->getTextColour());
        blockBox->setColour (juce::ComboBox::arrowColourId, scheme->getTextColour());
    }
}

void LightpadModulator::syncControls()
{
    // The knob needs no following here; the outputs' names follow the block's mode.
    updateOutputNames();
}

// Called at each sync, so it returns early unless the mode changed. After a disconnect the mode
// counts as 0, which brings X, Y, Z and On back at the next call.
void LightpadModulator::updateOutputNames()
{
    const int mode = program != nullptr ? program->getMode() : 0;

    if (mode == shownMode)
        return;

    shownMode = mode;

    for (int i = 0; i < numOutputs; ++i)
        outputNames[(size_t) i] = mode == 0 ? pressureMapNames[i] : numberedNames[i];

    if (slot != nullptr)
    {
        // The slot reads the names back through getOutputName and createIcon draws by shownMode,
        // so both are set before this point.
        slot->refreshOutputNames();

        if (auto* controller = slot->getController())
            controller->refreshIcon();
    }
}

//==============================================================================
void LightpadModulator::topologyChanged()
{
    // Goes first because it may reset selectedIndex to 0, which refreshBlockList then selects.
    checkConnectedBlock();
    blockBox->clear (juce::dontSendNotification);
    refreshBlockList();
}

// An entry's id is its block's place in blocks plus 1, since other kinds of block may sit between
// the Lightpads. If places 1 and 3 of four hold Lightpads, "Lightpad 1" gets id 2 and "Lightpad 2"
// id 4.
void LightpadModulator::refreshBlockList()
{
    blocks = topologySource.getCurrentTopology().blocks;
    blockBox->clear (juce::dontSendNotification);
    int lightpads = 0;

    for (int k = 0; k < blocks.size(); ++k)
        if (blocks[k]->getType() == blocks::Block::lightPadBlock)
            blockBox->addItem ("Lightpad " + juce::String (++lightpads), k + 1);

    if (lightpads > 0)
    {
        connectButton->setEnabled (true);
    }
    else
    {
        blockBox->addItem ("No Lightpads", noLightpadsId);
        connectButton->setEnabled (false);
        connectButton->setToggleState (false, juce::dontSendNotification);
        selectedIndex = 0;
    }

    // selectedIndex counts the entries of the list, not the places in blocks.
    blockBox->setSelectedItemIndex (selectedIndex, juce::dontSendNotification);
}

void LightpadModulator::checkConnectedBlock()
{
    if (connectedBlock != nullptr && ! topologySource.getCurrentTopology().blocks.contains (connectedBlock.get()))
        disconnect();

    if (connectedBlock == nullptr)
    {
        jassert (program == nullptr);
        selectedIndex = 0;
        connectButton->setToggleState (false, juce::dontSendNotification);
    }
}

void LightpadModulator::connectToBlock (int position)
{
    if (! juce::isPositiveAndBelow (position, blocks.size()))
        return;

    blocks::Block::Ptr block = blocks[position];

    if (block == nullptr || block->getType() != blocks::Block::lightPadBlock)
        return;

    // A block that still runs our program keeps it, with its mode and values.
    auto* running = dynamic_cast<CvBlocksProgram*> (block->getProgram());

    if (running == nullptr)
    {
        auto newProgram = std::make_unique<CvBlocksProgram> (*block);
        // Taken before the move, which empties newProgram and leaves the block as owner.
        running = newProgram.get();
        // A block that cannot run it still reports its touches.
        block->setProgram (std::move (newProgram));
    }

    {
        const ModulationManager::ScopedStructureChange change (*manager);
        program = running;
    }

    // Replaced after program, so a block held until now is let go once the pass reads from the new
    // one.
    connectedBlock = block;
    updateOutputNames();
}

// The program stays loaded in the block, so a later connect can take it up again. The button is
// left to the callers, the names to the next updateOutputNames.
void LightpadModulator::disconnect()
{
    {
        const ModulationManager::ScopedStructureChange change (*manager);
        program = nullptr;
    }

    // Only now may the block, and the program it owns, go.
    connectedBlock = nullptr;
}

void LightpadModulator::comboBoxChanged (juce::ComboBox* box)
{
    if (box != blockBox.get())
        return;

    const int position = blockBox->getSelectedItemIndex();

    if (position == selectedIndex)
        return;

    // Another choice ends the connection instead of moving it; the user has to press Connect
    // again.
    selectedIndex = position;
    disconnect();
    connectButton->setToggleState (false, juce::dontSendNotification);
}

void LightpadModulator::buttonClicked (juce::Button* button)
{
    if (button != connectButton.get())
        return;

    if (! connectButton->getToggleState())
    {
        disconnect();
        return;
    }

    // Turns the id back into a place in blocks: id 4 gives 3. No selection, id 0, gives -1 and is
    // skipped.
    const int position = blockBox->getSelectedId() - 1;

    if (position >= 0)
        connectToBlock (position);

    // An entry that names no Lightpad any more connects to nothing.
    if (program == nullptr)
        connectButton->setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
juce::Image LightpadModulator::createIcon (juce::Colour colour)
{
    juce::Path outline;
    outline.addRoundedRectangle (1.0f, 1.0f, 80.0f, 80.0f, 10.0f);
    auto image = ModulatorIcon::stroke (outline, colour);

    // The button is disabled while no Lightpad is attached; the icon is then the bare frame.
    if (! connectButton->isEnabled())
        return image;

    juce::Graphics g (image);
    g.setColour (colour);

    // Follows shownMode, so picture and names agree. Mode 1 draws four rising bars that all end at
    // y = 70 (50 + 20, 38 + 32 and so on), modes 2 and 3 draw squares, and mode 0 keeps the plain
    // frame.
    if (shownMode == 1)
    {
        const float bars[][4] = { { 10, 50, 7, 20 }, { 27, 38, 7, 32 }, { 44, 26, 7, 44 }, { 61, 14, 7, 56 } };

        for (const auto& bar : bars)
            g.fillRect (bar[0], bar[1], bar[2], bar[3]);
    }
    else if (shownMode == 2 || shownMode == 3)
    {
        g.fillRect (10, 10, 25, 25);
        g.fillRect (45, 45, 25, 25);

        if (shownMode == 3)
        {
            g.setColour (inactivePadColour);
            g.fillRect (45, 10, 25, 25);
            g.fillRect (10, 45, 25, 25);
        }
    }

    return image;
}

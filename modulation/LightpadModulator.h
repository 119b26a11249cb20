#pragma once

#include "modulation/Modulator.h"
#include "modulation/blocks/TopologySource.h"

#include <array>
#include <memory>

class CvBlocksProgram;

// "ROLI Lightpad": a Lightpad block as a source of four outputs. The panel
// lists the Lightpads attached; "Connect" loads the modulator's program into
// the chosen one (or takes up the one it still runs). The block's button
// cycles the program's four modes; each mode has its own four values and
// output names.
//
// The pass reads the program on the audio thread. The program belongs to the
// block, which connectedBlock keeps alive; whatever drops the program does so
// in a structure change, before it lets go of the block.
class LightpadModulator : public Modulator,
                          public juce::ComboBox::Listener,
                          public juce::Button::Listener,
                          public blocks::TopologySource::Listener
{
public:
    static constexpr int numOutputs = 4;

    LightpadModulator (ModulationManager* manager, ModulationComponent* slot);
    ~LightpadModulator() override;

    juce::Image createIcon (juce::Colour colour) override;
    float getNextValue (const ModulationContext* context) override;
    // A run while AMP holds still: the program's values are still read on every sample.
    void getNextOutputValues (const ModulationContext* contexts, int count, float* values,
                              float* const* outputRuns) override;
    void writeState (juce::XmlElement& element) override;
    void applyColourScheme() override;
    void syncControls() override;
    int getFixedOutputCount() const override { return numOutputs; }
    // Without a block every value is 0 once the values held have gone.
    bool restsAtZero() const noexcept override;

    void topologyChanged() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

    void connectToBlock (int position);
    void refreshBlockList();
    void checkConnectedBlock();
    void updateOutputNames();

    juce::ToggleButton& getConnectButton() noexcept { return *connectButton; }
    juce::ComboBox& getBlockBox() noexcept { return *blockBox; }
    blocks::Block* getConnectedBlock() const noexcept { return connectedBlock.get(); }
    CvBlocksProgram* getProgram() const noexcept { return program; }
    int getShownMode() const noexcept { return shownMode; }

private:
    void disconnect();
    void readProgramValues() noexcept;

    std::unique_ptr<juce::ToggleButton> connectButton;
    std::unique_ptr<juce::ComboBox> blockBox;
    blocks::PhysicalTopologySource topologySource;
    blocks::Block::Ptr connectedBlock;
    blocks::Block::Array blocks;
    CvBlocksProgram* program = nullptr;
    // The pass's own.
    std::array<float, numOutputs> values {};
    int shownMode = 0;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LightpadModulator)
};

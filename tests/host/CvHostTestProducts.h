#pragma once

#include "tools/hosting/CvHostedPlugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

// The two products as a VST3 host sees them: what every host test is run
// against, one table row per product.
struct CvHostTestProduct
{
    struct HostParameter
    {
        const char* name;
        float defaultValue;
        std::vector<const char*> steps = {}; // the texts of a switch's or a choice's steps; none when continuous
    };

    const char* label; // test-name suffix
    const char* displayName;
    const char* vendor;
    const char* version;
    const char* vst3Category;
    const char* pluginCodeHex; // the four-character plug-in code, as it appears in the class ID
    const char* manufacturerCodeHex;
    const char* stateTag;
    const char* bundleEnvironmentVariable;
    const char* savedStateFixture;                // a host state saved by an earlier build, under tests/host/fixtures
    std::vector<HostParameter> productParameters; // host order, before the automation slots
    int numAutomationSlots;
    bool hasSidechain;
    double tailSeconds;

    // The built bundle, or the one named by the environment variable.
    juce::File getBundle() const;
    juce::File getSavedStateFixture() const;

    // Host index of the wrapper's bypass parameter: after the automation slots.
    int getNumHostParameters() const { return (int) productParameters.size() + numAutomationSlots + 1; }
};

const std::vector<CvHostTestProduct>& getHostTestProducts();

std::ostream& operator<< (std::ostream&, const CvHostTestProduct&);

// For INSTANTIATE_TEST_SUITE_P: names the instantiation after the product.
std::string getHostTestProductName (const testing::TestParamInfo<CvHostTestProduct>& info);

// Loads a fresh instance through JUCE's VST3 hosting; a failure is reported to
// the running test and null is returned.
std::unique_ptr<CvHostedPlugin> loadHostTestProduct (const CvHostTestProduct& product, double sampleRate = 48000.0,
                                                     int blockSize = 512);

// Loads and prepares with the plug-in's own layout; null (with a reported
// failure) when either step fails.
std::unique_ptr<CvHostedPlugin> loadPreparedHostTestProduct (const CvHostTestProduct& product,
                                                             double sampleRate = 48000.0, int blockSize = 512);

// A process buffer for the plug-in with every bus channel filled from the
// signal starting at sourceStart (main input and sidechain alike).
void fillFromSignal (CvHostedPlugin& plugin, juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& signal,
                     int sourceStart);

// One sine LFO slot, tempo-synced to FREQ's division at freqNormalised, its
// output cabled to "Out Gain" (both products have it), written the way the
// products write their racks.
std::unique_ptr<juce::XmlElement> makeTempoSyncedSineRack (double freqNormalised, double ampNormalised);

// A rack written the way the products write theirs, slot by slot.
struct CvHostTestRackWriter
{
    CvHostTestRackWriter();

    juce::XmlElement& addSlot (const char* type);

    static void setKnob (juce::XmlElement& slot, const char* name, double value);
    static void setButton (juce::XmlElement& slot, const char* name, bool on);
    static void setSteps (juce::XmlElement& slot, const juce::String& values, int movement);

    // A cable from output 0 of a slot to a product parameter, or (with
    // targetSlot 0 or more) to a knob or trigger of that slot.
    void connect (int fromSlot, const char* target, int targetSlot = -1);

    std::unique_ptr<juce::XmlElement> rack = std::make_unique<juce::XmlElement> ("modulation");
    juce::XmlElement* mods = nullptr;
    juce::XmlElement* connections = nullptr;
};

// Puts the rack into the product's state and waits until the plug-in has
// rebuilt it; a rack not taken within a few seconds is a reported failure.
bool applyHostTestRack (CvHostedPlugin& plugin, const juce::XmlElement& rack);

// Shows or hides the modulation panel through the rack in the state, as a
// project reopened in a host would, with whatever else alsoChange does to the
// rack, and waits until the plug-in has rebuilt it.
void showHostTestPanel (CvHostedPlugin& plugin, bool shown,
                        const std::function<void (juce::XmlElement& rack)>& alsoChange = {});

// Gives a rack one instance saved to a fresh instance of the product and
// reports a failure unless that instance saves it back unchanged.
void expectRackRestoresUnchanged (const CvHostTestProduct& product, const juce::XmlElement& saved);

#define CV_INSTANTIATE_FOR_PRODUCTS(suite) \
 INSTANTIATE_TEST_SUITE_P (Products, suite, testing::ValuesIn (getHostTestProducts()), getHostTestProductName)

/*
 * Turns a product row into a running plug-in and a modulation rack into something that plug-in has
 * loaded, reporting each failure to the current test. A row picks its bundle, loading opens it,
 * and preparing sets the sample rate and block size before a test renders or reads state. Racks
 * are XML trees, either built in one go for a single sine slot or put together slot by slot with
 * the writer. They reach a plug-in through applyHostTestRack and are read back with
 * getProductRack, so the rack helpers need a loaded instance. Loaders hand back null on failure,
 * which callers must check before going on.
 */
#include "tests/host/CvHostTestProducts.h"

namespace
{
    // Climbs by depth alone and checks no folder name: the first parent is the architecture
    // folder, the second Contents, the third the bundle. A binary placed at another depth would
    // give the wrong folder.
    juce::File bundleOfBinary (const char* binaryPath)
    {
        // <name>.vst3/Contents/<arch>-linux/<name>.so
        return juce::File (binaryPath).getParentDirectory().getParentDirectory().getParentDirectory();
    }
}

juce::File CvHostTestProduct::getBundle() const
{
    // The override wins over the built bundle and is taken as it stands, without checking that it
    // exists, so a wrong path only shows up when loading fails. An unset or empty variable falls
    // through to the build's own binary.
    const auto overridePath = juce::SystemStats::getEnvironmentVariable (bundleEnvironmentVariable, {});

    if (overridePath.isNotEmpty())
        return juce::File (overridePath);

    // The label is a plain char pointer; wrapping it compares the text instead of the addresses.
    // Any other label gets the Pendrel bundle, so a further product needs its own branch here.
    if (juce::String (label) == "Kestrum")
        return bundleOfBinary (CORVANE_KESTRUM_VST3_BINARY);

    return bundleOfBinary (CORVANE_PENDREL_VST3_BINARY);
}

juce::File CvHostTestProduct::getSavedStateFixture() const
{
    return juce::File (CORVANE_HOST_TEST_FIXTURES).getChildFile (savedStateFixture);
}

// Built once, on the first call, and kept until the program ends, so references to rows stay
// valid. Row order matters: tests pick products by index, 0 for Kestrum and 1 for Pendrel. With
// its automation slots and the bypass, the first row comes to 17 + 16 + 1 = 34 host parameters,
// the second to 12 + 16 + 1 = 29.
const std::vector<CvHostTestProduct>& getHostTestProducts()
{
    const std::vector<const char*> switchSteps { "Disabled", "Enabled" };

    // clang-format off
    static const std::vector<CvHostTestProduct> products {
        { "Kestrum", "Corvane Kestrum", "Halvoran", "1.0.0", "Fx|Dynamics", "7A654B4D", "43767278",
          "VANTORSETTINGS", "CORVANE_KESTRUM_VST3", "KestrumHostState.xml",
          { { "Dry/Wet", 1.0f },
            { "Out Gain", 0.5f },
            { "AGC", 0.0f, switchSteps },
            { "Analysis Mode", 0.0f, { "Amplitude", "Quietness", "Brightness", "Darkness", "Noisiness", "Tonalness" } },
            { "Peak", 0.0f, switchSteps },
            { "Threshold", 1.0f },
            { "Auto Threshold", 0.0f, switchSteps },
            { "Ratio", 0.0f },
            { "Expand", 0.0f, switchSteps },
            { "Knee", 0.0f },
            { "Attack", 0.10010015f },
            { "Release", 0.29924032f },
            { "Env. Style", 0.0f, { "Classic", "Goopy", "Quick", "Extreme" } },
            { "Color", 0.0f },
            { "Color Mode", 0.0f, { "Contrast", "Saturation", "Low-Pass", "High-Pass", "Auto LP", "Auto HP", "Bitcrush" } },
            { "Filter", 0.5f },
            { "Bypass", 0.0f, switchSteps } },
          16, true, 0.0 },
        { "Pendrel", "Corvane Pendrel", "Halvoran", "1.0.0", "Fx|Delay", "7A655154", "43767278",
          "PENDRELSETTINGS", "CORVANE_PENDREL_VST3", "PendrelHostState.xml",
          { { "Dry/Wet", 0.5f },
            { "Drive", 0.5f },
            { "Out Gain", 0.5f },
            { "Delay Time", 0.5f },
            { "Spread Mode", 0.0f, { "Linked", "Offset", "Independent" } },
            { "Delay R Time", 0.5f },
            { "Tempo Sync", 1.0f, { "Inactive", "Active" } },
            { "Feedback", 0.0f },
            { "Jitter", 0.0f },
            { "Filter", 1.0f },
            { "Resonance", 0.0f },
            { "Filter Mode", 0.0f, { "Low-Pass", "High-Pass", "Band-Pass" } } },
          16, false, 100.0 },
    };
    // clang-format on

    return products;
}

std::ostream& operator<< (std::ostream& stream, const CvHostTestProduct& product)
{
    return stream << product.label;
}

// GoogleTest accepts only letters, digits and underscores here and needs each name to be unique,
// which limits what a row's label may be.
std::string getHostTestProductName (const testing::TestParamInfo<CvHostTestProduct>& info)
{
    return info.param.label;
}

std::unique_ptr<CvHostedPlugin> loadHostTestProduct (const CvHostTestProduct& product, double sampleRate, int blockSize)
{
    juce::String error;
    auto plugin = CvHostedPlugin::load (product.getBundle().getFullPathName(), error, sampleRate, blockSize);

    // ADD_FAILURE records the failure without leaving the function, so the null still reaches the
    // caller.
    if (plugin == nullptr)
        ADD_FAILURE() << product.label << ": " << error;

    return plugin;
}

std::unique_ptr<CvHostedPlugin> loadPreparedHostTestProduct (const CvHostTestProduct& product, double sampleRate,
                                                             int blockSize)
{
    auto plugin = loadHostTestProduct (product, sampleRate, blockSize);

    if (plugin == nullptr)
        return {};

    // Only the rate and block size are set, matching those given at load; the rest of the setup
    // keeps its defaults.
    CvHostedPlugin::ProcessSetup setup;
    setup.sampleRate = sampleRate;
    setup.blockSize = blockSize;

    if (! plugin->prepare (setup))
    {
        ADD_FAILURE() << product.label << ": the plug-in refused its own default layout";
        return {};
    }

    return plugin;
}

void fillFromSignal (CvHostedPlugin& plugin, juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& signal,
                     int sourceStart)
{
    plugin.fillBlock (block, signal, &signal, sourceStart);
}

std::unique_ptr<juce::XmlElement> makeTempoSyncedSineRack (double freqNormalised, double ampNormalised)
{
    // The returned root owns the whole tree; the raw pointers below only point into it.
    auto rack = std::make_unique<juce::XmlElement> ("modulation");
    rack->setAttribute ("isModulationVisible", 0);
    rack->setAttribute ("mute", 0);

    auto* slot = rack->createNewChildElement ("mods")->createNewChildElement ("mod_0");
    slot->setAttribute ("index", 0);
    slot->setAttribute ("bipolar", 1);
    slot->setAttribute ("tempoSync", 1);
    slot->setAttribute ("minimized", 0);
    slot->setAttribute ("type", "sine");
    slot->createNewChildElement ("outputs")->createNewChildElement ("out_0")->setAttribute ("scale", 1);

    auto* sliders = slot->createNewChildElement ("sliders");

    auto addSlider = [sliders] (const char* name, double value, double scaled)
    {
        auto* slider = sliders->createNewChildElement ("slider");
        slider->setAttribute ("name", name);
        slider->setAttribute ("value", value);
        slider->setAttribute ("scaledValue", scaled);
    };

    // AMP's knob position 0 to 1 is scaled to -1 to 1, so 0.5 gives 0 and 0.625 gives 0.25. FREQ's
    // scaled value equals its position.
    addSlider ("AMP", ampNormalised, 2.0 * ampNormalised - 1.0);
    addSlider ("FREQ", freqNormalised, freqNormalised);
    addSlider ("PHASE", 0.0, 0.0);

    auto* buttons = slot->createNewChildElement ("buttons");

    // These two buttons repeat the slot's tempoSync and bipolar attributes, so both places agree.
    for (const auto* name : { "TempoSync", "UniBi" })
    {
        auto* button = buttons->createNewChildElement ("button");
        button->setAttribute ("name", name);
        button->setAttribute ("value", 1);
        button->setAttribute ("scaledValue", 1);
    }

    auto* cable = rack->createNewChildElement ("connections")->createNewChildElement ("connection_0");
    cable->setAttribute ("parameterXMLName", "OutGain");
    cable->setAttribute ("modIndex", 0);
    cable->setAttribute ("outIndex", 0);
    return rack;
}

// The rack member is already created by its initialiser when this body runs. mods and connections
// are not owners and stay valid only while that tree lives.
CvHostTestRackWriter::CvHostTestRackWriter()
{
    rack->setAttribute ("isModulationVisible", 1);
    rack->setAttribute ("mute", 0);
    mods = rack->createNewChildElement ("mods");
    connections = rack->createNewChildElement ("connections");
}

juce::XmlElement& CvHostTestRackWriter::addSlot (const char* type)
{
    // Counted before the new child is added, so slots number from 0 in the order of the calls;
    // this is the number connect expects.
    const auto index = mods->getNumChildElements();
    auto* slot = mods->createNewChildElement ("mod_" + juce::String (index));
    slot->setAttribute ("index", index);
    slot->setAttribute ("bipolar", 1);
    slot->setAttribute ("tempoSync", 0);
    slot->setAttribute ("minimized", 0);
    slot->setAttribute ("type", type);
    slot->createNewChildElement ("outputs")->createNewChildElement ("out_0")->setAttribute ("scale", 1);
    // setKnob and setButton look these containers up without a null check, so they must exist even
    // when empty.
    slot->createNewChildElement ("sliders");
    slot->createNewChildElement ("buttons");
    return *slot;
}

// Each call appends, so setting the same name twice leaves two sliders in the slot.
void CvHostTestRackWriter::setKnob (juce::XmlElement& slot, const char* name, double value)
{
    auto* slider = slot.getChildByName ("sliders")->createNewChildElement ("slider");
    slider->setAttribute ("name", name);
    slider->setAttribute ("value", value);
}

void CvHostTestRackWriter::setButton (juce::XmlElement& slot, const char* name, bool on)
{
    auto* button = slot.getChildByName ("buttons")->createNewChildElement ("button");
    button->setAttribute ("name", name);
    button->setAttribute ("value", on ? 1 : 0);
}

void CvHostTestRackWriter::setSteps (juce::XmlElement& slot, const juce::String& values, int movement)
{
    auto* settings = slot.createNewChildElement ("sequencerSettings");
    settings->setAttribute ("values", values);
    settings->setAttribute ("movementType", movement);
}

void CvHostTestRackWriter::connect (int fromSlot, const char* target, int targetSlot)
{
    auto* cable =
        connections->createNewChildElement ("connection_" + juce::String (connections->getNumChildElements()));
    cable->setAttribute ("parameterXMLName", target);

    // Slot 0 is a valid target, hence the test against zero and the default of -1 for a product
    // parameter. connect (1, "SMOOTH", 0) writes modIndex 1 and inputModIndex 0.
    if (targetSlot >= 0)
    {
        cable->setAttribute ("modulationParameterInput", 1);
        cable->setAttribute ("inputModIndex", targetSlot);
    }

    cable->setAttribute ("modIndex", fromSlot);
    cable->setAttribute ("outIndex", 0);
}

bool applyHostTestRack (CvHostedPlugin& plugin, const juce::XmlElement& rack)
{
    if (plugin.setProductRack (rack))
        return true;

    ADD_FAILURE() << "the plug-in did not take the rack within 5 s";
    return false;
}

void showHostTestPanel (CvHostedPlugin& plugin, bool shown,
                        const std::function<void (juce::XmlElement& rack)>& alsoChange)
{
    auto rack = plugin.getProductRack();
    // A fatal assertion leaves only this function; the calling test carries on unless it checks
    // for the failure itself.
    ASSERT_NE (rack, nullptr);
    rack->setAttribute ("isModulationVisible", shown ? 1 : 0);

    // Runs after the visibility is set, so it sees the new value and could replace it. The check
    // matters because calling an empty std::function throws.
    if (alsoChange)
        alsoChange (*rack);

    ASSERT_TRUE (applyHostTestRack (plugin, *rack));
}

void expectRackRestoresUnchanged (const CvHostTestProduct& product, const juce::XmlElement& saved)
{
    // A new instance holds nothing from the one that saved the rack, so a match can only come from
    // the rack itself.
    auto second = loadPreparedHostTestProduct (product);
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (applyHostTestRack (*second, saved));

    const auto restored = second->getProductRack();
    ASSERT_NE (restored, nullptr);
    // Passing false makes attribute order count too, so the comparison is strict.
    EXPECT_TRUE (restored->isEquivalentTo (&saved, false)) << "saved:\n"
                                                           << saved.toString() << "\nrestored:\n"
                                                           << restored->toString();
}

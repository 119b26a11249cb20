#pragma once

#include "framework/editor/CvCredits.h"
#include "framework/editor/CvLockSelector.h"
#include "framework/lookandfeel/CvSkin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <type_traits>
#include <vector>

// What a product's editor shows, written once by the product: its controls
// in the order they are made (and deleted), each with the parameter it is
// bound to, where it sits, what it says, what its tooltip explains and the
// lock groups its parameter belongs to; the lock groups' names; its size,
// header line and skin. CvPluginEditor builds, places, binds, letters, skins
// and ticks the face from it.
struct CvFace
{
    enum class Kind
    {
        knob,          // a rotary CvLabeledSlider (or the product's CvSlider)
        bar,           // a horizontal bar CvSlider
        caption,       // a centred juce::Label, 15 points
        title,         // a centred juce::Label, 18 points
        parameterText, // a CvParameterLabel, editable on double-click
        toggle,        // a CvButton showing its caption
        choice,        // a CvComboBoxLR (or the product's CvComboBox)
        presetBar,     // the CvPresetMenu
        logo,          // the CvLogo, its caption the about box's product name
        display        // a component of the product's own
    };

    static constexpr int noParameter = -1;

    // Bit i: lock group i of lockGroups.
    using LockGroups = juce::uint32;
    static constexpr LockGroups inLockGroup (int group) noexcept { return LockGroups (1) << group; }

    struct Control
    {
        Kind kind;
        const char* name;
        int parameterIndex;
        juce::Rectangle<int> bounds;
        const char* caption;
        // UTF-8; null or empty for none.
        const char* tooltip;
        LockGroups lockGroups;
    };

    std::vector<Control> controls;
    // The lock selector's groups in the order it shows them; each holds the
    // parameters of the controls that name it, in the order of the controls.
    std::vector<const char*> lockGroups;
    CvLockSelector::Layout lockSelectorLayout;
    CvCredits::Layout creditsLayout;
    int width;
    int height;
    // Drawn over the background; empty for none.
    juce::Rectangle<int> headerLine;
    juce::uint32 headerLineColour;
    CvSkin skin;
};

// Keeps the component of a face row in a product's std::unique_ptr member,
// for a product that names its parts: CvFaceMember<&Editor::gainKnob>::keep
// stores the component it is given (or, given none, deletes the member's)
// and returns where it is.
template <auto member>
struct CvFaceMember;

template <typename Editor, typename Part, std::unique_ptr<Part> Editor::*member>
struct CvFaceMember<member>
{
    static juce::Component* keep (Editor& editor, std::unique_ptr<juce::Component> component)
    {
        auto* part = dynamic_cast<Part*> (component.get());
        jassert (part != nullptr || component == nullptr);

        if (part != nullptr)
            component.release();

        (editor.*member).reset (part);
        return (editor.*member).get();
    }
};

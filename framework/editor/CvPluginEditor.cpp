/*
 * Builds a plug-in editor from the rows of a CvFace, ties its controls to the processor's
 * parameters and keeps both in step. buildFace has to run before openFace, which binds the
 * controls, applies skin and size, and then starts to follow whether the editor can be seen.
 * Parameter values reach the controls by polling: timerCallback refreshes them while the editor is
 * shown. Slider and button changes go the other way through the listener callbacks. Skin, tooltips
 * and interface scale are options polled on the same tick, and the modulation panel is borrowed
 * from the processor.
 */
#include "framework/editor/CvPluginEditor.h"

#include "framework/controls/CvButton.h"
#include "framework/controls/CvComboBox.h"
#include "framework/controls/CvComboBoxLR.h"
#include "framework/controls/CvLabeledSlider.h"
#include "framework/controls/CvModulationPanel.h"
#include "framework/controls/CvParameterLabel.h"
#include "framework/controls/CvSlider.h"
#include "framework/editor/CvEditorVisibility.h"
#include "framework/editor/CvHvToolbar.h"
#include "framework/editor/CvLockSelector.h"
#include "framework/editor/CvLogo.h"
#include "framework/editor/CvOptionsMenu.h"
#include "framework/editor/CvPresetMenu.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvModulationManager.h"
#include "framework/processor/CvModulationSocket.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvParameterComboBox.h"
#include "framework/processor/CvPluginProcessor.h"

#include <algorithm>

namespace
{
    // The processor's modulation panel; none without a modulation manager.
    CvModulationPanel* modulationPanelOf (const CvPluginProcessor& processor)
    {
        auto* manager = processor.getModulationManager();
        return manager != nullptr ? &manager->getPanel() : nullptr;
    }

    constexpr int parameterLabelTextLength = 3;
    constexpr float captionFontHeight = 15.0f;
    constexpr float titleFontHeight = 18.0f;
    // Each step of the "InterfaceSize" option adds a quarter to the scale.
    constexpr float scalePerOptionStep = 0.25f;

    std::function<juce::Rectangle<int>()>& displayAreaSource()
    {
        // One source is shared by all editors in the process. While it is empty,
        // getMainDisplayUserArea asks the desktop instead.
        static std::function<juce::Rectangle<int>()> source;
        return source;
    }

    juce::Rectangle<int> desktopMainUserArea()
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();

        if (auto* primary = displays.getPrimaryDisplay())
            return primary->userArea;

        // Without a primary display the first one counts. An empty rectangle means there is no
        // display at all, which checkInterfaceScaleFitsScreen takes as nothing to measure.
        return displays.displays.isEmpty() ? juce::Rectangle<int>() : displays.displays.getReference (0).userArea;
    }

    // The six colours a parameter label takes from the text colour.
    void colourParameterLabel (juce::Label& label, const CvColourScheme& scheme)
    {
        const auto text = scheme.getTextColour();
        label.setColour (juce::Label::textColourId, text);
        label.setColour (juce::Label::textWhenEditingColourId, text);
        label.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x00000000));
        label.setColour (juce::TextEditor::highlightedTextColourId, text);
        label.setColour (juce::Label::backgroundWhenEditingColourId, scheme.getEditingBackgroundColour());
        label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00000000));
    }
}

CvPluginEditor::CvPluginEditor (CvPluginProcessor& processorToEdit, const CvFace& faceToShow)
    : juce::AudioProcessorEditor (processorToEdit),
      face (faceToShow),
      lockSelector (std::make_unique<CvLockSelector> (&processorToEdit)),
      cvProcessor (processorToEdit),
      colourScheme (processorToEdit.getColourScheme()),
      fonts (processorToEdit.getFonts())
{
    interfaceScale = 1.0f;
    lookAndFeel.setColourScheme (colourScheme);
    // One empty slot per parameter, so that storeHighlightControl can put a control at its
    // parameter's index. A parameter without a control keeps a null slot.
    highlightTable.insertMultiple (0, nullptr, processorToEdit.getParameters().size());
}

CvPluginEditor::~CvPluginEditor()
{
    releaseFace();
    // The visibility callback can start the timer through applyShownState, so it goes before the
    // timer is stopped.
    visibility.reset();
    stopTimer();

    // A box left open would outlive the plug-in's GUI when the host unloads
    // it, and JUCE's shutdown then tears down a window whose timers are gone.
    delete interfaceScaleWarning.getComponent();

    // The modulation panel and its sockets belong to the processor and
    // outlive this editor: they are taken out, never deleted.
    if (auto* panel = modulationPanelOf (cvProcessor))
    {
        // A component has one parent at a time. If another editor of the same processor has taken
        // the panel over since, it must stay there.
        if (panel->getComponent().getParentComponent() == this)
            removeChildComponent (&panel->getComponent());

        panel->setShownOnScreen (true);
    }

    openTooltipWindow (false);

    // The product's controls are gone by now: the lists are only forgotten.
    lockSelector.reset();
    toolbar.reset();
    sliders.clear();
    parameterLabels.clear();
    comboBoxes.clear();
    buttons.clear();
    plainLabels.clear();
    highlightTable.clear();
    // The editor must not keep pointing at lookAndFeel while its base classes are destroyed, as
    // the member is gone by then.
    setLookAndFeel (nullptr);
}

//==============================================================================
void CvPluginEditor::initialiseControls()
{
    wrapperTypeName = cvProcessor.getWrapperTypeName();
    // While this is set, sliderValueChanged writes nothing, so values that sliders take on during
    // the set-up do not go back into the parameters.
    initialising = true;

    if (auto* panel = modulationPanelOf (cvProcessor))
        lastModulationVisible = panel->isModulationVisible();

    if (colourScheme != nullptr)
        colourScheme->resetToDefaults();

    if (toolbar != nullptr)
        removeChildComponent (toolbar.get());

    toolbar = std::make_unique<CvHvToolbar> (&cvProcessor);
    addAndMakeVisible (*toolbar);

    // These calls fill the lists that refreshControls, updateControlColours and
    // clearPendingComboChanges walk through, so they come before all of those.
    attachSliders();
    attachParameterLabels();
    registerPlainLabels();
    attachComboBoxes();
    attachButtons();

    setLookAndFeel (&lookAndFeel);
    setupFonts();

    // Filling the boxes may have selected items; none of that is the user's.
    clearPendingComboChanges();
    refreshControls();
    clearPendingComboChanges();

    // Another instance may have changed an option since this one was made.
    cvProcessor.reloadOptionsFile();

    initialising = false;

    // The tick runs while the editor is on screen.
    if (shownOnScreen)
        startTimer (pollMilliseconds);
}

void CvPluginEditor::finishConstruction()
{
    if (auto* panel = modulationPanelOf (cvProcessor))
        addAndMakeVisible (panel->getComponent());

    // The size set by openFace is the unscaled one and must be read before the scale is applied.
    // Read afterwards, a width of 800 at scale 1.25 would be taken as 1000 and scaled again to
    // 1250.
    baseWidth = getWidth();
    baseHeight = getHeight();
    applyInterfaceScaleOption();

    if (auto* openGL = cvProcessor.getOpenGLOption())
        useOpenGL = openGL->value.load() != 0.0f;

    // From here on the editor follows whether it can be seen; made before it
    // is in any window, it cannot yet.
    visibility = std::make_unique<CvEditorVisibility> (*this, [this] { applyShownState (false); });
    // Forced, so that the timer, tooltip window and panel are brought in line even when
    // shownOnScreen already has the right value.
    applyShownState (true);
    repaint();
}

//==============================================================================
void CvPluginEditor::buildFace (juce::ComboBox::Listener* listener)
{
    // Kept so that releaseFace can take the same listener off the boxes again. Null is allowed and
    // means that no listener is added.
    choiceListener = listener;

    // The preset bar puts the lock panel into its pop-up as it is made.
    initLockSelectorGroups();

    // Slot, control row and entry in faceComponents share one index. placeFace, attachFaceControls
    // and releaseFace rely on this, so a row must not be skipped or reordered.
    ownedFaceComponents.resize (face.controls.size());

    for (size_t row = 0; row < face.controls.size(); ++row)
    {
        const auto& control = face.controls[row];
        auto* component = keepFaceComponent (row, createFaceComponent (row));
        jassert (component != nullptr);

        setUpFaceComponent (control, *component);
        addAndMakeVisible (*component);
        faceComponents.push_back (component);

        if (control.kind == CvFace::Kind::presetBar)
            facePresetBar = dynamic_cast<CvPresetMenu*> (component);
        else if (control.kind == CvFace::Kind::logo)
            faceLogo = dynamic_cast<CvLogo*> (component);
    }
}

std::unique_ptr<juce::Component> CvPluginEditor::createFaceComponent (size_t row)
{
    // Each row has to yield a component, because buildFace dereferences the result straight away.
    const auto& control = face.controls[row];

    switch (control.kind)
    {
        case CvFace::Kind::knob:
            return std::make_unique<CvLabeledSlider> (control.name);
        case CvFace::Kind::bar:
            return std::make_unique<CvSlider> (control.name);
        case CvFace::Kind::caption:
        case CvFace::Kind::title:
            return std::make_unique<juce::Label> (control.name, control.caption);
        case CvFace::Kind::parameterText:
            return std::make_unique<CvParameterLabel> (control.name, control.caption);
        case CvFace::Kind::toggle:
            return std::make_unique<CvButton> (control.name);
        case CvFace::Kind::choice:
            return std::make_unique<CvComboBoxLR> (control.name);
        case CvFace::Kind::presetBar:
        {
            // The editor's tick steps the bar's lock light.
            return std::make_unique<CvPresetMenu> (&cvProcessor, this);
        }
        case CvFace::Kind::logo:
            // For a logo row the caption carries the product name that the credits show.
            return std::make_unique<CvLogo> (face.creditsLayout, control.caption);
        case CvFace::Kind::display:
            break;
    }

    jassertfalse; // a display is the product's to make
    return nullptr;
}

juce::Component* CvPluginEditor::keepFaceComponent (size_t row, std::unique_ptr<juce::Component> component)
{
    auto& kept = ownedFaceComponents[row];
    // Assigning to the slot destroys what it held before, so passing null for a row is how
    // releaseFace deletes its component.
    kept = std::move (component);
    return kept.get();
}

void CvPluginEditor::setUpFaceComponent (const CvFace::Control& control, juce::Component& component)
{
    using Kind = CvFace::Kind;

    // The order of these tests matters. A CvParameterLabel is also a juce::Label, so it has to be
    // tested first; as a plain label it would lose its editing on double-click and get a caption's
    // font.
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
    {
        slider->setSliderStyle (control.kind == Kind::bar ? juce::Slider::LinearBar : juce::Slider::RotaryVerticalDrag);
        // The range is that of a normalised parameter value, which attachSlider sets without
        // conversion. An interval of 0 leaves the slider without steps.
        slider->setRange (0.0, 1.0, 0.0);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }
    else if (auto* text = dynamic_cast<CvParameterLabel*> (&component))
    {
        // A double-click opens the text for editing, a single click does not, and losing the focus
        // keeps what was typed.
        text->setEditable (false, true, false);
    }
    else if (auto* label = dynamic_cast<juce::Label*> (&component))
    {
        label->setFont (juce::Font (control.kind == Kind::title ? titleFontHeight : captionFontHeight));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
    }
    else if (auto* toggle = dynamic_cast<CvButton*> (&component))
    {
        toggle->setButtonText (control.caption);
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
    {
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centredLeft);
        box->setTextWhenNothingSelected ({});
        box->setTextWhenNoChoicesAvailable ("(no choices)");

        if (choiceListener != nullptr)
            box->addListener (choiceListener);
    }

    if (control.tooltip != nullptr && *control.tooltip != 0)
        if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (&component))
            tooltipClient->setTooltip (juce::String::fromUTF8 (control.tooltip));
}

void CvPluginEditor::openFace()
{
    // The order is fixed. initialiseControls resets the colour scheme and fills the control lists,
    // so the skin can only be applied after it. The skin is forced because darkSkin may already
    // equal the option. The size has to be set before finishConstruction, which takes it as the
    // unscaled base size.
    initialiseControls();
    applyColourScheme (true);
    setSize (face.width, face.height);
    finishConstruction();
}

void CvPluginEditor::releaseFace()
{
    // The listener comes off while the boxes still exist. Without a listener, or before buildFace
    // has run, there is nothing to remove.
    if (choiceListener != nullptr)
        for (size_t row = 0; row < faceComponents.size(); ++row)
            if (auto* box = dynamic_cast<juce::ComboBox*> (faceComponents[row]))
                box->removeListener (choiceListener);

    choiceListener = nullptr;
    facePresetBar = nullptr;
    faceLogo = nullptr;

    // The plain pointers are dropped before their components are deleted, so a resize during the
    // deletion finds no rows in placeFace. The count is saved first, since the loop below still
    // needs it.
    const auto numBuilt = faceComponents.size();
    faceComponents.clear();

    // In the order they were made.
    for (size_t row = 0; row < numBuilt; ++row)
        keepFaceComponent (row, nullptr);
}

void CvPluginEditor::placeFace()
{
    // Goes over the components built so far, not over the face's rows, so a resize before
    // buildFace places nothing.
    for (size_t row = 0; row < faceComponents.size(); ++row)
        faceComponents[row]->setBounds (face.controls[row].bounds);
}

void CvPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (colourScheme->getBackgroundColour());

    if (! face.headerLine.isEmpty())
    {
        g.setColour (juce::Colour (face.headerLineColour));
        g.fillRect (face.headerLine);
    }
}

void CvPluginEditor::resized()
{
    placeFace();
    layoutModulationPanel();
}

//==============================================================================
void CvPluginEditor::initLockSelectorGroups()
{
    lockSelector->setLayout (face.lockSelectorLayout);

    for (size_t group = 0; group < face.lockGroups.size(); ++group)
    {
        juce::Array<int> indices;

        // lockGroups is a bit mask, so a control can belong to several groups: with the bits of
        // groups 0 and 2 set, its index goes into both lists. A group that no control names is
        // still added, with an empty list.
        for (const auto& control : face.controls)
            if ((control.lockGroups & CvFace::inLockGroup ((int) group)) != 0)
                indices.add (control.parameterIndex);

        lockSelector->addGroup (face.lockGroups[group], indices);
    }
}

template <typename Control, typename Attach>
void CvPluginEditor::attachFaceControls (std::initializer_list<CvFace::Kind> kinds, Attach attach)
{
    for (size_t row = 0; row < faceComponents.size(); ++row)
    {
        const auto& control = face.controls[row];
        const auto ofKind = std::find (kinds.begin(), kinds.end(), control.kind) != kinds.end();

        // A row is passed on only if its kind is listed, it has a parameter and its component is a
        // Control. Rows of other kinds, or without a parameter, are left out silently.
        if (ofKind && control.parameterIndex != CvFace::noParameter)
            if (auto* component = dynamic_cast<Control*> (faceComponents[row]))
                attach (*component, control.parameterIndex);
    }
}

void CvPluginEditor::attachSliders()
{
    // Knobs are CvLabeledSlider objects and bars are CvSlider objects. Both can be reached as
    // CvSlider, so one call attaches them; attachSlider then looks after the knob's own label.
    attachFaceControls<CvSlider> ({ CvFace::Kind::knob, CvFace::Kind::bar },
                                  [this] (CvSlider& slider, int index) { attachSlider (&slider, index); });
}

void CvPluginEditor::attachParameterLabels()
{
    attachFaceControls<CvParameterLabel> ({ CvFace::Kind::parameterText },
                                          [this] (CvParameterLabel& label, int index)
                                          {
                                              label.bindToParameter (cvProcessor, index);
                                              addParameterLabel (&label);
                                          });
}

void CvPluginEditor::attachComboBoxes()
{
    attachFaceControls<CvComboBox> ({ CvFace::Kind::choice },
                                    [this] (CvComboBox& box, int index) { attachComboBox (&box, index); });
}

void CvPluginEditor::attachButtons()
{
    attachFaceControls<CvButton> ({ CvFace::Kind::toggle },
                                  [this] (CvButton& button, int index) { attachButton (&button, index); });
}

void CvPluginEditor::setupFonts()
{
    const auto typeface = face.skin.typeface();
    lookAndFeel.setTypography (typeface, face.skin);
    setModulationPanelTypeface (typeface, face.skin.modulationPanelMultiplier);
}

//==============================================================================
void CvPluginEditor::applyColourScheme (bool force)
{
    auto* option = cvProcessor.getDarkModeOption();
    // A processor without the dark mode option gets the light skin.
    const auto dark = option != nullptr && option->value.load() != 0.0f;

    // The tick calls this without force, so a change of the option shows at the next tick, and
    // ticks without a change repaint nothing.
    if (dark == darkSkin && ! force)
        return;

    darkSkin = dark;
    // The scheme has to hold the new palette first, since the text colour below, the control
    // colours and the modulation panel are all taken from it.
    setSkinColours (dark ? face.skin.dark : face.skin.light);

    const auto text = colourScheme->getTextColour();
    updateControlColours();

    if (facePresetBar != nullptr)
    {
        facePresetBar->setTextColour (text);
        facePresetBar->updateColours();
    }

    if (faceLogo != nullptr)
        faceLogo->setLogoColour (text);

    applyColourSchemeToModulationPanel();
    // Called after the shared controls have their colours, so code that runs here sees the
    // finished skin.
    skinApplied (dark);
    repaint();
}

//==============================================================================
void CvPluginEditor::openTooltipWindow (bool open)
{
    // Both branches act only on a change, so repeated calls with the same value do nothing. The
    // destructor and applyShownState can therefore each close the window without asking whether it
    // is open.
    if (open && tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow>();
        tooltipWindow->setLookAndFeel (&lookAndFeel);
    }
    else if (! open && tooltipWindow != nullptr)
    {
        tooltipWindow->hideTip();
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
    }
}

void CvPluginEditor::applyShownState (bool force)
{
    // Until finishConstruction has made the visibility object, the editor counts as hidden.
    const auto shown = visibility != nullptr && visibility->isShown();

    if (shown == shownOnScreen && ! force)
        return;

    shownOnScreen = shown;

    if (auto* panel = modulationPanelOf (cvProcessor))
        if (panel->getComponent().getParentComponent() == this)
            panel->setShownOnScreen (shown);

    if (! shown)
    {
        // A hidden editor does not poll. What changes meanwhile is caught up by the direct
        // timerCallback call when it is shown again.
        stopTimer();

        openTooltipWindow (false);
        shownOnScreenChanged (false);
        return;
    }

    openTooltipWindow (true);
    shownOnScreenChanged (true);

    // Whatever changed while nobody looked is shown at once, not a tick later.
    timerCallback();
    startTimer (pollMilliseconds);
    repaint();
}

//==============================================================================
void CvPluginEditor::attachSlider (CvSlider* slider, int index)
{
    // Binding comes first because slider->parameter is read right after it and used unchecked, so
    // the index must belong to an existing parameter.
    slider->bindToParameter (cvProcessor, index);
    auto* parameter = slider->parameter;

    if (auto* labeled = dynamic_cast<CvLabeledSlider*> (slider))
        labeled->getParameterLabel()->bindToParameter (cvProcessor, index);

    slider->setDoubleClickReturnValue (true, parameter->getDefaultValue());
    // The value goes in silently and before the editor listens, so attaching a slider does not
    // write to its parameter.
    slider->setValue (parameter->getValue(), juce::dontSendNotification);
    slider->setMouseClickGrabsKeyboardFocus (false);
    slider->addListener (this);
    sliders.add (slider);

    // Only a parameter with an input pin can be a modulation target; other sliders are left
    // without a pin.
    if (auto* pin = parameter->getInputPin())
        slider->attachModulationPin (pin);

    storeHighlightControl (slider, index);
}

void CvPluginEditor::attachComboBox (CvComboBox* box, int index)
{
    // The editor does not add itself as a listener here, as it does for sliders and buttons. A box
    // is brought up to date by updateFromParameter in refreshControls.
    comboBoxes.add (box);
    box->parameterIndex = index;

    if (auto* choice = dynamic_cast<CvParameterComboBox*> (cvProcessor.getCvParameter (index)))
        box->setParameter (choice);

    // A starting selection only: initialiseControls calls refreshControls once all controls are
    // attached, and that brings the box in line with its parameter.
    box->setSelectedItemIndex (0, juce::dontSendNotification);

    if (box->isTextEditable())
        box->setEditableText (false);

    box->setMouseClickGrabsKeyboardFocus (false);
    box->setScrollWheelEnabled (true);
    storeHighlightControl (box, index);
}

void CvPluginEditor::attachButton (CvButton* button, int index)
{
    buttons.add (button);
    button->bindToParameter (cvProcessor, index);
    button->setMouseClickGrabsKeyboardFocus (false);
    button->addListener (this);

    if (auto* pin = button->parameter->getInputPin())
        button->attachModulationPin (pin);

    storeHighlightControl (button, index);
}

void CvPluginEditor::addParameterLabel (CvParameterLabel* label)
{
    parameterLabels.addIfNotAlreadyThere (label);
}

void CvPluginEditor::addPlainLabel (juce::Label* label)
{
    plainLabels.addIfNotAlreadyThere (label);
}

void CvPluginEditor::storeHighlightControl (CvParamControl* control, int index)
{
    if (index < 0)
        return;

    // If two controls share a parameter, the one attached last takes the slot, and only that one
    // is highlighted.
    if (index < highlightTable.size())
        highlightTable.set (index, control);
    else
        highlightTable.add (control);
}

//==============================================================================
void CvPluginEditor::timerCallback()
{
    // The controls are refreshed before the options are looked at, and updateOwnControls comes
    // last, so it runs with the values, skin and scale of this tick already in place.
    refreshControls();

    if (facePresetBar != nullptr)
        facePresetBar->updateLockLight();

    applyColourScheme (false);
    updateTooltipFlag();
    applyInterfaceScaleOption();
    updateOwnControls();
}

void CvPluginEditor::refreshControls()
{
    for (auto* slider : sliders)
        slider->updateFromParameter();

    for (auto* label : parameterLabels)
    {
        // A label being edited is skipped, as the refresh would otherwise overwrite the user's
        // typing on the next tick.
        if (label->parameter == nullptr || label->isBeingEdited())
            continue;

        const auto text = label->parameter->getCurrentText (parameterLabelTextLength);

        if (text != label->getText())
            label->setText (text, juce::dontSendNotification);
    }

    for (auto* button : buttons)
        button->updateFromParameter();

    for (auto* box : comboBoxes)
        box->updateFromParameter();

    if (auto* panel = modulationPanelOf (cvProcessor))
        panel->refreshControls();
}

void CvPluginEditor::sliderValueChanged (juce::Slider* slider)
{
    if (initialising)
        return;

    if (auto* cvSlider = dynamic_cast<CvSlider*> (slider))
        cvSlider->writeToParameter();
}

void CvPluginEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* cvSlider = dynamic_cast<CvSlider*> (slider))
        if (cvSlider->isParameterAutomatable())
            cvSlider->parameter->beginChangeGesture();
}

void CvPluginEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* cvSlider = dynamic_cast<CvSlider*> (slider))
        if (cvSlider->isParameterAutomatable())
            cvSlider->parameter->endChangeGesture();
}

void CvPluginEditor::buttonClicked (juce::Button* button)
{
    if (auto* cvButton = dynamic_cast<CvButton*> (button))
        cvButton->writeToParameter();
}

//==============================================================================
void CvPluginEditor::setInterfaceScale (float scale)
{
    // The tick comes through here each time, so an unchanged scale must return before it sets
    // sizeChanged, which would cause a repaint on every tick.
    if (scale == interfaceScale)
        return;

    interfaceScale = scale;
    lookAndFeel.interfaceScale = scale;

    if (auto* optionsMenu = cvProcessor.getOptionsMenu())
        optionsMenu->setInterfaceScale (scale);

    if (auto* panel = modulationPanelOf (cvProcessor))
        panel->setInterfaceScale (scale);

    // Makes the next updateEditorSize repaint even if the modulation panel's visibility stays the
    // same.
    sizeChanged = true;
}

void CvPluginEditor::applyInterfaceScaleOption()
{
    float optionValue = 0.0f;

    if (auto* option = cvProcessor.getInterfaceScaleOption())
        optionValue = option->value.load();

    // An option value of 2 gives 1 + 0.25 * 2 = 1.5. The lower limit keeps a negative value from
    // shrinking the editor: -1 would give 0.75 and becomes 1.
    setInterfaceScale (juce::jmax (1.0f, 1.0f + scalePerOptionStep * optionValue));
    // The check may put the scale back to 1, so the effective scale for the transform and the
    // bounds is read only after it.
    checkInterfaceScaleFitsScreen();

    const auto s = getEffectiveScale();
    setTransform (juce::AffineTransform::scale (s, s));
    updateEditorSize (false);
}

void CvPluginEditor::checkInterfaceScaleFitsScreen()
{
    const auto s = getEffectiveScale();

    // A scale of 1 is what a refusal falls back to, so it is accepted without measuring.
    if (s == 1.0f)
        return;

    // A base width of 1000 at scale 1.5 needs 1500: too wide for a user area of 1440, while one of
    // 1920 is wide enough. The height must fit as well, with toolbar, modulation panel and a
    // margin counted in.
    const auto neededWidth = (int) ((float) baseWidth * s);
    const auto neededHeight = (int) ((float) (getFullEditorHeight() + fitMarginHeight) * s);
    const auto area = getMainDisplayUserArea();

    // Without a display there is nothing to measure against.
    if (area.isEmpty())
        return;

    if (neededWidth <= area.getWidth() && neededHeight <= area.getHeight())
        return;

    setInterfaceScale (1.0f);

    if (auto* option = cvProcessor.getInterfaceScaleOption())
    {
        // The option has to go back too. Otherwise the next tick would read the old value, refuse
        // it again and bring up the warning once more.
        option->value = 0.0f;

        // Without this flag the reset stays in memory and the options file keeps the refused
        // value.
        if (storeRefusedInterfaceScale)
            cvProcessor.writeOption (option);
    }

    showInterfaceScaleWarning();
}

void CvPluginEditor::showInterfaceScaleWarning()
{
    // A host may build the editor on a thread that is not JUCE's message
    // thread while it holds the message manager's lock: the VST3 wrapper on
    // Linux does so until the host's run loop is attached. Showing a box
    // there means waiting for the message thread, which waits for the lock,
    // and the host hangs. From such a thread the box is only posted, and
    // appears once the message loop runs again.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        juce::MessageManager::callAsync (
            [editor = juce::Component::SafePointer<CvPluginEditor> (this)]
            {
                if (editor != nullptr)
                    editor->showInterfaceScaleWarning();
            });
        return;
    }

    // The pointer becomes null once the box is deleted, so at most one box is open per editor.
    if (interfaceScaleWarning != nullptr)
        return;

    auto* box = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        "Interface Scale",
        "The chosen interface scale is too large to display on this monitor. It has been reset back to 100%.", "OK", {},
        {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr);
    interfaceScaleWarning = box;
    // Does not wait for an answer. The last argument has the box delete itself when it is
    // dismissed; the destructor deletes one that is still open.
    box->enterModalState (true, nullptr, true);
}

juce::Rectangle<int> CvPluginEditor::getMainDisplayUserArea()
{
    if (auto& source = displayAreaSource())
        return source();

    return desktopMainUserArea();
}

void CvPluginEditor::setMainDisplayUserAreaSource (std::function<juce::Rectangle<int>()> source)
{
    // An empty function brings back the lookup on the real desktop.
    displayAreaSource() = std::move (source);
}

int CvPluginEditor::getFullEditorHeight()
{
    // A panel that may be shown counts, so a scale is only kept when the
    // editor fits with the panel open.
    auto* modulationPanel = modulationPanelOf (cvProcessor);
    // getPanelHeight is asked directly because getModulationPanelHeight gives 0 for a hidden
    // panel. Without any panel the second call is used, and it returns 0 then.
    const auto panel = modulationPanel != nullptr ? modulationPanel->getPanelHeight() : getModulationPanelHeight();
    return baseHeight + toolbarHeight + panel;
}

//==============================================================================
int CvPluginEditor::getModulationPanelHeight()
{
    auto* panel = modulationPanelOf (cvProcessor);

    // A hidden panel takes no height, so the editor grows when the panel opens and shrinks when it
    // closes.
    if (panel == nullptr || ! panel->isModulationVisible())
        return 0;

    return panel->getPanelHeight();
}

bool CvPluginEditor::isModulationVisible()
{
    auto* panel = modulationPanelOf (cvProcessor);
    return panel != nullptr && panel->isModulationVisible();
}

void CvPluginEditor::updateEditorSize (bool force)
{
    const auto s = getEffectiveScale();
    const auto panel = getModulationPanelHeight();
    const auto visible = isModulationVisible();

    // Fractions are cut off: a base width of 801 at scale 1.25 is 1001.25 and becomes 1001. The
    // position stays as it was.
    setBounds (getX(), getY(), (int) ((float) baseWidth * s), (int) ((float) (panel + baseHeight + toolbarHeight) * s));

    if (auto* parent = getParentComponent())
        parent->resized();

    auto* manager = cvProcessor.getModulationManager();

    if (! visible && manager != nullptr)
        manager->updateLayout (false);

    if (toolbar != nullptr)
        toolbar->setBounds (0, (int) ((float) getHeight() / s - (float) toolbarHeight), (int) ((float) getWidth() / s),
                            toolbarHeight);

    // The bounds and the toolbar above are updated on each call; only the repaint is kept for a
    // change of panel visibility or scale, or for a forced call.
    if (visible == lastModulationVisible && ! force && ! sizeChanged)
        return;

    lastModulationVisible = visible;
    sizeChanged = false;
    repaint();
}

void CvPluginEditor::updateControlColours()
{
    if (colourScheme == nullptr)
        return;

    const auto text = colourScheme->getTextColour();
    lookAndFeel.setColour (juce::Label::textColourId, text);

    for (auto* label : parameterLabels)
        colourParameterLabel (*label, *colourScheme);

    for (auto* label : plainLabels)
        label->setColour (juce::Label::textColourId, text);

    for (auto* box : comboBoxes)
    {
        box->setColour (juce::ComboBox::textColourId, text);
        box->setColour (juce::ComboBox::arrowColourId, text);

        // These boxes get the arrow colour through a setter of their own as well.
        if (auto* arrows = dynamic_cast<CvComboBoxLR*> (box))
            arrows->setArrowColour (text);
    }

    // attachSlider does not put a knob's built-in label into parameterLabels, so the loop over
    // that list misses it.
    for (auto* slider : sliders)
        if (auto* labeled = dynamic_cast<CvLabeledSlider*> (slider))
            colourParameterLabel (*labeled->getParameterLabel(), *colourScheme);
}

//==============================================================================
void CvPluginEditor::layoutModulationPanel()
{
    if (auto* panel = modulationPanelOf (cvProcessor))
    {
        const auto s = getEffectiveScale();
        // The panel spans the whole editor, measured in unscaled units like the toolbar.
        panel->getComponent().setBounds (0, 0, (int) ((float) getWidth() / s), (int) ((float) getHeight() / s));
    }
}

void CvPluginEditor::applyColourSchemeToModulationPanel()
{
    if (auto* panel = modulationPanelOf (cvProcessor))
        panel->applyColourScheme();
}

void CvPluginEditor::setSkinColours (const CvSkin::Palette& palette)
{
    auto& scheme = *getColourScheme();
    scheme.colours[CvColourScheme::background] = juce::Colour (palette.background);
    scheme.colours[CvColourScheme::accent] = juce::Colour (palette.accent);
    scheme.colours[CvColourScheme::text] = juce::Colour (palette.text);
    scheme.colours[CvColourScheme::foreground] = juce::Colour (palette.text);
    scheme.colours[CvColourScheme::secondary] = juce::Colour (palette.secondary);
    // The look-and-feel is updated last, when all five scheme entries hold the new palette.
    getCvLookAndFeel().applyColourScheme();
}

void CvPluginEditor::setModulationPanelTypeface (const juce::Font& typeface, float size)
{
    if (auto* panel = modulationPanelOf (cvProcessor))
        panel->setTypeface (typeface, size);
}

void CvPluginEditor::updateTooltipFlag()
{
    // Without the option the flag keeps its present value.
    if (auto* option = cvProcessor.getTooltipsOption())
        lookAndFeel.tooltipsEnabled = option->value.load() != 0.0f;
}

CvParameter* CvPluginEditor::getParameter (int index)
{
    return cvProcessor.getCvParameter (index);
}

void CvPluginEditor::clearPendingComboChanges()
{
    for (auto* box : comboBoxes)
        box->userChangePending = false;
}

//==============================================================================
void CvPluginEditor::setControlHighlight (ParameterControlHighlightInfo info)
{
    // The index is checked against each table separately, so -1 or one past the end does nothing.
    // Null slots belong to parameters without a control.
    if (juce::isPositiveAndBelow (info.parameterIndex, highlightTable.size()))
        if (auto* control = highlightTable.getUnchecked (info.parameterIndex))
            control->setHighlight (info.isHighlighted, info.suggestedColour);

    if (juce::isPositiveAndBelow (info.parameterIndex, (int) cvProcessor.getCvParameters().size()))
        cvProcessor.getCvParameter (info.parameterIndex)->hostHighlight = info;
}

int CvPluginEditor::getControlParameterIndex (juce::Component& component)
{
    auto* control = dynamic_cast<CvParamControl*> (&component);

    // The component asked about may be a part inside a control, such as a text label, so its
    // direct parent is tried too. The search goes no further up.
    if (control == nullptr && component.getParentComponent() != nullptr)
        control = dynamic_cast<CvParamControl*> (component.getParentComponent());

    if (control == nullptr)
        return -1;

    // A parameter that cannot be automated is reported like no parameter at all, with -1. A
    // control without a bound parameter still returns its stored index.
    if (control->parameter != nullptr && ! control->parameter->isAutomatable())
        return -1;

    return control->parameterIndex;
}

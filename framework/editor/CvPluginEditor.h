#pragma once

#include "framework/editor/CvFace.h"
#include "framework/lookandfeel/CvLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class CvButton;
class CvColourScheme;
class CvEditorVisibility;
class CvComboBox;
class CvFonts;
class CvHvToolbar;
class CvLockSelector;
class CvLogo;
class CvParamControl;
class CvParameter;
class CvParameterLabel;
class CvPluginProcessor;
class CvPresetMenu;
class CvSlider;

// The base of the product editors. It owns the editor's look-and-feel,
// tooltip window, toolbar and lock selector, keeps the controls that are bound
// to parameters and polls them every 50 ms (parameters never notify the user
// interface), scales itself by the interface-scale option and refuses a scale
// the screen cannot show, sizes itself to the product's face plus the
// modulation panel plus the toolbar, and answers the host's control
// highlighting. Message thread only.
//
// The product describes its face once (CvFace); from it this base makes,
// places and binds the controls, registers the lock groups, letters the
// look-and-feel, applies the skins and runs the tick, and the product adds
// only what is its own. A product editor is built in this order: this
// constructor; buildFace (initLockSelectorGroups, then the controls, preset
// bar and logo in the face's order); openFace (initialiseControls, the skin
// forced, setSize with the face's size, finishConstruction).
class CvPluginEditor : public juce::AudioProcessorEditor,
                       public juce::Timer,
                       public juce::Slider::Listener,
                       public juce::Button::Listener
{
public:
    static constexpr int toolbarHeight = 24;
    static constexpr int pollMilliseconds = 50;
    // Room left under the editor for a window's title bar when the scale is checked.
    static constexpr int fitMarginHeight = 40;

    // The face is the product's and outlives every editor.
    CvPluginEditor (CvPluginProcessor& processor, const CvFace& face);
    ~CvPluginEditor() override;

    // juce::AudioProcessorEditor
    void setControlHighlight (ParameterControlHighlightInfo info) override;
    int getControlParameterIndex (juce::Component& component) override;

    // juce::Component: the background and header line; the face's places.
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::Timer and the listeners. Each tick polls the controls, steps the
    // preset bar's lock light, follows the skin, tooltip and scale options,
    // then updateOwnControls.
    void timerCallback() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    // The editor's own virtual interface, in the order products meet it. The
    // lock groups, the attach hooks and the fonts follow the face.
    virtual void initLockSelectorGroups();
    virtual void refreshControls();
    virtual void attachSliders();
    virtual void attachParameterLabels();
    virtual void registerPlainLabels() {}
    virtual void attachComboBoxes();
    virtual void attachButtons();
    virtual void setupFonts();
    virtual void updateEditorSize (bool force);
    virtual int getModulationPanelHeight();
    virtual bool isModulationVisible();
    virtual void updateControlColours();

    // Construction steps the product calls.
    void initialiseControls();
    void finishConstruction();
    // The lock groups, then every control of the face made (or, where the
    // product keeps its own, taken), set up for its kind and added, in the
    // face's order; the listener hears the choice boxes.
    void buildFace (juce::ComboBox::Listener* choiceListener);
    // initialiseControls, the skin forced, the face's size, finishConstruction.
    void openFace();
    // Stops hearing the choice boxes and lets the product delete the face's
    // components in the order they were made; the product's destructor calls it.
    void releaseFace();
    // Every component of the face at its place.
    void placeFace();

    // Writes the skin the "DarkMode" option names into the scheme when it
    // changed (or always when forced) and has every colour user re-read it:
    // the look-and-feel, the controls, the preset bar, the logo, the
    // modulation panel, then skinApplied and a repaint.
    void applyColourScheme (bool force);
    bool isDarkSkin() const noexcept { return darkSkin; }

    const CvFace& getFace() const noexcept { return face; }
    // The component of the face's control at row, once built.
    juce::Component* getFaceComponent (size_t row) const noexcept
    {
        return row < faceComponents.size() ? faceComponents[row] : nullptr;
    }

    // Bind a control to the processor's parameter at index; called from the
    // product's attach hooks.
    void attachSlider (CvSlider* slider, int index);
    void attachComboBox (CvComboBox* box, int index);
    void attachButton (CvButton* button, int index);
    // Fill the parameter-label and plain-label lists from the product's hooks.
    void addParameterLabel (CvParameterLabel* label);
    void addPlainLabel (juce::Label* label);

    // Interface scale.
    void setInterfaceScale (float scale);
    void checkInterfaceScaleFitsScreen();
    void applyInterfaceScaleOption();
    float getInterfaceScale() const noexcept { return interfaceScale; }
    // max (1, scale): what every size and layout uses.
    float getEffectiveScale() const noexcept { return juce::jmax (1.0f, interfaceScale); }
    int getFullEditorHeight();

    // Small operations the product editors use.
    void layoutModulationPanel();
    void applyColourSchemeToModulationPanel();
    // A skin's colours into the editor's scheme and its look-and-feel;
    // controls draw their foreground in the text colour.
    void setSkinColours (const CvSkin::Palette& palette);
    void setModulationPanelTypeface (const juce::Font& typeface, float size);
    void updateTooltipFlag();
    CvParameter* getParameter (int index);
    void clearPendingComboChanges();

    CvLockSelector* getLockSelector() const noexcept { return lockSelector.get(); }
    CvHvToolbar* getToolbar() const noexcept { return toolbar.get(); }
    CvLookAndFeel& getCvLookAndFeel() noexcept { return lookAndFeel; }
    CvPluginProcessor& getCvProcessor() const noexcept { return cvProcessor; }
    CvColourScheme* getColourScheme() const noexcept { return colourScheme; }
    CvFonts* getFonts() const noexcept { return fonts; }
    // Null while the editor is not on screen: a hidden editor shows no tips
    // and its tip window's timer rests.
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }
    const juce::String& getWrapperTypeName() const noexcept { return wrapperTypeName; }
    int getBaseWidth() const noexcept { return baseWidth; }
    int getBaseHeight() const noexcept { return baseHeight; }
    bool getUseOpenGL() const noexcept { return useOpenGL; }
    bool isInitialising() const noexcept { return initialising; }

    // Whether the editor can be seen: in a window that is on the screen, and
    // neither it nor a parent hidden. Nothing that only shows ticks, draws or
    // asks for a repaint while it cannot; the first tick after it shows again
    // brings everything up to date.
    bool isShownOnScreen() const noexcept { return shownOnScreen; }

    const juce::Array<CvSlider*>& getSliders() const noexcept { return sliders; }
    const juce::Array<CvParameterLabel*>& getParameterLabels() const noexcept { return parameterLabels; }
    const juce::Array<CvComboBox*>& getComboBoxes() const noexcept { return comboBoxes; }
    const juce::Array<CvButton*>& getButtons() const noexcept { return buttons; }
    const juce::Array<juce::Label*>& getPlainLabels() const noexcept { return plainLabels; }
    CvParamControl* getHighlightControl (int index) const noexcept { return highlightTable[index]; }
    int getHighlightTableSize() const noexcept { return highlightTable.size(); }

    // The main display's user area (the desktop's first display without its
    // task bars), against which a scale is checked. A test puts a display of
    // known size in its place; an empty source restores the desktop's.
    static juce::Rectangle<int> getMainDisplayUserArea();
    static void setMainDisplayUserAreaSource (std::function<juce::Rectangle<int>()> source);

protected:
    // The product's part of being shown or hidden (its displays' own clocks);
    // the base has stopped or is about to start its tick.
    virtual void shownOnScreenChanged (bool /*shown*/) {}
    // The product's part of each tick, after the common part.
    virtual void updateOwnControls() {}
    // The product's part of a skin change, before the editor repaints.
    virtual void skinApplied (bool /*dark*/) {}

    // The component for the face's control at row: the base makes the
    // framework's component of its kind (none for a display); a product
    // makes its own kinds, or none for a component it already has.
    virtual std::unique_ptr<juce::Component> createFaceComponent (size_t row);
    // Keeps the component made for row and says where the row's component
    // is; given none, deletes the one it keeps (or, for a component the
    // product has as a member, only says where it is). The base keeps them
    // itself.
    virtual juce::Component* keepFaceComponent (size_t row, std::unique_ptr<juce::Component> component);

    // Product 2 refuses a scale without writing the options file, so its
    // warning comes back at every opening until a scale that fits is chosen.
    bool storeRefusedInterfaceScale = true;

private:
    void storeHighlightControl (CvParamControl* control, int index);
    void showInterfaceScaleWarning();
    void applyShownState (bool force);
    // Its timer polls the mouse as long as it exists.
    void openTooltipWindow (bool open);
    void setUpFaceComponent (const CvFace::Control& control, juce::Component& component);
    template <typename Control, typename Attach>
    void attachFaceControls (std::initializer_list<CvFace::Kind> kinds, Attach attach);

    juce::Component::SafePointer<juce::AlertWindow> interfaceScaleWarning;

    CvLookAndFeel lookAndFeel;
    const CvFace& face;
    std::vector<juce::Component*> faceComponents;
    std::vector<std::unique_ptr<juce::Component>> ownedFaceComponents;
    CvPresetMenu* facePresetBar = nullptr;
    CvLogo* faceLogo = nullptr;
    juce::ComboBox::Listener* choiceListener = nullptr;
    bool darkSkin = false;
    juce::Array<CvSlider*> sliders;
    juce::Array<CvParameterLabel*> parameterLabels;
    juce::Array<CvComboBox*> comboBoxes;
    juce::Array<CvButton*> buttons;
    juce::Array<juce::Label*> plainLabels;
    juce::Array<CvParamControl*> highlightTable;
    std::unique_ptr<CvHvToolbar> toolbar;
    std::unique_ptr<CvLockSelector> lockSelector;
    CvPluginProcessor& cvProcessor;
    CvColourScheme* colourScheme = nullptr;
    CvFonts* fonts = nullptr;
    juce::String wrapperTypeName;
    bool lastModulationVisible = false;
    bool sizeChanged = false;
    bool initialising = false;
    int baseWidth = 0;
    int baseHeight = 0;
    float interfaceScale = 1.0f;
    bool useOpenGL = false;
    bool shownOnScreen = false;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<CvEditorVisibility> visibility;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvPluginEditor)
};

/*
 * Builds a small plug-in editor from a static table of controls. The table gives each row its
 * kind, parameter, bounds and lock groups, and the base class turns it into a face. For each row,
 * createFaceComponent and keepFaceComponent decide whether a component is made or a member of the
 * editor is used. Rows are known by position alone, so the table, the Row enum and the switch must
 * stay in step.
 */
#include "tools/edittest/CvTestEditor.h"

#include "framework/lookandfeel/CvFonts.h"
#include "tools/edittest/CvTestEditorProcessor.h"

namespace
{
    using Kind = CvFace::Kind;
    using Editor = CvTestEditor;
    using P = CvTestEditorProcessor;
    constexpr int none = CvFace::noParameter;

    // In the order of the group names "Gain", "Mode", "Shape" in testFace().
    enum LockGroup
    {
        gainGroup,
        modeGroup,
        shapeGroup
    };

    // Results are joined with |, so a row can be in several groups, as Enable is in Mode and
    // Shape; 0 means none.
    constexpr auto lock = CvFace::inLockGroup;

    // In the order the components are added, which is their order on screen.
    const CvFace& testFace()
    {
        // Built on the first call and shared by later editors, so the reference given to the base
        // class stays valid.
        static const CvFace face {
            // clang-format off
            {
                { Kind::knob, "Gain", P::gainIndex, { 20, 40, 64, 64 }, "", "Gain: how loud the test signal leaves.", lock (gainGroup) },
                { Kind::choice, "Mode", P::modeIndex, { 120, 40, 150, 24 }, "", nullptr, lock (modeGroup) },
                { Kind::toggle, "Enable", P::enableIndex, { 120, 80, 96, 24 }, "Enable", nullptr, lock (modeGroup) | lock (shapeGroup) },
                { Kind::bar, "Width", P::widthIndex, { 20, 130, 200, 20 }, "", nullptr, lock (shapeGroup) },
                { Kind::knob, "Hidden", P::hiddenIndex, { 300, 40, 48, 48 }, "", nullptr, 0 },
                { Kind::parameterText, "Gain Text", P::gainIndex, { 300, 100, 80, 24 }, "", nullptr, 0 },
                { Kind::title, "Title", none, { 10, 5, 120, 24 }, "Edittest", nullptr, 0 },
                { Kind::presetBar, "Preset Bar", none, { Editor::presetBarX, Editor::presetBarY, Editor::presetBarWidth, CvPresetMenu::barHeight }, "", nullptr, 0 },
                { Kind::logo, "Logo", none, { Editor::logoX, Editor::logoY, CvLogo::logoWidth, CvLogo::logoHeight }, "", nullptr, 0 },
            },
            { "Gain", "Mode", "Shape" },
            CvLockSelector::Layout::growing, CvCredits::Layout::full,
            Editor::baseWidth, Editor::baseHeight, {}, 0,
            { { Editor::darkBackground, Editor::darkAccent, Editor::darkText, Editor::darkSecondary },
              { Editor::lightBackground, Editor::lightAccent, Editor::lightText, Editor::lightSecondary },
              CvFonts::getFuturaTypeface, 1.0f, 1.1f, 1.4f, 1.0f, 1.0f, true },
            // clang-format on
        };
        return face;
    }

    // Each value is the index of a row in testFace(): a row inserted there needs its enumerator at
    // the same place here.
    enum Row
    {
        gainRow,
        modeRow,
        enableRow,
        widthRow,
        hiddenRow,
        gainTextRow,
        titleRow,
        presetBarRow,
        logoRow
    };
} // namespace

// The face is built in this body, not by the base constructor, because only now do the member
// controls exist and virtual calls reach this class's overrides.
CvTestEditor::CvTestEditor (CvTestEditorProcessor& owner)
    : CvPluginEditor (owner, testFace())
{
    buildFace (this);
    openFace();
}

// Done while the member controls are still alive; they are destroyed right after this body, before
// the base class.
CvTestEditor::~CvTestEditor()
{
    releaseFace();
}

std::unique_ptr<juce::Component> CvTestEditor::createFaceComponent (size_t row)
{
    // The controls are members; only the preset bar is made.
    return row == presetBarRow ? CvPluginEditor::createFaceComponent (row) : nullptr;
}

// Returns a pointer that does not pass on ownership. For the preset bar the member takes over the
// component, and the cast relies on the base class having made a CvPresetMenu for that row; the
// other rows ignore the argument.
juce::Component* CvTestEditor::keepFaceComponent (size_t row, std::unique_ptr<juce::Component> component)
{
    switch ((Row) row)
    {
        case gainRow:
            return &gainKnob;
        case modeRow:
            return &modeBox;
        case enableRow:
            return &enableButton;
        case widthRow:
            return &widthBar;
        case hiddenRow:
            return &hiddenKnob;
        case gainTextRow:
            return &gainText;
        case titleRow:
            return &title;
        case presetBarRow:
            presetBar.reset (static_cast<CvPresetMenu*> (component.release()));
            return presetBar.get();
        case logoRow:
            return &logo;
    }

    // Reached only by a row number outside the enum.
    return nullptr;
}

void CvTestEditor::registerPlainLabels()
{
    addPlainLabel (&title);
}

// A box of another type, or a null pointer, fails the cast and is ignored.
void CvTestEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (auto* cvBox = dynamic_cast<CvComboBox*> (box))
        cvBox->selectionChangedByUser();
}

#pragma once

#include <memory>

class CvColourScheme;
class CvFonts;
class CvOption;
class CvOptionsMenu;
class CvPluginProcessor;

// The parts of the user interface a processor owns because they outlive every
// editor it opens: the colour scheme, the shared fonts and the options panel.
// Processor code knows them by name only; the editor side of the framework
// makes, fills and deletes them (framework/editor/CvEditorParts.cpp), so that
// the processor includes no editor or look-and-feel code.
namespace CvEditorParts
{
    struct Deleter
    {
        void operator() (CvColourScheme* scheme) const noexcept;
        void operator() (CvFonts* fonts) const noexcept;
        void operator() (CvOptionsMenu* menu) const noexcept;
    };

    template <typename Part>
    using Owned = std::unique_ptr<Part, Deleter>;

    // The scheme with its default colours.
    Owned<CvColourScheme> createColourScheme();
    Owned<CvFonts> createFonts();
    Owned<CvOptionsMenu> createOptionsMenu (CvPluginProcessor& processor);

    // A combo-box row for a list option, a toggle row for any other.
    void addOptionRow (CvOptionsMenu& menu, CvOption* option);
} // namespace CvEditorParts

/*
 * Creates and deletes the editor's helper objects where their full class definitions are included,
 * so code that only holds an Owned pointer can do with forward declarations.
 */
#include "framework/processor/CvEditorParts.h"

#include "framework/editor/CvOptionsMenu.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"

// Deleting an incomplete type would not run its destructor properly, so these overloads belong
// here, beside the includes, and not inline in a header.
void CvEditorParts::Deleter::operator() (CvColourScheme* scheme) const noexcept
{
    delete scheme;
}

void CvEditorParts::Deleter::operator() (CvFonts* fonts) const noexcept
{
    delete fonts;
}

void CvEditorParts::Deleter::operator() (CvOptionsMenu* menu) const noexcept
{
    delete menu;
}

CvEditorParts::Owned<CvColourScheme> CvEditorParts::createColourScheme()
{
    return Owned<CvColourScheme> (new CvColourScheme());
}

CvEditorParts::Owned<CvFonts> CvEditorParts::createFonts()
{
    return Owned<CvFonts> (new CvFonts());
}

CvEditorParts::Owned<CvOptionsMenu> CvEditorParts::createOptionsMenu (CvPluginProcessor& processor)
{
    return Owned<CvOptionsMenu> (new CvOptionsMenu (processor));
}

void CvEditorParts::addOptionRow (CvOptionsMenu& menu, CvOption* option)
{
    menu.addOptionRow (option);
}

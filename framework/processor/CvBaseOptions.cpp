/*
 * Fills in the key, the display texts and the starting value of four options. The work is all done
 * in the constructors, through the setters and members inherited from the base classes. The three
 * toggles start switched on.
 */
#include "framework/processor/CvBaseOptions.h"

CvOptionDarkMode::CvOptionDarkMode()
{
    setKey ("DarkMode");
    setName ("Use Dark Skin");
    setDescription ("When enabled, the plug-in interface will use a dark skin: light text and controls on a dark "
                    "background, which is easier on the eyes in a dim studio. When disabled, a light skin is used.");
    value = 1.0f;
}

CvOptionTooltips::CvOptionTooltips()
{
    setKey ("EnableTooltips");
    setName ("Enable Tooltips");
    setDescription ("When enabled, helpful hints will appear when holding your mouse cursor above interface controls, "
                    "such as this one!");
    value = 1.0f;
}

CvOptionOpenGL::CvOptionOpenGL()
{
    setKey ("EnableOpenGL");
    setName ("Use OpenGL");
    setDescription ("When enabled, the plug-in interface will be rendered using OpenGL, which is typically a more "
                    "efficient rendering method. If you are experiencing graphical issues (such as a black screen), "
                    "try turning this off and reloading the plug-in interface.");
    value = 1.0f;
}

// The 5 passed to the base matches the five entries of itemNames, so adding or removing a scale
// means changing both.
CvOptionInterfaceScale::CvOptionInterfaceScale()
    : CvComboBoxOption (5)
{
    setKey ("InterfaceSize");
    setName ("Interface Scale");
    setDescription ("This option determines the size of the plug-in's interface.");
    itemNames = { "100%", "125%", "150%", "175%", "200%" };
    // Zero starts the list at its first entry, 100%.
    value = 0.0f;
}

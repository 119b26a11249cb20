/*
 * Declares four options that differ only in what their constructors fill in; three are plain
 * options, one a list.
 */
#pragma once

#include "framework/processor/CvOption.h"

// The four options every product has.

class CvOptionDarkMode : public CvOption
{
public:
    CvOptionDarkMode();
};

class CvOptionTooltips : public CvOption
{
public:
    CvOptionTooltips();
};

class CvOptionOpenGL : public CvOption
{
public:
    CvOptionOpenGL();
};

class CvOptionInterfaceScale : public CvComboBoxOption
{
public:
    CvOptionInterfaceScale();
};

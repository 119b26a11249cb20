#include "framework/processor/CvParameter.h"

#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvNumberText.h"

CvParameterModulation::CvParameterModulation (int slot)
    : CvParameter ("Modulation Control " + juce::String (slot + 1), 0.0f, CvMappingCurves::passThrough,
                   CvMappingCurves::passThrough, {}, "ModControl" + juce::String (slot + 1)),
      slotIndex (slot),
      slotNumberText (juce::String (slot + 1))
{
    shortName = "ModCtrl" + slotNumberText;
    automationBadge.slotIndex = -1;
    automationBadge.shown = false;
}

CvParameterModulation::~CvParameterModulation()
{
    // A linked control that outlives its slot must not reach back into it.
    for (auto* parameter : linkedParameters)
        if (parameter->modulationSlot == this)
            parameter->modulationSlot = nullptr;
}

juce::String CvParameterModulation::getText (float normalised, int maximumStringLength) const
{
    return CvNumberText::fixed (normalised, juce::jmin (maximumStringLength, 3));
}

void CvParameterModulation::setAutomationBadge (const CvAutomationBadge& badge)
{
    automationBadge = badge;
    updateLinkedControls();
}

void CvParameterModulation::addLinkedParameter (CvParameter* parameter)
{
    if (parameter == nullptr)
        return;

    linkedParameters.add (parameter);
    parameter->modulationSlot = this;

    // The parameters linked before already show this slot's badge: a rack
    // that links thousands of controls to one slot must not repaint them all
    // on every link.
    showBadgeOf (*parameter);
}

void CvParameterModulation::removeLinkedParameter (CvParameter* parameter)
{
    if (parameter == nullptr)
        return;

    linkedParameters.removeFirstMatchingValue (parameter);

    // The control draws its badge from its parameter's record.
    parameter->automationBadge.shown = false;
    parameter->automationBadge.colour = automationBadge.colour;

    if (parameter->control != nullptr)
        parameter->control->repaint();
}

void CvParameterModulation::updateLinkedControls()
{
    for (auto* parameter : linkedParameters)
        showBadgeOf (*parameter);
}

void CvParameterModulation::showBadgeOf (CvParameter& parameter)
{
    auto& badge = parameter.automationBadge;

    if (badge.slotIndex == slotIndex && badge.shown == automationBadge.shown && badge.colour == automationBadge.colour)
        return;

    badge.slotIndex = slotIndex;
    badge.shown = automationBadge.shown;
    badge.colour = automationBadge.colour;

    // The control draws its badge from its parameter's record.
    if (parameter.control != nullptr)
        parameter.control->repaint();
}

void CvParameterModulation::pushValueToLinkedParameters()
{
    const float value = getNormalisedValue();

    if (value == lastPushedValue)
        return;

    for (auto* parameter : linkedParameters)
        parameter->setValue (value);

    lastPushedValue = value;
}

#include "framework/controls/CvThreadSafeRepainter.h"

void CvThreadSafeRepainter::repaintFromAnyThread()
{
    postMessage (new ThreadSafeRepaintMessage());
}

void CvThreadSafeRepainter::handleMessage (const juce::Message& message)
{
    if (auto* request = dynamic_cast<const ThreadSafeRepaintMessage*> (&message))
        if (request->text == "repaint")
            repaint();
}

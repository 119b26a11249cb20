#include "framework/editor/CvPluginEditorWindow.h"

#include "framework/editor/CvPluginEditor.h"
#include "framework/processor/CvPluginProcessor.h"

CvPluginEditorWindow::CvPluginEditorWindow (CvPluginProcessor& processorToEdit, CvPluginEditor* productEditor)
    : juce::AudioProcessorEditor (processorToEdit),
      editor (productEditor)
{
    if (editor == nullptr)
        return;

    if (editor->getUseOpenGL())
    {
        openGLContext.setContinuousRepainting (true);
        openGLContext.attachTo (*this);
        openGLAttached = true;
    }

    addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);
    setSize (editor->getWidth(), editor->getHeight());
}

CvPluginEditorWindow::~CvPluginEditorWindow()
{
    if (openGLAttached)
        openGLContext.detach();

    if (editor != nullptr)
        removeChildComponent (editor.get());

    editor.reset();
}

void CvPluginEditorWindow::resized()
{
    if (editor != nullptr)
        setSize (editor->getWidth(), editor->getHeight());
}

void CvPluginEditorWindow::setControlHighlight (ParameterControlHighlightInfo info)
{
    if (editor != nullptr)
        editor->setControlHighlight (info);
}

int CvPluginEditorWindow::getControlParameterIndex (juce::Component& component)
{
    return editor != nullptr ? editor->getControlParameterIndex (component) : -1;
}

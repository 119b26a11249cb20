#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

class CvPluginEditor;
class CvPluginProcessor;

// What a product's createEditor hands to the host: a thin editor that holds
// the product editor as its only child, takes on its size, passes the host's
// control highlighting on and, when the editor chose OpenGL as it opened,
// draws through OpenGL.
class CvPluginEditorWindow : public juce::AudioProcessorEditor
{
public:
    // Takes ownership of the editor.
    CvPluginEditorWindow (CvPluginProcessor& processor, CvPluginEditor* editor);
    ~CvPluginEditorWindow() override;

    void resized() override;
    void setControlHighlight (ParameterControlHighlightInfo info) override;
    int getControlParameterIndex (juce::Component& component) override;

    CvPluginEditor* getEditor() const noexcept { return editor.get(); }
    juce::OpenGLContext& getOpenGLContext() noexcept { return openGLContext; }
    bool isUsingOpenGL() const noexcept { return openGLAttached; }

private:
    juce::OpenGLContext openGLContext;
    std::unique_ptr<CvPluginEditor> editor;
    bool openGLAttached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvPluginEditorWindow)
};

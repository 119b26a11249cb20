# JUCE is compiled once, into one static library that every plug-in, test,
# benchmark and tool links. The same library carries the VST3 and LV2 hosting
# code, so the host tool and the host tests load bundles exactly as a DAW does;
# the VST3 plug-in client then includes the SDK as headers only.

add_library(corvane_juce STATIC)

target_link_libraries(corvane_juce
    PRIVATE
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_core
        juce::juce_data_structures
        juce::juce_dsp
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_opengl
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

target_compile_definitions(corvane_juce
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_AU=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        JUCE_FORCE_USE_LEGACY_PARAM_IDS=1
        JUCE_MODAL_LOOPS_PERMITTED=1)

# Consumers see the module headers, their definitions (JUCE_MODULE_AVAILABLE_*
# and the settings above) and their system libraries, but not their sources.
target_include_directories(corvane_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:corvane_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(corvane_juce INTERFACE
    $<TARGET_PROPERTY:corvane_juce,COMPILE_DEFINITIONS>)

find_package(PkgConfig REQUIRED)
pkg_check_modules(CORVANE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig gl)
find_package(Threads REQUIRED)
target_link_libraries(corvane_juce PUBLIC PkgConfig::CORVANE_SYSTEM_LIBS Threads::Threads ${CMAKE_DL_LIBS} rt)

# Warnings for our own code only; JUCE's sources keep their own settings.
# JUCE's recommended set, plus shadowed names on the compilers that have the
# flag. CORVANE_WARNINGS_AS_ERRORS (the test command turns it on) makes each
# of them fail the build, so a new warning fails CI.
option(CORVANE_WARNINGS_AS_ERRORS "Fail the build on a warning in our own code" OFF)

add_library(corvane_warnings INTERFACE)
target_link_libraries(corvane_warnings INTERFACE juce::juce_recommended_warning_flags)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(corvane_warnings INTERFACE -Wshadow)
endif()

if(CORVANE_WARNINGS_AS_ERRORS)
    if(MSVC)
        target_compile_options(corvane_warnings INTERFACE /WX)
    else()
        target_compile_options(corvane_warnings INTERFACE -Werror)
    endif()
endif()

# Every library includes headers by their path from the top of the tree.
add_library(corvane_includes INTERFACE)
target_include_directories(corvane_includes INTERFACE ${PROJECT_SOURCE_DIR})

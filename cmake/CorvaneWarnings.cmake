# Warnings for our own code only; JUCE's sources keep their own settings.
add_library(corvane_warnings INTERFACE)
target_compile_options(corvane_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# Every library includes headers by their path from the top of the tree.
add_library(corvane_includes INTERFACE)
target_include_directories(corvane_includes INTERFACE ${PROJECT_SOURCE_DIR})

# corvane_embed_files(<target> <file>...)
#
# Embeds files of the source tree (artwork, for example) as constant data. Each
# file becomes a list of byte values in <build>/embedded/<its path>.inc, which a
# source of <target> includes inside an array initialiser:
#
#     const unsigned char logoSvg[] = {
#     #include "resources/artwork/CorvaneLogo.svg.inc"
#     };
#
# The lists are written when CMake configures and again whenever a file changes.
function(corvane_embed_files target)
    set(embedded_root "${CMAKE_BINARY_DIR}/embedded")

    foreach(source IN LISTS ARGN)
        get_filename_component(source "${source}" ABSOLUTE)
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")

        file(READ "${source}" hex HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
               "\\1\n" bytes "${bytes}")
        file(CONFIGURE OUTPUT "${embedded_root}/${relative}.inc"
             CONTENT "// Generated from ${relative}; edit that file instead.\n${bytes}\n" @ONLY)
    endforeach()

    target_include_directories(${target} PRIVATE "${embedded_root}")
endfunction()

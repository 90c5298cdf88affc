# JUCE modules compiled once into one static library that the engine, the plug-in, the tests,
# the benchmarks and the tools all link. Debian's JUCE package strips the bundled codecs and
# image libraries, so the system ones are linked here.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUORVANE_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

# Compiles the given JUCE modules into the static library <name> with the project's settings;
# DEFINITIONS come on top of the shared ones (e.g. a plug-in format to host).
function(quorvane_add_juce_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODULES;DEFINITIONS")

    add_library(${name} STATIC)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)

    list(TRANSFORM arg_MODULES PREPEND juce::)
    target_link_libraries(${name}
        PRIVATE
            ${arg_MODULES}
        PUBLIC
            PkgConfig::QUORVANE_CODECS
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS
            juce::juce_recommended_config_flags)

    target_compile_definitions(${name}
        PRIVATE
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_VST3_CAN_REPLACE_VST2=0
            ${arg_DEFINITIONS})

    # JUCE's ListenerList trips g++ 12's -Wdangling-pointer dozens of times; silence it for JUCE only.
    target_compile_options(${name} PRIVATE -Wno-dangling-pointer -w)

    # Re-export what the module targets carry, so users of the library see the same headers and
    # definitions the modules were compiled with.
    target_include_directories(${name} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE
        $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()

quorvane_add_juce_library(quorvane_juce
    MODULES
        juce_core
        juce_events
        juce_data_structures
        juce_audio_basics
        juce_audio_formats
        juce_audio_processors
        juce_dsp
        juce_graphics
        juce_gui_basics
        juce_gui_extra
        juce_osc
    DEFINITIONS
        # The render host and the module tests load the built VST3 through JUCE's own hosting.
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1)

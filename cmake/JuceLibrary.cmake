# JUCE modules compiled once into one static library that the engine, the plug-in, the tests,
# the benchmarks and the tools all link. Debian's JUCE package strips the bundled codecs and
# image libraries, so the system ones are linked here.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUORVANE_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

add_library(quorvane_juce STATIC)
set_target_properties(quorvane_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(quorvane_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_osc
    PUBLIC
        PkgConfig::QUORVANE_CODECS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::juce_recommended_config_flags)

target_compile_definitions(quorvane_juce
    PRIVATE
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        # The render host and the module tests load the built VST3 through JUCE's own hosting.
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1)

# JUCE's ListenerList trips g++ 12's -Wdangling-pointer dozens of times; silence it for JUCE only.
target_compile_options(quorvane_juce PRIVATE -Wno-dangling-pointer -w)

# Re-export what the module targets carry, so users of the library see the same headers and
# definitions the modules were compiled with.
target_include_directories(quorvane_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:quorvane_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(quorvane_juce INTERFACE
    $<TARGET_PROPERTY:quorvane_juce,COMPILE_DEFINITIONS>)

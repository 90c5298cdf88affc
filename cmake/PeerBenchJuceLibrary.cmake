# A second JUCE library, for the side-by-side benchmark only (QUORVANE_PEER_BENCH): it hosts LV2
# plug-ins as well as VST3 ones. The shipped module links quorvane_juce, which must not carry the
# LV2 host, so the hosting modules are compiled again here with the same settings.
quorvane_add_juce_library(quorvane_juce_peer_host
    MODULES
        juce_core
        juce_events
        juce_data_structures
        juce_audio_basics
        juce_audio_formats
        juce_audio_processors
        juce_graphics
        juce_gui_basics
        juce_gui_extra
    DEFINITIONS
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_MODAL_LOOPS_PERMITTED=1)

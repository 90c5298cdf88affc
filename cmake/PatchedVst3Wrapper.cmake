# JUCE 7.0.5's VST3 wrapper, as compiled into our module, with faults mended. The system's
# files stay untouched: the wrapper and its shared header are copied into the build tree at
# configure time, each change is applied to the copy, and configuring fails when the text a change
# expects is not found exactly once (a different JUCE needs these changes looked at again).
#
# 1. The per-block channel mapping copied a struct holding a vector for every bus: an allocation
#    and a free per bus per block on the audio thread. It is taken by reference.
# 2. The 64-bit size of the wrapper's private data at the end of a saved state was trusted: one
#    damaged byte of it made the wrapper read outside the state, or cut the plug-in's chunk short.
#    The size must fit and must meet the end of the plug-in's own chunk, which states its length
#    ("VC2!", a 32-bit length, the text, a zero byte); otherwise only the private data (the
#    wrapper's bypass) is dropped and the chunk is restored alone. A state that does not begin
#    with such a chunk is refused when the size does not fit, as before.
# 3. The edit controller's setComponentState called the host's restartComponent from within the
#    call. A host may hold a lock there that its restartComponent waits for (Ardour loading a user
#    preset hangs). The restart is posted to the message loop through the controller's own
#    restarter, which cancels it if the controller goes first, when that loop runs on the host's
#    UI thread (the host has attached its run loop) or the host is Ardour, whose restartComponent
#    takes calls from any thread and which needs the restart to show the preset's values. Other
#    hosts without an attached run loop are called from within as before: our internal message
#    thread must not call a host that expects its UI thread (JUCE's host then outlives its
#    instance's pending restart and crashes).
# 4. A normalised value that a host set between the steps of a stepped (bool or choice) parameter
#    was kept as sent, by the edit controller and by the parameter itself, although the parameter
#    plays by its nearest step: the host read back 0.61 for a switch that is on, and a state
#    restore that left the switch on kept the stale value. Every value that reaches a stepped
#    parameter, from the edit controller or from the audio thread's parameter changes, is rounded
#    to a step by the parameter's own range; and a host whose value was rounded is told the step
#    (performEdit, as after an edit in the editor), so that its own copy holds the step too.
# 5. The edit controller's terminate() let go of its reference to the plug-in without the message
#    thread's lock. When the host had released the component first, that was the last reference:
#    the plug-in was deleted on the host's thread while our message thread could be running its
#    timers, or after the framework had shut down with the component (deleting the module-wide
#    caches the plug-in still used). It is let go under the lock, as the component lets go of its
#    own reference; the controller holds the framework and the message thread as the component
#    does, so that both are there and the lock can be had.

function(quorvane_replace_once text_var file_label old new)
    string(FIND "${${text_var}}" "${old}" first)
    if(first EQUAL -1)
        message(FATAL_ERROR "VST3 wrapper patch: text not found in ${file_label}:\n${old}")
    endif()
    string(LENGTH "${old}" old_length)
    math(EXPR after "${first} + ${old_length}")
    string(SUBSTRING "${${text_var}}" ${after} -1 rest)
    string(FIND "${rest}" "${old}" second)
    if(NOT second EQUAL -1)
        message(FATAL_ERROR "VST3 wrapper patch: text found more than once in ${file_label}:\n${old}")
    endif()
    string(REPLACE "${old}" "${new}" result "${${text_var}}")
    set(${text_var} "${result}" PARENT_SCOPE)
endfunction()

function(quorvane_patch_vst3_wrapper)
    get_target_property(wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(unit_source "")
    foreach(source IN LISTS wrapper_sources)
        if(source MATCHES "/juce_audio_plugin_client_VST3\\.cpp$")
            set(unit_source "${source}")
        endif()
    endforeach()
    if(unit_source STREQUAL "")
        message(FATAL_ERROR "VST3 wrapper patch: juce_audio_plugin_client_VST3.cpp not among the wrapper's sources")
    endif()

    get_filename_component(client_dir "${unit_source}" DIRECTORY)
    get_filename_component(modules_dir "${client_dir}" DIRECTORY)
    set(wrapper_file "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    set(common_file "${modules_dir}/juce_audio_processors/format_types/juce_VST3Common.h")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper_file}" "${common_file}")

    set(out_dir "${CMAKE_BINARY_DIR}/patched-juce")
    file(READ "${common_file}" common)
    file(READ "${wrapper_file}" wrapper)

    quorvane_replace_once(common juce_VST3Common.h
        "            const auto mapping = map[busIndex];\n"
        "            const auto& mapping = map[busIndex];\n")

    quorvane_replace_once(common juce_VST3Common.h
"        flags.fetch_or (newFlags);

        if (MessageManager::getInstance()->isThisTheMessageThread())
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();
    }
"
"        flags.fetch_or (newFlags);

        if (MessageManager::getInstance()->isThisTheMessageThread())
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();
    }

    // From the message loop, even when called on the message thread: for calls within which the
    // host may not be re-entered.
    void restartLater (int32 newFlags)
    {
        if (newFlags == 0)
            return;

        flags.fetch_or (newFlags);
        triggerAsyncUpdate();
    }
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged);

        return Vst::EditController::setComponentState (stream);
"
"        // A host may hold a lock across this call that its restartComponent waits for (Ardour
        // loading a user preset). The restart then comes from the message loop once this has
        // returned: when that loop runs on the host's UI thread (its run loop is attached), or
        // for Ardour, which takes restarts from any thread. Other hosts are called as before.
        if (MessageManager::getInstance()->isThisTheMessageThread() || isArdourHost())
            componentRestarter.restartLater (Vst::kParamValuesChanged);
        else if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged);

        return Vst::EditController::setComponentState (stream);
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    friend class JuceVST3Component;
    friend struct Param;
"
"    bool isArdourHost() const
    {
        VSTComSmartPtr<Vst::IHostApplication> host;
        host.loadFrom (hostContext.get());

        Vst::String128 name;
        return host != nullptr && host->getName (name) == kResultOk && toString (name).containsIgnoreCase (\"Ardour\");
    }

    friend class JuceVST3Component;
    friend struct Param;
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    void setStateInformation (const void* data, int sizeAsInt)
    {
"
"    // The size of the framework's binary XML chunk at the start of the data (\"VC2!\", the text's
    // 32-bit little-endian length, the text and a zero byte), as its header states it; 0 when the
    // data does not start with one.
    static uint64 selfDelimitedChunkSize (const char* bytes, uint64 size)
    {
        constexpr uint64 headerSize = 8;

        if (size < headerSize || std::memcmp (bytes, \"VC2!\", 4) != 0)
            return 0;

        return headerSize + ByteOrder::littleEndianInt (bytes + 4) + 1;
    }

    void setStateInformation (const void* data, int sizeAsInt)
    {
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n"
        "#include \"juce_VST3Common.h\"\n") # the patched copy beside this one
    # The copy lives elsewhere: its includes relative to the module folder become rooted ones.
    foreach(header juce_CheckSettingMacros.h juce_IncludeSystemHeaders.h juce_IncludeModuleHeaders.h
                   juce_WindowsHooks.h juce_LinuxMessageThread.h)
        quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
            "#include \"../utility/${header}\"\n"
            "#include <juce_audio_plugin_client/utility/${header}>\n")
    endforeach()

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
"
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // Damage in the trailer costs the private data (the bypass) only: its size must
                // fit and meet the end of the plug-in's chunk, when that chunk states its length.
                // Otherwise that chunk is restored alone; without one the state is refused.
                const auto trailerSize = (uint64) (jucePrivDataIdentifierSize + 2 * sizeof (uint64));
                const auto roomBeforeTrailer = size - jmin (size, trailerSize);
                const auto chunkSize = selfDelimitedChunkSize (buffer, size);
                const auto fits = size >= trailerSize && privateDataSize <= roomBeforeTrailer;

                if (! fits || (chunkSize != 0 && chunkSize != roomBeforeTrailer - privateDataSize))
                {
                    if (chunkSize != 0 && chunkSize <= roomBeforeTrailer)
                        pluginInstance->setStateInformation (data, static_cast<int> (chunkSize));

                    return;
                }

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (param.getValue() == newValue)
"
"// The step of a stepped parameter that a normalised value falls to, as the parameter's own range
// rounds it; other values are left as they are.
static double toParameterStep (const AudioProcessorParameter& param, double value)
{
    if (param.isDiscrete())
        if (const auto* ranged = dynamic_cast<const RangedAudioParameter*> (&param))
            return ranged->convertTo0to1 (ranged->convertFrom0to1 ((float) value));

    return value;
}

static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    newValue = (float) toParameterStep (param, newValue);

    if (param.getValue() == newValue)
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"            v = jlimit (0.0, 1.0, v);
"
"            v = toParameterStep (param, jlimit (0.0, 1.0, v));
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
"
"    // A host that sets a stepped parameter between its steps is told the step the parameter took,
    // as after an edit, or it would go on reading back the value it sent. No gesture: the host's
    // own value is corrected, nobody touched the control.
    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        const auto result = EditController::setParamNormalized (tag, value);

        if (auto* parameter = getParameterObject (tag); result == kResultTrue && parameter->getInfo().stepCount > 0)
            if (const auto step = parameter->getNormalized(); step != value)
                performEdit (tag, step);

        return result;
    }

    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        if (auto* pluginInstance = getPluginInstance())
            pluginInstance->removeListener (this);

        audioProcessor = nullptr;
"
"        if (auto* pluginInstance = getPluginInstance())
            pluginInstance->removeListener (this);

        {
            // The last reference deletes the plug-in, whose timers and async updates the message
            // thread may be running: let go of it under that thread's lock, as the component does.
           #if JUCE_LINUX || JUCE_BSD
            const MessageManagerLock mmLock;
           #endif
            audioProcessor = nullptr;
        }
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    VSTComSmartPtr<JuceAudioProcessor> audioProcessor;

    struct MidiController
"
"    // The framework and our message thread stay up until terminate() has let go of the plug-in
    // under the thread's lock, also when the host released the component (their other holder)
    // first: the plug-in is never deleted after the framework's shutdown deleted what it uses.
    ScopedJuceInitialiser_GUI libraryInitialiser;
   #if JUCE_LINUX || JUCE_BSD
    SharedResourcePointer<MessageThread> messageThread;
   #endif

    VSTComSmartPtr<JuceAudioProcessor> audioProcessor;

    struct MidiController
")

    file(WRITE "${out_dir}/juce_VST3Common.h.new" "${common}")
    file(WRITE "${out_dir}/juce_VST3_Wrapper.cpp.new" "${wrapper}")
    file(WRITE "${out_dir}/juce_audio_plugin_client_VST3.cpp.new" "#include \"juce_VST3_Wrapper.cpp\"\n")
    foreach(name juce_VST3Common.h juce_VST3_Wrapper.cpp juce_audio_plugin_client_VST3.cpp)
        # Unchanged copies keep their time stamps, so reconfiguring rebuilds nothing.
        file(COPY_FILE "${out_dir}/${name}.new" "${out_dir}/${name}" ONLY_IF_DIFFERENT)
        file(REMOVE "${out_dir}/${name}.new")
    endforeach()

    list(TRANSFORM wrapper_sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$"
         "${out_dir}/juce_audio_plugin_client_VST3.cpp")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${wrapper_sources}")
endfunction()

quorvane_patch_vst3_wrapper()

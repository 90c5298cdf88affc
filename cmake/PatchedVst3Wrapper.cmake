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
# 3. The plug-in's restarts (latency, changed parameter values, "dirty"), and the edit controller's
#    in setComponentState, were made from within the call that asked for them, so the host's
#    restartComponent ran inside that call, under whatever locks the plug-in or the host held
#    there (Ardour loading a user preset hung). They come from the message loop now, once that
#    call has returned (MessageLoopRestarter, which replaces the framework's restarter: the
#    framework's own VST3 hosting, compiled into the module too, keeps that one). They are made on
#    the host's UI thread when the host lent it to our messages (its run loop), otherwise on the
#    module's host-call thread (HostCallThread), never on the framework's own message thread,
#    which the component's release and the framework's shutdown wait for: a host may answer a
#    restart only once it has taken the plug-in down. The host's handler (HostHandler) keeps
#    those waiting: a handler set again changes nothing, a new one gets them, and none (so too
#    terminate() and the controller's release) drops them. One still out at the module's exit
#    returns into a module kept loaded.
# 4. The edit controller's terminate() let go of its reference to the plug-in without the message
#    thread's lock. When the host had released the component first, that was the last reference:
#    the plug-in was deleted on the host's thread while our message thread could be running its
#    timers, or after the framework had shut down with the component (deleting the module-wide
#    caches the plug-in still used). terminate() must not wait for the message thread either: that
#    thread may be inside a call to the host (a restart) that waits for the very thread calling
#    terminate(), for its UI thread or for a lock the host holds across terminate(). So terminate()
#    never waits: while another reference remains (the component's, which it lets go of under the
#    lock), the controller's goes at once; the last one is handed to the message thread, which
#    deletes the plug-in there. The controller holds the framework and the message thread as the
#    component does, so that both are up until then; should the controller itself be released
#    before the message thread got to it, its destructor lets go of the plug-in under the lock.
# 5. The component's disconnect() cleared its reference to the edit controller by assigning an
#    empty copy, whose destructor waited for the message thread's lock although it held nothing: a
#    host removing the plug-in (disconnect, then terminate) hung there as in change 4. The lock is
#    taken only when there is a reference to let go of. (The component's own release still waits
#    for the lock, as JUCE has it, and so does the framework's shutdown with the last instance:
#    since change 3 the message thread is never inside the host, so both waits end.)
# 6. The plug-in called the edit controller as its listener directly, and the framework calls a
#    listener after letting go of its own lock, on whatever thread made the change: the message
#    thread (the engine's latency reports) could still be inside the controller while the host's
#    terminate() let go of the plug-in, or while the host released the controller; the listener of
#    the framework's own bypass parameter was never taken out at all. The plug-in now calls links
#    that it keeps for as long as it lives (PluginCallbackLink); terminate() and the destructor cut
#    them, which waits for a call being handed on but never for one into the host: the edits the
#    controller tells the host of meanwhile (beginEdit, performEdit, endEdit) are made once the
#    link has let go of the call. The latency hosts read (getLatencySamples, and the controller's
#    as it hears of a change) is the plug-in's copy for any thread (GuardedLatency): the
#    framework's field is a plain int that the message thread writes while a host reads.
# 7. The edit controller's parameter values were plain doubles, while a host without a run loop of
#    ours reads them on the thread that brings it a restart (Ardour reads every value back when told
#    they changed) as its own thread sets them (a preset load), and the framework sets them on the
#    thread of a change the plug-in makes. Its parameters' values are read and written atomically.
# Stepped parameters are left as JUCE has them: the edit controller keeps the normalised value a
# host sets and calls the host back with nothing from within setParamNormalized; the plug-in's
# "Enable" keeps that value too, saves it, and plays its nearest step.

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

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);

            if (v != valueNormalized)
            {
                valueNormalized = v;
"
"        Vst::ParamValue getNormalizedOnAnyThread() const
        {
            return std::atomic_ref<Vst::ParamValue> (const_cast<Vst::ParamValue&> (valueNormalized)).load();
        }

        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);

            if (v != std::atomic_ref<Vst::ParamValue> (valueNormalized).exchange (v))
            {
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override
"
"    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID tag) override
    {
        if (auto* param = dynamic_cast<Param*> (getParameterObject (tag)))
            return param->getNormalizedOnAnyThread();
        return EditController::getParamNormalized (tag);
    }

    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged);
"
"        componentRestarter.restart (Vst::kParamValuesChanged);
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"                               public AudioProcessorListener,
                               private ComponentRestarter::Listener
"
"                               public AudioProcessorListener,
                               private quorvane::MessageLoopRestarter::Listener
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    ComponentRestarter componentRestarter { *this };
"
"    quorvane::MessageLoopRestarter componentRestarter { *this };
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    void beginGesture (Vst::ParamID vstParamId)
"
"    tresult beginEdit (Vst::ParamID id) override { return hostHandler.beginEdit (id); }
    tresult performEdit (Vst::ParamID id, Vst::ParamValue value) override { return hostHandler.performEdit (id, value); }
    tresult endEdit (Vst::ParamID id) override { return hostHandler.endEdit (id); }

    void beginGesture (Vst::ParamID vstParamId)
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"            parameter.addListener (this);
"
"            parameter.addListener (&editController.linkToPlugin (*this));
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"            lastLatencySamples = pluginInstance->getLatencySamples();

            pluginInstance->addListener (this);
"
"            lastLatencySamples = quorvane::latencyOf (*pluginInstance);

            pluginInstance->addListener (&linkToPlugin (*this));
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"            auto latencySamples = pluginInstance->getLatencySamples();
"
"            auto latencySamples = quorvane::latencyOf (*pluginInstance);
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        return (Steinberg::uint32) jmax (0, getPluginInstance().getLatencySamples());
"
"        return (Steinberg::uint32) jmax (0, quorvane::latencyOf (getPluginInstance()));
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    void restartComponentOnMessageThread (int32 flags) override
    {
        if ((flags & pluginShouldBeMarkedDirtyFlag) != 0)
            setDirty (true);

        flags &= ~pluginShouldBeMarkedDirtyFlag;

        if (auto* handler = componentHandler)
            handler->restartComponent (flags);
    }
"
"    std::function<void()> takeRestart (int32 flags) override
    {
        return hostHandler.restart (flags, isOwnMessageThread());
    }

    // Whether this is the framework's own message thread rather than a host's thread that drives
    // our messages.
    bool isOwnMessageThread() const
    {
       #if JUCE_LINUX || JUCE_BSD
        return Thread::getCurrentThread() == static_cast<Thread*> (messageThread);
       #else
        return false;
       #endif
    }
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
        "#include \"juce_VST3Common.h\"\n#include <processor/GuardedLatency.h>\n#include <vst3/HostCallThread.h>\n#include <vst3/HostHandler.h>\n#include <vst3/MessageLoopRestarter.h>\n#include <vst3/PluginCallbackLink.h>\n") # the patched copy beside this one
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
"        if (auto* pluginInstance = getPluginInstance())
            pluginInstance->removeListener (this);

        audioProcessor = nullptr;

        return EditController::terminate();
"
"        cutLinksToPlugin();
        letGoOfPlugin();
        hostHandler.set (nullptr);

        return EditController::terminate();
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    tresult PLUGIN_API setComponentState (IBStream* stream) override
"
"    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        EditController::setComponentHandler (handler);
        componentRestarter.restart (hostHandler.set (handler));
        return kResultTrue;
    }

    tresult PLUGIN_API setComponentState (IBStream* stream) override
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        blueCatPatchwork |= isBlueCatHost (host);
    }
"
"        blueCatPatchwork |= isBlueCatHost (host);
    }

    ~JuceVST3EditController() override
    {
        // A host that never called terminate().
        hostHandler.set (nullptr);
        cutLinksToPlugin();
        letGoOfPlugin();

        // Released before the message thread deleted the plug-in handed to it: the framework and
        // that thread are still held here, so it goes now, under the thread's lock.
        if (auto* processor = pluginHandedOff->exchange (nullptr))
        {
           #if JUCE_LINUX || JUCE_BSD
            const MessageManagerLock mmLock;
           #endif
            processor->release();
        }
    }
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    JUCE_DECLARE_VST3_COM_QUERY_METHODS
    JUCE_DECLARE_VST3_COM_REF_METHODS

    //==============================================================================
    enum InternalParameters
"
"    JUCE_DECLARE_VST3_COM_QUERY_METHODS
    JUCE_DECLARE_VST3_COM_REF_METHODS

    // Lets go of one reference unless it is the last one, which the caller then still holds.
    bool releaseUnlessLast() noexcept
    {
        for (auto count = refCount.load(); count > 1;)
            if (refCount.compare_exchange_weak (count, count - 1))
                return true;

        return false;
    }

    // Keeps a link through which the plug-in calls a listener of its, for as long as the plug-in
    // lives: the listener may go first (PluginCallbackLink).
    quorvane::PluginCallbackLink& keepCallbackLink (std::unique_ptr<quorvane::PluginCallbackLink> link)
    {
        callbackLinks.push_back (std::move (link));
        return *callbackLinks.back();
    }

    //==============================================================================
    enum InternalParameters
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    std::atomic<int> refCount { 0 };
    std::unique_ptr<AudioProcessor> audioProcessor;
"
"    std::vector<std::unique_ptr<quorvane::PluginCallbackLink>> callbackLinks; // declared first: they go after the plug-in
    std::atomic<int> refCount { 0 };
    std::unique_ptr<AudioProcessor> audioProcessor;
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    VSTComSmartPtr<JuceAudioProcessor> audioProcessor;

    struct MidiController
"
"    // The plug-in calls our listeners through links that it keeps (PluginCallbackLink), never
    // directly: the framework may call a listener that has left its list, from any thread. Cutting
    // them orders what those calls do of ours before our letting go of the plug-in, and before our
    // end; the links stay with the plug-in, inert, and leave its listener list untouched.
    template <typename Listener>
    quorvane::PluginCallbackLink& linkToPlugin (Listener& listener)
    {
        auto& link = audioProcessor->keepCallbackLink (std::make_unique<quorvane::PluginCallbackLink> (listener));
        pluginLinks.push_back (&link);
        return link;
    }

    // Waits for a call being handed on through a link, which never waits on the host: the edits
    // it tells the host of are made once the link has let go of it.
    void cutLinksToPlugin()
    {
        for (auto* link : std::exchange (pluginLinks, {}))
            link->cut();
    }

    std::vector<quorvane::PluginCallbackLink*> pluginLinks; // kept by the plug-in's holder

    // The plug-in's timers and async updates run on the message thread, so its last reference goes
    // there, never beside them; and never waiting for that thread, which may be inside a call to
    // the host that waits for the thread calling terminate(). While the component still holds a
    // reference (it lets go of it under the thread's lock), ours goes at once; the last one is
    // handed to the message thread.
    void letGoOfPlugin()
    {
        auto* processor = audioProcessor.get();

        if (processor == nullptr)
            return;

        processor->addRef(); // counted by hand from here on
        audioProcessor = nullptr;

        if (processor->releaseUnlessLast())
            return;

        pluginHandedOff->store (processor);
        MessageManager::callAsync ([handedOff = pluginHandedOff]
        {
            if (auto* last = handedOff->exchange (nullptr))
                last->release();
        });
    }

    // The framework and our message thread stay up until the plug-in handed to that thread is
    // gone, also when the host released the component (their other holder) first: the plug-in is
    // never deleted after the framework's shutdown deleted what it uses.
    ScopedJuceInitialiser_GUI libraryInitialiser;
   #if JUCE_LINUX || JUCE_BSD
    SharedResourcePointer<MessageThread> messageThread;
   #endif

    // The host's handler, as our restarts and edits reach it.
    quorvane::HostHandler hostHandler { pluginShouldBeMarkedDirtyFlag };

    // The last reference to the plug-in while the message thread has yet to let go of it. (Not
    // made with make_shared, whose type tag is a unique symbol that keeps the module loaded.)
    std::shared_ptr<std::atomic<JuceAudioProcessor*>> pluginHandedOff { new std::atomic<JuceAudioProcessor*> (nullptr) };

    VSTComSmartPtr<JuceAudioProcessor> audioProcessor;

    struct MidiController
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        ~LockedVSTComSmartPtr()
        {
            const MessageManagerLock mmLock;
            ptr = {};
        }
"
"        ~LockedVSTComSmartPtr()
        {
            // A cleared copy (disconnect() makes one) has nothing to let go of: no lock to wait for.
            if (ptr.get() == nullptr)
                return;

            const MessageManagerLock mmLock;
            ptr = {};
        }
")

    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"bool shutdownModule()
{
    return true;
}
"
"bool shutdownModule()
{
    quorvane::HostCallThread::end();
    return true;
}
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

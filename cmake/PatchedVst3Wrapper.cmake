# JUCE 7.0.5's VST3 wrapper, as compiled into our module, with faults mended. The system's
# files stay untouched: the wrapper and its shared header are copied into the build tree at
# configure time and each change is applied to the copy. Configuring fails for any other JUCE (its
# version and the files' digests are checked: a change that keeps every anchor text could still
# add a path these changes do not cover), when the text a change expects is not found exactly
# once, and when the copy still holds what the changes take out. What the changes do is ours, in
# plugin/vst3/; each change here is the lines that hook it in.
#
# 1. The per-block channel mapping copied a struct holding a vector for every bus: an allocation
#    and a free per bus per block on the audio thread. It is taken by reference.
# 2. The 64-bit size of the wrapper's private data at the end of a saved state was trusted: one
#    damaged byte of it made the wrapper read outside the state, or cut the plug-in's chunk short
#    (SavedStateTrailer).
# 3. The plug-in's restarts (latency, changed parameter values, "dirty"), and the edit controller's
#    in setComponentState, were made from within the call that asked for them, so the host's
#    restartComponent ran inside that call, under whatever locks the plug-in or the host held
#    there (Ardour loading a user preset hung). They come from the message loop now, once that
#    call has returned (MessageLoopRestarter, which replaces the framework's restarter: the
#    framework's own VST3 hosting, compiled into the module too, keeps that one), through the
#    host's handler (HostHandler), on the host's UI thread when the host lent it to our messages,
#    otherwise on the module's host-call thread (HostCallThread), never on the framework's own
#    message thread, which the component's release and the framework's shutdown wait for.
# 4. The edit controller's terminate() let go of its reference to the plug-in without the message
#    thread's lock: the plug-in could be deleted beside our message thread's timers, or after the
#    framework had shut down. It must not wait for that thread either, which may be inside a call
#    to the host waiting for the thread calling terminate() (PluginHandOff). The controller holds
#    the framework and the message thread as the component does, until then; initialized again, it
#    lets go of each plug-in it held in turn.
# 5. The component's disconnect() cleared its reference to the edit controller by assigning an
#    empty copy, whose destructor waited for the message thread's lock although it held nothing: a
#    host removing the plug-in hung there as in change 4. The lock is taken only when there is a
#    reference to let go of.
# 6. The plug-in called the edit controller as its listener directly, on whatever thread made the
#    change, also while the host's terminate() let go of it or the host released the controller;
#    the listener of the framework's own bypass parameter was never taken out at all. It calls
#    links that it keeps for as long as it lives, which terminate() and the destructor cut
#    (PluginCallbackLink). The latency hosts read, and the controller compares as it hears of a
#    change, is the plug-in's own record for any thread (PluginLatency), not the framework's plain
#    int that other threads write.
# 7. The edit controller's parameter values were plain doubles, while a host without a run loop of
#    ours reads them on the thread that brings it a restart as its own thread, or the plug-in's,
#    sets them (AnyThreadValue).
# 8. setupProcessing prepares the plug-in only when the host activates it, while hosts (JUCE's own
#    VST3 hosting among them) read the latency in between: the plug-in hears of the rate set up
#    (PluginLatency) and tells the latency it will have there.
# 9. setupProcessing took any rate and block size: a NaN rate made the plug-in's latency decision
#    spin for good, and a maxSamplesPerBlock below 1 sized the wrapper's buffers for nothing. It
#    refuses a rate that is not a positive finite number and blocks of fewer than one sample.
# 10. process() copied whatever number of samples the host sent into buffers sized at set-up: a
#    host sending longer blocks than it set up had the wrapper write past them. A block is played
#    in pieces no longer than those buffers (BlockPieces).
# 11. The edit controller let go of the host's handler, and went with its parameters and the
#    plug-in they point into, while a restart of ours could still be inside the host, which reads
#    them back (Ardour crashed taking the plug-in down). A host taking its handler back
#    (setComponentHandler, terminate(), the controller's release) does so first: that call waits
#    briefly for a call of ours inside the handler, gives our reference back and returns with no
#    call of ours entering the handler after it, each restart, dirty mark and edit entering on its
#    own (HostHandler). However late the host answers, the restart holds the controller: the
#    host's last release, which runs once, leaves the controller's end to its last holder, a
#    reference the late answer takes included (ControllerLife, which counts the controller's
#    references, as the SDK's FObject does racily on Linux), the module is kept loaded from then
#    on, and the framework the controller holds is dropped on the host's next call
#    (FrameworkHolds); terminate() keeps the parameters and the plug-in while a call holds it, until
#    the controller is initialized again or goes; otherwise it removes them as JUCE does, so that a
#    terminated controller answers nothing of a plug-in let go of, and one initialized again lists
#    its new plug-in's parameters.
# 12. A set-up made while active (against the rules) changed the buffers, the precision, the
#    process mode and the latency told under the blocks still playing: a host playing in real time
#    that set up offline while active had the plug-in reset under it. The whole set-up waits for
#    the deactivation (ProcessSetupGate).
# 13. The edit controller's getParameterInfo threw the SDK container's std::out_of_range into the
#    host for an index it does not hold (any of a terminated controller's, or one past a count the
#    host read earlier), and copied the parameter's smart pointer, whose count FObject keeps racily
#    on Linux, while hosts read on two threads at once: such an index is answered kResultFalse,
#    and none is copied (ParameterByIndex).
# 14. A controller initialized again emptied its list of parameters and filled it with its new
#    plug-in's while an answer of its earlier life (a restart the host answered late) could still
#    read it on another thread: the earlier parameters stay listed, their plug-in kept, until the
#    new plug-in's replace them whole, and the list changes only while no host call reads it, so
#    that a read finds the old parameters or the new ones, never freed ones nor none
#    (ParameterListLock).
# Stepped parameters are left as JUCE has them: the edit controller keeps the normalised value a
# host sets and calls the host back with nothing from within setParamNormalized; the plug-in's
# "Enable" keeps that value too, saves it, and plays its nearest step.

# The framework these changes were written for, the Debian packages that bring it (the files come
# with the -data one), and the files they change as it has them.
set(QUORVANE_VST3_WRAPPER_JUCE_VERSION 7.0.5)
set(QUORVANE_VST3_WRAPPER_DEBIAN_VERSION 7.0.5+ds-1)
set(QUORVANE_VST3_WRAPPER_DIGESTS
    juce_VST3_Wrapper.cpp 394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9
    juce_VST3Common.h bd22209c331dda6a1bc7eab610a440a581bf24058db16fab9312563893bb80ac)

# What the changed copies must no longer hold: a pattern, then what it would do.
set(QUORVANE_VST3_COMMON_FORBIDDEN
    "const auto mapping = map.busIndex"    "copies the channel mapping on the audio thread")
set(QUORVANE_VST3_WRAPPER_FORBIDDEN
    "[.>]getLatencySamples *\\("          "reads the framework's plain latency field"
    "->restartComponent *\\("             "calls the host's restartComponent from within a call"
    "ComponentRestarter"                  "restarts the host through the framework's restarter"
    "(add|remove)Listener *\\(this\\)"    "has the plug-in call the edit controller directly"
    "v != valueNormalized"                "reads a parameter's value as a plain double"
    "processAudio<[a-z]+> *\\(data\\)"    "plays a host's block whole, however long"
    "REFCOUNT_METHODS \\(ComponentBase\\)" "ends the edit controller while a call into the host holds it")

# What the patch was written for, and what to do about a framework that is not it.
function(quorvane_refuse_framework what)
    set(version ${QUORVANE_VST3_WRAPPER_DEBIAN_VERSION})
    message(FATAL_ERROR "VST3 wrapper patch: ${what}\n"
        "The patch (${CMAKE_CURRENT_FUNCTION_LIST_FILE}) was written for JUCE ${QUORVANE_VST3_WRAPPER_JUCE_VERSION} "
        "as Debian's juce-modules-source ${version} has it. Either install that version "
        "(apt-get install --reinstall juce-modules-source=${version} juce-modules-source-data=${version}) "
        "and configure again, or, to build with this JUCE, "
        "check every change in the patch against that JUCE's juce_VST3_Wrapper.cpp and juce_VST3Common.h, "
        "then set the version and the SHA-256 digests at the top of the patch to theirs.")
endfunction()

function(quorvane_check_juce_file label file)
    list(FIND QUORVANE_VST3_WRAPPER_DIGESTS "${label}" at)
    math(EXPR at "${at} + 1")
    list(GET QUORVANE_VST3_WRAPPER_DIGESTS ${at} expected)
    file(SHA256 "${file}" digest)
    if(NOT digest STREQUAL expected)
        quorvane_refuse_framework("${file} differs from the ${label} the patch was written for: its SHA-256 is ${digest}, not ${expected}.")
    endif()
endfunction()

function(quorvane_check_patched text_var file_label forbidden_var)
    set(forbidden ${${forbidden_var}})
    while(forbidden)
        list(POP_FRONT forbidden pattern what)
        string(REGEX MATCH "[^\n]*${pattern}[^\n]*" found "${${text_var}}")
        if(NOT found STREQUAL "")
            message(FATAL_ERROR "VST3 wrapper patch: the patched ${file_label} still ${what}:\n${found}")
        endif()
    endwhile()
endfunction()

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

# Patches the framework's wrapper and shared header into out_dir, after checking that they are the
# ones of the framework these changes were written for (juce_version: the framework's).
function(quorvane_patch_vst3_files wrapper_file common_file out_dir juce_version)
    if(NOT juce_version VERSION_EQUAL QUORVANE_VST3_WRAPPER_JUCE_VERSION)
        quorvane_refuse_framework("this is JUCE ${juce_version}, not ${QUORVANE_VST3_WRAPPER_JUCE_VERSION}.")
    endif()
    quorvane_check_juce_file(juce_VST3_Wrapper.cpp "${wrapper_file}")
    quorvane_check_juce_file(juce_VST3Common.h "${common_file}")

    file(READ "${common_file}" common)
    file(READ "${wrapper_file}" wrapper)

    # 1
    quorvane_replace_once(common juce_VST3Common.h
        "            const auto mapping = map[busIndex];\n"
        "            const auto& mapping = map[busIndex];\n")

    # Our parts beside the patched header, and the copy's includes relative to the module folder
    # made rooted ones.
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n"
"#include \"juce_VST3Common.h\"
#include <vst3/AnyThreadValue.h>
#include <vst3/BlockPieces.h>
#include <vst3/FrameworkHolds.h>
#include <vst3/HostCallThread.h>
#include <vst3/HostHandler.h>
#include <vst3/ControllerLife.h>
#include <vst3/MessageLoopRestarter.h>
#include <vst3/ParameterByIndex.h>
#include <vst3/ParameterListLock.h>
#include <vst3/PluginCallbackLink.h>
#include <vst3/PluginHandOff.h>
#include <vst3/PluginLatency.h>
#include <vst3/ProcessSetupGate.h>
#include <vst3/SavedStateTrailer.h>
")
    foreach(header juce_CheckSettingMacros.h juce_IncludeSystemHeaders.h juce_IncludeModuleHeaders.h
                   juce_WindowsHooks.h juce_LinuxMessageThread.h)
        quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
            "#include \"../utility/${header}\"\n"
            "#include <juce_audio_plugin_client/utility/${header}>\n")
    endforeach()

    # 2
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
"
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                if (const auto chunkAlone = quorvane::SavedStateTrailer::chunkToRestoreAlone (buffer, size, privateDataSize, jucePrivDataIdentifierSize))
                {
                    if (*chunkAlone > 0)
                        pluginInstance->setStateInformation (data, static_cast<int> (*chunkAlone));
                    return;
                }
")

    # 3
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"                               public AudioProcessorListener,
                               private ComponentRestarter::Listener
"
"                               public AudioProcessorListener,
                               private quorvane::MessageLoopRestarter::Listener
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    ComponentRestarter componentRestarter { *this };\n"
        "    quorvane::MessageLoopRestarter componentRestarter { *this };\n")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged);
"
"        componentRestarter.restart (Vst::kParamValuesChanged);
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
       #if JUCE_LINUX || JUCE_BSD
        return hostHandler.restart (flags, framework->messageThread);
       #else
        return hostHandler.restart (flags, nullptr);
       #endif
    }
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    tresult PLUGIN_API setComponentState (IBStream* stream) override\n"
"    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        const auto waited = hostHandler.set (handler); // first: once the handler is taken back, nothing of ours enters it
        EditController::setComponentHandler (handler);
        componentRestarter.restart (waited);
        return kResultTrue;
    }

    tresult PLUGIN_API setComponentState (IBStream* stream) override
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    void beginGesture (Vst::ParamID vstParamId)\n"
"    tresult beginEdit (Vst::ParamID id) override { return hostHandler.beginEdit (id); }
    tresult performEdit (Vst::ParamID id, Vst::ParamValue value) override { return hostHandler.performEdit (id, value); }
    tresult endEdit (Vst::ParamID id) override { return hostHandler.endEdit (id); }

    void beginGesture (Vst::ParamID vstParamId)
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"bool shutdownModule()
{
"
"bool shutdownModule()
{
    quorvane::HostCallThread::end();
    quorvane::FrameworkHolds::moduleLeft();
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"bool initModule()
{
"
"bool initModule()
{
    quorvane::FrameworkHolds::moduleEntered();
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        SharedResourcePointer<MessageThread> messageThread;
       #endif

        *obj = nullptr;
"
"        SharedResourcePointer<MessageThread> messageThread;
       #endif

        quorvane::FrameworkHolds::dropOnHostThread(); // while this call holds the framework

        *obj = nullptr;
")

    # 4, 6 and 11: the edit controller's hold on the plug-in, its links and the host's handler.
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        if (auto* pluginInstance = getPluginInstance())
            pluginInstance->removeListener (this);

        audioProcessor = nullptr;

        return EditController::terminate();
"
"        hostHandler.set (nullptr); // first: a restart the host is answering may read what follows
        pluginLinks.cutAll();

        // A restart the host answers later than that waited reads the parameters and the plug-in
        // they point into: they stay while a call holds the controller, answering as before, until
        // the controller is initialized again or goes.
        if (controllerLife.isHeldByCalls())
        {
            pluginKeptForLateAnswer = true;
            EditController::setComponentHandler (nullptr);
            return ComponentBase::terminate();
        }

        {
            // Emptied here rather than by the base, which gives back the host's handler too, as
            // anything the host may call meanwhile must not find the list locked.
            const auto changing = parameterList.changing();
            parameters.removeAll();
        }
        pluginHandOff.handOff (audioProcessor);
        pluginHandOff.handOff (pluginOfEarlierLife);
        return EditController::terminate();
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        if (hostContext != context)
            hostContext = context;

        blueCatPatchwork |= isBlueCatHost (context);
"
"        if (hostContext != context)
            hostContext = context;

        blueCatPatchwork |= isBlueCatHost (context);

        // Initialized again after a terminate() that kept the plug-in for a late answer, which
        // may still read the parameters on another thread: they stay listed, and their plug-in
        // kept, until the new plug-in's replace them whole.
        if (std::exchange (pluginKeptForLateAnswer, false))
        {
            pluginOfEarlierLife = audioProcessor;
            audioProcessor = nullptr;
        }
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    REFCOUNT_METHODS (ComponentBase)\n"
"    uint32 PLUGIN_API addRef() override { return controllerLife.addRef(); }

    // The host's last release takes its handler back as terminate() does (a host may never call
    // it); the controller then goes, here or once its last holder drops it.
    uint32 PLUGIN_API release() override
    {
        return controllerLife.release ([this]
        {
            hostHandler.set (nullptr);
            EditController::setComponentHandler (nullptr);
            quorvane::FrameworkHolds::dropOnHostThread();
        });
    }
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
        pluginLinks.cutAll();
        pluginHandOff.handOff (audioProcessor);
        pluginHandOff.handOff (pluginOfEarlierLife);
        pluginHandOff.releaseHandedOff();
    }

    // The controller's end (ControllerLife). Ended after the host's release, on the thread of its
    // last holder, it goes there, but for its holds on the framework, which only the host's threads
    // may drop (FrameworkHolds).
    static void endWithLastHolder (void* owner, quorvane::ControllerLife::Ending where)
    {
        auto* controller = static_cast<JuceVST3EditController*> (owner);
        auto framework = where == quorvane::ControllerLife::Ending::afterHostsRelease ? controller->framework : nullptr;
        delete controller;
        if (framework != nullptr)
            quorvane::FrameworkHolds::handOver (std::move (framework));
    }
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    VSTComSmartPtr<JuceAudioProcessor> audioProcessor;\n\n    struct MidiController\n"
"    template <typename Listener>
    quorvane::PluginCallbackLink& linkToPlugin (Listener& listener) { return pluginLinks.make (audioProcessor->getCallbackLinks(), listener); }

    quorvane::LinksToPlugin pluginLinks;

    // What it holds of the framework, as the component does; shared, so that a controller ended on
    // a thread of ours hands it to a host's thread.
    struct Framework
    {
        ScopedJuceInitialiser_GUI libraryInitialiser;
       #if JUCE_LINUX || JUCE_BSD
        SharedResourcePointer<MessageThread> messageThread;
       #endif
    };
    const std::shared_ptr<Framework> framework { new Framework };

    quorvane::ControllerLife controllerLife { endWithLastHolder, this };
    quorvane::HostHandler hostHandler { pluginShouldBeMarkedDirtyFlag, controllerLife };
    quorvane::PluginHandOff<JuceAudioProcessor> pluginHandOff;
    bool pluginKeptForLateAnswer = false; // by terminate(), while a call held the controller
    VSTComSmartPtr<JuceAudioProcessor> pluginOfEarlierLife; // initialized again: what the list still points into
    quorvane::ParameterListLock parameterList;

    VSTComSmartPtr<JuceAudioProcessor> audioProcessor;

    struct MidiController
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"    JUCE_DECLARE_VST3_COM_REF_METHODS

    //==============================================================================
    enum InternalParameters
"
"    JUCE_DECLARE_VST3_COM_REF_METHODS

    bool releaseUnlessLast() noexcept { return quorvane::releaseUnlessLast (refCount); }
    quorvane::PluginCallbackLinks& getCallbackLinks() noexcept { return callbackLinks; }

    //==============================================================================
    enum InternalParameters
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    std::atomic<int> refCount { 0 };\n    std::unique_ptr<AudioProcessor> audioProcessor;\n"
        "    quorvane::PluginCallbackLinks callbackLinks; // declared first: the links go after the plug-in\n    std::atomic<int> refCount { 0 };\n    std::unique_ptr<AudioProcessor> audioProcessor;\n")

    # 5
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        ~LockedVSTComSmartPtr()
        {
            const MessageManagerLock mmLock;
"
"        ~LockedVSTComSmartPtr()
        {
            if (ptr.get() == nullptr)
                return;

            const MessageManagerLock mmLock;
")

    # 6
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "            parameter.addListener (this);\n"
        "            parameter.addListener (&editController.linkToPlugin (*this));\n")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"            lastLatencySamples = pluginInstance->getLatencySamples();

            pluginInstance->addListener (this);
"
"            lastLatencySamples = quorvane::toldLatencyOf (*pluginInstance);

            pluginInstance->addListener (&linkToPlugin (*this));
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "            auto latencySamples = pluginInstance->getLatencySamples();\n"
        "            auto latencySamples = quorvane::toldLatencyOf (*pluginInstance);\n")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "        return (Steinberg::uint32) jmax (0, getPluginInstance().getLatencySamples());\n"
        "        return (Steinberg::uint32) jmax (0, quorvane::toldLatencyOf (getPluginInstance()));\n")

    # 7
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);

            if (v != valueNormalized)
            {
                valueNormalized = v;
"
"        Vst::ParamValue getNormalizedOnAnyThread() const { return quorvane::AnyThreadValue::load (valueNormalized); }

        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);

            if (quorvane::AnyThreadValue::exchange (valueNormalized, v))
            {
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override\n"
"    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID tag) override
    {
        const auto reading = parameterList.reading();
        if (auto* param = dynamic_cast<Param*> (getParameterObject (tag)))
            return param->getNormalizedOnAnyThread();
        return EditController::getParamNormalized (tag);
    }

    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override
")

    # 13 and 14
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override\n"
"    tresult PLUGIN_API getParameterInfo (Steinberg::int32 paramIndex, Vst::ParameterInfo& info) override
    {
        const auto reading = parameterList.reading();
        if (auto* parameter = quorvane::parameterByIndex (parameters, paramIndex))
        {
            info = parameter->getInfo();
            return kResultTrue;
        }
        return kResultFalse;
    }

    // The other reads of the list a host makes, and its value set, as the base answers them.
    Steinberg::int32 PLUGIN_API getParameterCount() override
    {
        const auto reading = parameterList.reading();
        return EditController::getParameterCount();
    }

    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        const auto reading = parameterList.reading();
        return EditController::setParamNormalized (tag, value);
    }

    tresult PLUGIN_API getParamStringByValue (Vst::ParamID tag, Vst::ParamValue valueNormalized, Vst::String128 string) override
    {
        const auto reading = parameterList.reading();
        return EditController::getParamStringByValue (tag, valueNormalized, string);
    }

    tresult PLUGIN_API getParamValueByString (Vst::ParamID tag, Vst::TChar* string, Vst::ParamValue& valueNormalized) override
    {
        const auto reading = parameterList.reading();
        return EditController::getParamValueByString (tag, string, valueNormalized);
    }

    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID tag, Vst::ParamValue valueNormalized) override
    {
        const auto reading = parameterList.reading();
        return EditController::normalizedParamToPlain (tag, valueNormalized);
    }

    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID tag, Vst::ParamValue plainValue) override
    {
        const auto reading = parameterList.reading();
        return EditController::plainParamToNormalized (tag, plainValue);
    }

    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"            if (parameters.getParameterCount() <= 0)
            {
                auto n = audioProcessor->getParamIDs().size();
"
"            if (const auto changing = parameterList.changing(); parameters.getParameterCount() <= 0 || pluginOfEarlierLife != nullptr)
            {
                // The earlier life's parameters, if any, replaced whole.
                parameters.removeAll();
                pluginHandOff.handOff (pluginOfEarlierLife);

                auto n = audioProcessor->getParamIDs().size();
")

    # 8, 9 and 12
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;

        processSetup = newSetup;
        processContext.sampleRate = processSetup.sampleRate;

        getPluginInstance().setProcessingPrecision (newSetup.symbolicSampleSize == Vst::kSample64
                                                        ? AudioProcessor::doublePrecision
                                                        : AudioProcessor::singlePrecision);
        getPluginInstance().setNonRealtime (newSetup.processMode == Vst::kOffline);

        preparePlugin (processSetup.sampleRate, processSetup.maxSamplesPerBlock, CallPrepareToPlay::no);

        return kResultTrue;
    }
"
"        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue
            || ! quorvane::ProcessSetupGate::isPlayable (newSetup.sampleRate, newSetup.maxSamplesPerBlock))
            return kResultFalse;

        if (setupGate.takesNow (active, newSetup))
            takeSetUp (newSetup);

        return kResultTrue;
    }

    void takeSetUp (const Vst::ProcessSetup& newSetup)
    {
        adoptSetUp (newSetup);
        preparePlugin (processSetup.sampleRate, processSetup.maxSamplesPerBlock, CallPrepareToPlay::no);
        quorvane::tellRateSetUp (getPluginInstance(), processSetup.sampleRate);
    }

    void adoptSetUp (const Vst::ProcessSetup& newSetup)
    {
        processSetup = newSetup;
        processContext.sampleRate = processSetup.sampleRate;

        getPluginInstance().setProcessingPrecision (newSetup.symbolicSampleSize == Vst::kSample64
                                                        ? AudioProcessor::doublePrecision
                                                        : AudioProcessor::singlePrecision);
        getPluginInstance().setNonRealtime (newSetup.processMode == Vst::kOffline);
    }
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        const ScopeGuard scope { [&] { active = willBeActive; } };

        if (willBeActive)
        {
"
"        const ScopeGuard scope { [&] { active = willBeActive; } };
        const auto setUpWhileActive = setupGate.takeWaiting();

        if (willBeActive)
        {
            if (setUpWhileActive) // an activation prepares at it anyway
                adoptSetUp (*setUpWhileActive);

")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        else
        {
            getPluginInstance().releaseResources();
        }
"
"        else
        {
            getPluginInstance().releaseResources();

            if (setUpWhileActive)
                takeSetUp (*setUpWhileActive);
        }
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    bool active = false;\n"
        "    bool active = false;\n    quorvane::ProcessSetupGate setupGate;\n")

    # 10
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data);
            else jassertfalse;
"
"            const auto played = blockPieces.play (data, processContext, processSetup.symbolicSampleSize, [this] (Vst::ProcessData& piece)
            {
                if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (piece);
                else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (piece);
                else jassertfalse;
            });

            if (! played)
                return kResultFalse;
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
"        bufferMapper.prepare (bufferSize);
"
"        bufferMapper.prepare (bufferSize);
        blockPieces.prepare (p, bufferSize);
")
    quorvane_replace_once(wrapper juce_VST3_Wrapper.cpp
        "    ClientBufferMapper bufferMapper;\n"
        "    ClientBufferMapper bufferMapper;\n    quorvane::BlockPieces blockPieces;\n")

    quorvane_check_patched(common juce_VST3Common.h QUORVANE_VST3_COMMON_FORBIDDEN)
    quorvane_check_patched(wrapper juce_VST3_Wrapper.cpp QUORVANE_VST3_WRAPPER_FORBIDDEN)

    file(WRITE "${out_dir}/juce_VST3Common.h.new" "${common}")
    file(WRITE "${out_dir}/juce_VST3_Wrapper.cpp.new" "${wrapper}")
    file(WRITE "${out_dir}/juce_audio_plugin_client_VST3.cpp.new" "#include \"juce_VST3_Wrapper.cpp\"\n")
    foreach(name juce_VST3Common.h juce_VST3_Wrapper.cpp juce_audio_plugin_client_VST3.cpp)
        # Unchanged copies keep their time stamps, so reconfiguring rebuilds nothing.
        file(COPY_FILE "${out_dir}/${name}.new" "${out_dir}/${name}" ONLY_IF_DIFFERENT)
        file(REMOVE "${out_dir}/${name}.new")
    endforeach()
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
    # For the test of these checks.
    set_property(GLOBAL PROPERTY QUORVANE_VST3_WRAPPER_FILES "${wrapper_file}" "${common_file}")

    set(out_dir "${CMAKE_BINARY_DIR}/patched-juce")
    quorvane_patch_vst3_files("${wrapper_file}" "${common_file}" "${out_dir}" "${JUCE_VERSION}")

    list(TRANSFORM wrapper_sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$"
         "${out_dir}/juce_audio_plugin_client_VST3.cpp")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${wrapper_sources}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    # cmake -P, for the test of the checks: QUORVANE_CHECK_PATCHED names a patched wrapper to check
    # alone; otherwise QUORVANE_WRAPPER and QUORVANE_COMMON are patched into QUORVANE_OUT as the
    # files of JUCE QUORVANE_JUCE_VERSION.
    if(DEFINED QUORVANE_CHECK_PATCHED)
        file(READ "${QUORVANE_CHECK_PATCHED}" wrapper)
        quorvane_check_patched(wrapper "${QUORVANE_CHECK_PATCHED}" QUORVANE_VST3_WRAPPER_FORBIDDEN)
    else()
        quorvane_patch_vst3_files("${QUORVANE_WRAPPER}" "${QUORVANE_COMMON}" "${QUORVANE_OUT}" "${QUORVANE_JUCE_VERSION}")
    endif()
else()
    quorvane_patch_vst3_wrapper()
endif()

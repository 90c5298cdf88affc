# The VST3 wrapper patch (cmake/PatchedVst3Wrapper.cmake) refuses a framework it was not written
# for, and a patched copy that still holds what the patch takes out; it patches the framework's own
# files. Run as a test:
#   cmake -D PATCH=<the patch> -D WRAPPER=<the framework's juce_VST3_Wrapper.cpp>
#         -D COMMON=<its juce_VST3Common.h> -D WORK=<a scratch folder> -P this file
cmake_minimum_required(VERSION 3.25)

# Runs the patch as a script; its exit code and what it said, on one line.
function(run_patch code_var said_var)
    execute_process(COMMAND "${CMAKE_COMMAND}" ${ARGN} -P "${PATCH}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
    set(${code_var} "${code}" PARENT_SCOPE)
    set(${said_var} "${said}" PARENT_SCOPE)
endfunction()

function(expect_refused what expected)
    run_patch(code said ${ARGN})
    if(code EQUAL 0 OR NOT said MATCHES "${expected}")
        message(FATAL_ERROR "${what}: not refused as \"${expected}\": ${said}")
    endif()
endfunction()

function(expect_accepted what)
    run_patch(code said ${ARGN})
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${what}: refused: ${said}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/patched" "${WORK}/updated")

expect_accepted("JUCE 7.0.5's own files"
    -D QUORVANE_WRAPPER=${WRAPPER} -D QUORVANE_COMMON=${COMMON} -D QUORVANE_OUT=${WORK}/patched -D QUORVANE_JUCE_VERSION=7.0.5)
expect_accepted("the copy patched from them" -D QUORVANE_CHECK_PATCHED=${WORK}/patched/juce_VST3_Wrapper.cpp)

# The refusal names what the patch was written for, the Debian package version that has it, and
# what to do.
set(written_for "written for JUCE 7.0.5 as Debian's juce-modules-source 7.0.5\\+ds-1 has it.*apt-get install --reinstall juce-modules-source=7.0.5\\+ds-1.*check every change")
expect_refused("another version" "this is JUCE 7.0.6, not 7.0.5.*${written_for}"
    -D QUORVANE_WRAPPER=${WRAPPER} -D QUORVANE_COMMON=${COMMON} -D QUORVANE_OUT=${WORK}/updated -D QUORVANE_JUCE_VERSION=7.0.6)

# An update that keeps every text the patch looks for, and adds a path it does not cover.
file(READ "${WRAPPER}" wrapper)
file(WRITE "${WORK}/updated/juce_VST3_Wrapper.cpp" "${wrapper}\nstatic int added (juce::AudioProcessor& p) { return p.getLatencySamples(); }\n")
expect_refused("a wrapper with a path added" "updated/juce_VST3_Wrapper.cpp differs from the juce_VST3_Wrapper.cpp the patch was written for: its SHA-256 is [0-9a-f]+, not 394b2e7f.*${written_for}"
    -D QUORVANE_WRAPPER=${WORK}/updated/juce_VST3_Wrapper.cpp -D QUORVANE_COMMON=${COMMON} -D QUORVANE_OUT=${WORK}/updated
    -D QUORVANE_JUCE_VERSION=7.0.5)

# What a patched copy must not hold, as a change that missed it would leave it (each line without
# its semicolon, which would end a list element).
file(READ "${WORK}/patched/juce_VST3_Wrapper.cpp" patched)
set(leftovers
    "auto latency = pluginInstance->getLatencySamples()" "reads the framework's plain latency field"
    "if (auto* handler = componentHandler) handler->restartComponent (flags)" "calls the host's restartComponent"
    "ComponentRestarter restarter { *this }" "restarts the host through the framework's restarter"
    "pluginInstance->addListener (this)" "has the plug-in call the edit controller directly"
    "if (v != valueNormalized)" "reads a parameter's value as a plain double"
    "processAudio<float> (data)" "plays a host's block whole, however long"
    "REFCOUNT_METHODS (ComponentBase)" "ends the edit controller while a call into the host holds it")
set(index 0)
while(leftovers)
    list(POP_FRONT leftovers line expected)
    math(EXPR index "${index} + 1")
    file(WRITE "${WORK}/leftover${index}.cpp" "${patched}\n${line}\n")
    expect_refused("a copy left with \"${line}\"" "${expected}" -D QUORVANE_CHECK_PATCHED=${WORK}/leftover${index}.cpp)
endwhile()

#pragma once

#include "TarvexInstance.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <memory>

namespace tarvex
{
class DataModelDeviceBase;
class TarvexDataModel;
} // namespace tarvex

// The engine facade: everything a host program does with an engine goes through these functions,
// each given the host's owning holder of the instance.
//
// Calling order: construct the instance; set its latencyCallback; loadDocument; prepare; then per
// block write bpm, isPlaying, ppqPosition and liveHostValues, call setMacroValue for the host's own
// control sources, and process. The look-ups and addMacroControl follow each loadDocument.
namespace tarvexlib::TarvexCore
{
using InstanceHolder = std::unique_ptr<TarvexInstance>;

// Editing thread. Installs a stored document (binary XML: "VC2!", 32-bit little-endian length, XML
// text) after upgrading it, keeping the running "limiter", "enable" and "oversampling" settings;
// reads its control values ("PARAM" elements) into documentHostValues and renumbers its sources
// and targets. False, with nothing changed, for data without binary XML or a refused version.
bool loadDocument (InstanceHolder& holder, const void* data, size_t sizeInBytes);

// The host's prepare, release, reset and offline switch.
void prepare (InstanceHolder& holder, double sampleRate, int blockSize, int mainChannels, int sideChainChannels, bool nonRealtime);
void release (InstanceHolder& holder);
void reset (InstanceHolder& holder);
void setNonRealtime (InstanceHolder& holder, bool nonRealtime);

// Audio thread: the live host values go to the document, then the runtime processes the block in
// place (main channels, then side-chain channels).
void process (InstanceHolder& holder, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

// Audio thread (or after the last block): how many offline waits for media gave up at their limit,
// so that a render that went on without a file can say so.
int getOfflineWaitsExpired (InstanceHolder& holder);

// Likewise: how many offline waits ended on a file that does not answer.
int getOfflineWaitsUnanswered (InstanceHolder& holder);

// Audio thread: stores a value (unclamped) into a control source the host added with
// addMacroControl. False for the document's own sources, indices beyond "modsources" and sources
// of another type. Never waits, never allocates.
bool setMacroValue (InstanceHolder& holder, int modSourceIndex, float value);

// Editing thread: the index of the first element of "devices" (or "modsources") whose name is the
// given one; -1 when there is none. Also of a document of the host's own.
int findDeviceIndex (InstanceHolder& holder, const juce::String& name);
int findDeviceIndex (const tarvex::TarvexDataModel& document, const juce::String& name);
int findModSourceIndex (InstanceHolder& holder, const juce::String& name);

// Editing thread: the index in modTargets of the device's first modulation target with this key;
// -1 for a device index out of range or a target that is not there.
int findModTargetIndex (InstanceHolder& holder, int deviceIndex, const juce::String& parameterKey);

// The index in the device's child list of its first switch with this key; -1 for none and for the
// keys of the device's place and identity ("row", "col", "width", "height", "uuid").
int findBoolParameterIndex (InstanceHolder& holder, tarvex::DataModelDeviceBase* device, const juce::String& key);
int findBoolParameterIndex (tarvex::DataModelDeviceBase* device, const juce::String& key);

// Editing thread: adds a "Core Macro" source to "modsources" and an assignment of amount 1 from it
// to the modulation target; returns the new source's index for setMacroValue, or -1 (nothing
// added) for a bad target index. Each addition requests a rebuild.
int addMacroControl (InstanceHolder& holder, int modTargetIndex);
} // namespace tarvexlib::TarvexCore

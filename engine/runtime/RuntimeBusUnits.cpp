/*
 * Creates the nine fixed bus units once, each from its name and whether one instance serves every
 * voice, and copies plain pointers to them into a state; the pointers written by assignTo come
 * from get() and own nothing, so the units live as long as this object's Ptr members.
 */
#include "RuntimeBusUnits.h"

#include "RuntimeState.h"

namespace tarvex
{
namespace
{
    // The second constructor argument of each bus: true gives one instance shared by all voices,
    // false one instance per voice.
    constexpr bool shared = true;
    constexpr bool perVoice = false;

    // Names count from 1, so mixBuses[0] is "Mix Bus 1".
    RuntimeAudioBusUnit::Ptr makeMixBus (int number)
    {
        return new RuntimeAudioBusUnit ("Mix Bus " + juce::String (number), perVoice);
    }
} // namespace

RuntimeBusUnits::RuntimeBusUnits()
    : stereoIn (new RuntimeAudioInputBusUnit ("Stereo In Bus", shared)),
      sideChainIn (new RuntimeAudioInputBusUnit ("Sidechain In Bus", shared)),
      stereoOut (new RuntimeAudioOutputBusUnit ("Stereo Out Bus", shared)),
      auditionOut (new RuntimeAudioOutputBusUnit ("Audition Out Bus", shared)),
      voiceMain (new RuntimeAudioGainBusUnit ("Voice Main Bus", perVoice)),
      mixBuses { makeMixBus (1), makeMixBus (2), makeMixBus (3), makeMixBus (4) }
{
}

void RuntimeBusUnits::assignTo (RuntimeState& state) const
{
    state.stereoInBus = stereoIn.get();
    state.sideChainInBus = sideChainIn.get();
    state.stereoOutBus = stereoOut.get();
    state.auditionOutBus = auditionOut.get();
    state.voiceMainBus = voiceMain.get();

    for (size_t k = 0; k < mixBuses.size(); ++k)
        state.mixBuses[k] = mixBuses[k].get();
}
} // namespace tarvex

/*
 * Checks the macro modulation sources against the host's macro slots and a document's control
 * value. Each test drives a synth unit through the runtime fixture's block and sample steps, or
 * through direct commands, and reads its output. Together they fix three things: index clamping,
 * changes taking hold only at a block start, and a glide that closes 256 divided by the engine
 * rate of the remaining gap each sample.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelCoreMacroModSource.h"
#include "catalogue/sources/DataModelMacroModSource.h"
#include "units/sources/SynthCoreMacroModSource.h"
#include "units/sources/SynthMacroModSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
using MacroSource = RuntimeControlSource<DataModelMacroModSource, SynthMacroModSource>;
} // namespace

TEST (SynthMacroModSource, FollowsTheClampedMacroIndex)
{
    // Indices past either end clamp to the nearest slot: 7 reads slot 5 (0.6) and -1 reads slot 0
    // (0.1).
    const std::pair<int, float> cases[] { { 0, 0.1f }, { 3, 0.4f }, { 5, 0.6f }, { 7, 0.6f }, { -1, 0.1f } };

    for (const auto& [index, expected] : cases)
    {
        SCOPED_TRACE (index);
        // A fresh source for each case, so no glide state carries over from the previous index.
        MacroSource macro (1000);
        macro.context.hostValues.macro = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
        macro.source.getMacroIndex().committedValue = index; // as a stored document out of range might carry

        // The index and slot value are taken at a block start, so the block must run before
        // sampling.
        macro.block();
        EXPECT_EQ (macro.sample(), expected); // the first step after clearing lands on the value
    }
}

TEST (SynthMacroModSource, ChangesGlideAtSpeedOneAndArriveOnlyAtBlockStarts)
{
    MacroSource macro (1000, 44100.0);
    macro.block();
    ASSERT_EQ (macro.sample(), 0.0f);

    macro.context.hostValues.macro[0] = 1.0f;
    EXPECT_EQ (macro.sample(), 0.0f); // not before the next block

    macro.block();
    int samples = 0;

    // 1 - 1/e ≈ 0.632 is where a first-order glide stands after one time constant.
    while (macro.sample() < 1.0f - 1.0f / juce::MathConstants<float>::euler)
        ++samples;

    // 44100 / 256 ≈ 172.3, so about 172 samples stay below 0.632.
    EXPECT_NEAR (samples, 172, 1); // a time constant of 44100 / 256 samples
}

TEST (SynthCoreMacroModSource, StartsAtTheControlValueAndGlidesToItsChanges)
{
    // The holder keeps ownership, and the cast reference is valid only while it lives.
    DataModelModSourceBase::Ptr holder = createModSource (100000, emptyTree());
    auto& document = dynamic_cast<DataModelCoreMacroModSource&> (*holder);
    document.controlValue = 0.3f;

    const auto unit = document.createSynthUnit();
    // Before any bind, the first process already outputs the control value with no glide.
    runCommand (*unit, CommandIndex::process);
    EXPECT_EQ (unit->modulationOutputs[0], 0.3f);

    EngineContext context;
    context.setEngineRate (48000.0);
    unit->bind (context, nullptr, 0);
    // After clearIo the next process lands on the new value instead of gliding to it.
    unit->clearIo();

    document.controlValue = 0.8f;
    runCommand (*unit, CommandIndex::process);
    EXPECT_EQ (unit->modulationOutputs[0], 0.8f);

    document.controlValue = 0.0f;
    runCommand (*unit, CommandIndex::process);
    // One glide step toward 0 at 48000 Hz: 0.8 × (1 − 256/48000) ≈ 0.7957.
    EXPECT_NEAR (unit->modulationOutputs[0], 0.8f * (1.0f - 256.0f / 48000.0f), 1e-6f);

    // Publish copies the unit's current output into the document's outputValue.
    runCommand (*unit, CommandIndex::publish);
    EXPECT_EQ (document.outputValue, unit->modulationOutputs[0]);
}
} // namespace tarvex::test

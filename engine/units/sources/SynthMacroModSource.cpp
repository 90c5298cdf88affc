/*
 * update copies the selected host macro into followed once per block, and the registered smoother,
 * which reads followed, moves the output towards it each sample.
 */
#include "SynthMacroModSource.h"

#include "catalogue/sources/DataModelMacroModSource.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthMacroModSource::SynthMacroModSource (DataModelMacroModSource& source)
    : SynthModSourceBase (source, source.outputValue),
      macroIndex (source.getMacroIndex().committedValue),
      smoother (1, &followed)
{
    addSmoother (smoother);
    installDirectProcessCommand (*this);
}

void SynthMacroModSource::update()
{
    // Index 9 reads the last macro, and -1 reads the first.
    const auto index = juce::jlimit (0, HostValues::numMacros - 1, (int) macroIndex);
    followed = context->hostValues.macro[(size_t) index];
}
} // namespace tarvex

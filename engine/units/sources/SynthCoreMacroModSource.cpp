/*
 * Ties the macro source to its model's output value and control value, registering a smoother on
 * the control value before installing the direct process command.
 */
#include "SynthCoreMacroModSource.h"

#include "catalogue/sources/DataModelCoreMacroModSource.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthCoreMacroModSource::SynthCoreMacroModSource (DataModelCoreMacroModSource& source)
    : SynthModSourceBase (source, source.outputValue),
      controlValue (source.controlValue),
      smoother (1, nullptr, source.controlValue)
{
    addSmoother (smoother);
    installDirectProcessCommand (*this);
}
} // namespace tarvex

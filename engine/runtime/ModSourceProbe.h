#pragma once

#include <vector>

namespace tarvex
{
class DataModelUnitBase;

// Records a modulation source's output 1 as voice 0's runtime unit of it holds it after each
// engine-rate sample, so that a tool can show a source without routing it into audio. It only
// observes: the graph plays exactly as without it.
//
// Sized before it is attached (Runtime::attachProbe); the audio thread writes only into that room
// and drops what does not fit. Read back between blocks on the thread that processes.
class ModSourceProbe
{
public:
    // capacity: the most engine-rate samples one block may run (block size x oversampling factor).
    ModSourceProbe (const DataModelUnitBase& source, int capacity);

    const DataModelUnitBase& getSource() const noexcept { return source; }

    // The values of the last block, one per engine-rate sample; 0 while the graph plays no unit
    // of the source.
    const float* getValues() const noexcept { return values.data(); }
    int getNumValues() const noexcept { return numValues; }

    //==============================================================================
    // Audio thread.
    void beginBlock() noexcept { numValues = 0; }

    void record (float value) noexcept
    {
        if (numValues < (int) values.size())
            values[(size_t) numValues++] = value;
    }

private:
    const DataModelUnitBase& source;
    std::vector<float> values;
    int numValues = 0;
};
} // namespace tarvex

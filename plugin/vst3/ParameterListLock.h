#pragma once

#include <mutex>
#include <shared_mutex>

namespace quorvane
{
// The VST3 edit controller's list of parameters, which a host reads on any of its threads, against
// the list's change: a controller initialized again empties it and lists its new plug-in's
// parameters while an answer of its earlier life (a late answer to a restart) may still read it on
// another thread. Each read finds the old list or the new one whole, never one half emptied or
// filled, nor a parameter freed. None of these calls is made on the audio thread.
class ParameterListLock
{
public:
    [[nodiscard]] std::shared_lock<std::shared_mutex> reading() const { return std::shared_lock<std::shared_mutex> (mutex); }
    [[nodiscard]] std::unique_lock<std::shared_mutex> changing() { return std::unique_lock<std::shared_mutex> (mutex); }

private:
    mutable std::shared_mutex mutex;
};
} // namespace quorvane

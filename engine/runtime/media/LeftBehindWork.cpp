#include "LeftBehindWork.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace tarvex::SampleFileManager
{
namespace
{
    struct Kept
    {
        std::mutex mutex;
        std::vector<SampleEntry::Ptr> entries;
    };

    // Never destroyed: a worker left behind may end, and let go of its entry, while static objects
    // are going.
    Kept& kept()
    {
        static auto* const instance = new Kept();
        return *instance;
    }
} // namespace

bool LeftBehindWork::keep (const SampleEntry::Ptr& entry)
{
    auto& k = kept();
    const std::lock_guard<std::mutex> lock (k.mutex);
    // Under the lock: a worker that ends the work now marks the entry out of work before it takes
    // the lock to let go of it, so either it is seen out of work here or it finds it kept.
    if (entry == nullptr || ! entry->isInWork())
        return false;
    try
    {
        k.entries.push_back (entry);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false; // a later cache then reads the file anew
    }
}

SampleEntry::Ptr LeftBehindWork::take (const juce::String& name)
{
    auto& k = kept();
    const std::lock_guard<std::mutex> lock (k.mutex);
    const auto found = std::find_if (k.entries.begin(), k.entries.end(), [&name] (const auto& e) { return e->name == name; });
    if (found == k.entries.end())
        return nullptr;
    auto entry = std::move (*found);
    k.entries.erase (found);
    return entry;
}

void LeftBehindWork::release (const SampleEntry* entry)
{
    auto& k = kept();
    SampleEntry::Ptr released; // let go of after the lock
    {
        const std::lock_guard<std::mutex> lock (k.mutex);
        const auto found = std::find_if (k.entries.begin(), k.entries.end(), [entry] (const auto& e) { return e.get() == entry; });
        if (found == k.entries.end())
            return;
        released = std::move (*found);
        k.entries.erase (found);
    }
}

int LeftBehindWork::getNumKept()
{
    auto& k = kept();
    const std::lock_guard<std::mutex> lock (k.mutex);
    return (int) k.entries.size();
}
} // namespace tarvex::SampleFileManager

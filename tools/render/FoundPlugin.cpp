#include "FoundPlugin.h"

#include "CommandLineText.h"
#include "ProcEntry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace quorvane::render
{
namespace
{
    // The C library knows a loaded module by every name it was loaded by, and finds one by its name
    // before it looks at any file, so a name under /proc/self/fd that an earlier module was loaded
    // by would give that module again: each module found is loaded through a descriptor number
    // that no module here was loaded through before.
    int descriptorNeverLoadedThrough (int descriptor)
    {
        static std::mutex mutex;
        static int lowestUnused = 0;
        const std::lock_guard<std::mutex> lock (mutex);
        const auto copy = ::fcntl (descriptor, F_DUPFD_CLOEXEC, lowestUnused);
        if (copy >= 0)
            lowestUnused = copy + 1;
        return copy;
    }

    // Why the C library would not load the module, naming it as found rather than by the entry loaded
    // (which shows as it is); it may name other files, the module's own choice of libraries.
    juce::String loaderError (const std::string& entry, const juce::String& module)
    {
        const auto* text = ::dlerror();
        return text != nullptr ? tools::shownArgument (tools::argumentText (text)).replace (entry, module) : module + " could not be loaded";
    }

    // Where JUCE's VST3 hosting (JUCE 7.0.5, DLLHandleCache::getDLLFileFromBundle) looks for the
    // module of the bundle at bundlePath.
    juce::File modulePathIn (const juce::File& bundlePath)
    {
        struct utsname system {};
        const juce::String machine = ::uname (&system) == 0 ? system.machine : "";
        return bundlePath.getChildFile ("Contents").getChildFile (machine + "-linux").getChildFile (bundlePath.getFileNameWithoutExtension() + ".so");
    }
} // namespace

FoundPlugin FoundPlugin::find (const juce::String& bundleName)
{
    FoundPlugin found;
    found.bundle = tools::FoundFile::find (bundleName, tools::FileOptionKind::bundle);
    const auto name = found.bundle.getName();
    if (found.bundle.getProblem() != tools::FoundFile::Problem::none)
    {
        found.error = "no VST3 plug-in found in " + name + ": " + found.bundle.getReason();
        found.exitCode = found.bundle.failureCode();
        return found;
    }

    juce::String why;
    found.frameworkPath = found.bundle.getPath (why);
    if (found.frameworkPath.isEmpty())
    {
        found.error = "cannot load the plug-in in " + name + ": " + why;
        return found;
    }
    const juce::File bundlePath (found.frameworkPath);
    if (! bundlePath.hasFileExtension (".vst3"))
    {
        found.error = "no VST3 plug-in found in " + name + ": a VST3 bundle's name ends in .vst3";
        return found;
    }

    const auto module = modulePathIn (bundlePath);
    found.module = found.bundle.findInside (module.getRelativePathFrom (bundlePath));
    if (found.module.getProblem() != tools::FoundFile::Problem::none)
    {
        found.error = "no VST3 plug-in found in " + name + ": " + found.module.getName() + ": " + found.module.getReason();
        found.exitCode = found.module.failureCode();
    }
    return found;
}

std::unique_ptr<FoundPlugin::Hold> FoundPlugin::load (juce::String& why) const
{
    jassert (wasFound());
    const auto modulePath = modulePathIn (juce::File (frameworkPath)).getFullPathName();
    const auto replaced = [&] { return "its module " + module.getName() + " was replaced after it was found, and is not loaded"; };

    const auto copy = descriptorNeverLoadedThrough (module.getDescriptor());
    if (copy < 0)
    {
        why = std::strerror (errno);
        return nullptr;
    }
    const auto entry = tools::procEntry (copy);
    if (! entry)
    {
        ::close (copy);
        // Loaded by JUCE by its name alone: only while that name leads to the module found.
        const auto now = tools::FoundFile::find (modulePath, tools::FileOptionKind::file);
        const auto& status = now.getStatus();
        const auto& found = *module.getStatus();
        if (! status || status->st_dev != found.st_dev || status->st_ino != found.st_ino)
        {
            why = replaced();
            return nullptr;
        }
        return std::make_unique<Hold> (frameworkPath, nullptr, nullptr);
    }

    // As JUCE loads modules (juce::DynamicLibrary).
    auto* const loaded = ::dlopen (entry->c_str(), RTLD_LOCAL | RTLD_NOW);
    ::close (copy);
    if (loaded == nullptr)
    {
        why = loaderError (*entry, module.getName());
        return nullptr;
    }
    auto* const byPath = ::dlopen (modulePath.toRawUTF8(), RTLD_LOCAL | RTLD_NOW | RTLD_NOLOAD);
    if (byPath != loaded)
    {
        why = byPath == nullptr ? replaced() : "another module was loaded here by the path of its module, " + tools::shownArgument (modulePath);
        if (byPath != nullptr)
            ::dlclose (byPath);
        ::dlclose (loaded);
        return nullptr;
    }
    return std::make_unique<Hold> (frameworkPath, loaded, byPath);
}

FoundPlugin::Hold::~Hold()
{
    for (auto* handle : handles)
        if (handle != nullptr)
            ::dlclose (handle);
}
} // namespace quorvane::render

#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::test
{
// Who a built tool runs as. Root ignores permission bits, so a test of what an ordinary user may
// or may not write runs the tool as "nobody" when the tests themselves run as root (as CI does),
// or, where "nobody" cannot reach the build (a checkout in root's home), as root without any
// capabilities, which holds root to permission bits as it does any user.
struct ToolUser
{
    uid_t uid;
    gid_t gid;
    bool withoutCapabilities = false;

    // The user the tests run as, unless that is root: then one that can read filesItNeeds.
    static ToolUser ordinary (const juce::StringArray& filesItNeeds)
    {
        if (::geteuid() != 0)
            return { ::geteuid(), ::getegid() };
        const ToolUser nobody { 65534, 65534 };
        std::vector<std::string> paths;
        for (const auto& file : filesItNeeds)
            paths.push_back (file.toStdString());
        const auto child = ::fork();
        if (child == 0)
        {
            auto reachable = nobody.become();
            for (const auto& path : paths)
                reachable = reachable && ::access (path.c_str(), R_OK) == 0;
            ::_exit (reachable ? 0 : 1);
        }
        int status = -1;
        const auto reached = child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
        return reached ? nobody : ToolUser { 0, 0, true };
    }

    bool switchesUser() const { return uid != ::geteuid() || gid != ::getegid(); }

    // In a child between fork and exec: takes on this user; false when it could not.
    bool become() const
    {
        if (switchesUser() && (::setgroups (0, nullptr) != 0 || ::setgid (gid) != 0 || ::setuid (uid) != 0))
            return false;
        // An empty bounding set leaves root no capability after exec.
        for (int capability = 0; withoutCapabilities && capability <= 63; ++capability)
            if (::prctl (PR_CAPBSET_DROP, capability, 0, 0, 0) != 0 && errno != EINVAL)
                return false;
        return true;
    }
};

struct ToolOptions
{
    std::optional<ToolUser> user {};            // another user than the test's own, or the test's
    bool terminal = false;                      // standard output and error on a terminal rather than a pipe
    int standardOutput = -1;                    // a descriptor standard output goes to instead (standard error stays)
    int workingFolder = -1;                     // a descriptor of the folder it starts in, instead of the test's
    std::optional<rlim_t> fileSizeLimit {};     // as "ulimit -f" sets it, in bytes
    std::optional<rlim_t> addressSpaceLimit {}; // as "ulimit -v" sets it, in bytes

    // A folder mounted over /proc, in a mount namespace of the tool's own, as a sandbox or build
    // root without the kernel's /proc has it; empty for an empty one (a new tmpfs). Needs root (see
    // canMountOverProc); the tool exits with 125 where it cannot be made.
    std::optional<std::string> procFolder {};
};

// Whether ToolOptions::procFolder can be had here (the tests run as root, or may make mount namespaces).
inline bool canMountOverProc()
{
    const auto child = ::fork();
    if (child == 0)
        ::_exit (::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                         && ::mount ("none", "/proc", "tmpfs", 0, nullptr) == 0
                     ? 0
                     : 1);
    int status = -1;
    return child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

// A built tool run as its own process, its standard output and error read together, either
// through a pipe or through a terminal (where the tools show their progress line). It starts with
// no signal blocked and SIGXFSZ and SIGPIPE at their defaults, whatever the test process does with
// them, so that a tool must handle a file-size limit and a reader gone itself.
class ToolProcess
{
public:
    ToolProcess (const juce::String& program, const juce::StringArray& args, const ToolOptions& options = {})
        : ToolProcess (program, bytesOf (args), options)
    {
    }

    // The arguments as bytes, UTF-8 or not, as a shell passes them.
    ToolProcess (const juce::String& program, std::vector<std::string> args, const ToolOptions& options)
    {
        std::vector<std::string> strings { program.toStdString() };
        strings.insert (strings.end(), std::make_move_iterator (args.begin()), std::make_move_iterator (args.end()));
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        // Another user gets a home of its own kind: none at all, as "nobody" has.
        const auto switchUser = options.user && options.user->switchesUser();
        std::vector<std::string> environment;
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (! switchUser || std::string (*variable).rfind ("HOME=", 0) != 0)
                environment.emplace_back (*variable);
        if (switchUser)
            environment.emplace_back ("HOME=/nonexistent");
        std::vector<char*> envp;
        for (auto& s : environment)
            envp.push_back (s.data());
        envp.push_back (nullptr);

        int childEnd = -1;
        std::string terminalName;
        if (options.terminal)
        {
            reader = ::posix_openpt (O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (reader < 0 || ::grantpt (reader) != 0 || ::unlockpt (reader) != 0)
            {
                notStarted ("a terminal");
                return;
            }
            terminalName = ::ptsname (reader);
        }
        else
        {
            int ends[2];
            if (::pipe2 (ends, O_CLOEXEC) != 0)
            {
                notStarted ("a pipe");
                return;
            }
            reader = ends[0];
            childEnd = ends[1];
        }

        pid = ::fork();
        if (pid == 0)
        {
            // Only calls that are safe between fork and exec from here on.
            if (options.terminal)
            {
                ::setsid();
                childEnd = ::open (terminalName.c_str(), O_RDWR);
            }
            const auto nothing = ::open ("/dev/null", O_RDONLY);
            const auto output = options.standardOutput >= 0 ? options.standardOutput : childEnd;
            if (childEnd < 0 || nothing < 0 || ::dup2 (nothing, 0) < 0 || ::dup2 (output, 1) < 0 || ::dup2 (childEnd, 2) < 0)
                ::_exit (126);
            sigset_t none;
            ::sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);
            ::signal (SIGXFSZ, SIG_DFL);
            ::signal (SIGPIPE, SIG_DFL);
            if (const rlimit limit { options.fileSizeLimit.value_or (0), options.fileSizeLimit.value_or (0) };
                options.fileSizeLimit && ::setrlimit (RLIMIT_FSIZE, &limit) != 0)
                ::_exit (126);
            if (const rlimit limit { options.addressSpaceLimit.value_or (0), options.addressSpaceLimit.value_or (0) };
                options.addressSpaceLimit && ::setrlimit (RLIMIT_AS, &limit) != 0)
                ::_exit (126);
            if (options.procFolder
                && (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || (options.procFolder->empty() ? ::mount ("none", "/proc", "tmpfs", 0, nullptr)
                                                    : ::mount (options.procFolder->c_str(), "/proc", nullptr, MS_BIND, nullptr))
                           != 0))
                ::_exit (125);
            // Taken before the user is: the folder's way may be closed to that user.
            if (options.workingFolder >= 0 && ::fchdir (options.workingFolder) != 0)
                ::_exit (126);
            if (options.user && ! options.user->become())
                ::_exit (126);
            ::execve (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
        if (pid < 0)
            notStarted ("a process");
        if (childEnd >= 0)
            ::close (childEnd);
    }

    ~ToolProcess()
    {
        if (running())
            kill (SIGKILL);
        finish();
        if (reader >= 0)
            ::close (reader);
    }

    ToolProcess (const ToolProcess&) = delete;
    ToolProcess& operator= (const ToolProcess&) = delete;

    bool started() const { return pid > 0; }
    bool running() const { return pid > 0 && ! exitStatus; }

    // Reads its output until text has come, or until it ends (or timeoutMs has passed, unless it
    // is -1); true when the text came.
    bool waitForOutput (const juce::String& text, int timeoutMs = -1)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! output.contains (text))
        {
            if (timeoutMs >= 0)
            {
                pollfd readable { reader, POLLIN, 0 };
                const auto left = (int) (end - juce::Time::getMillisecondCounterHiRes());
                if (left <= 0)
                    return false;
                if (::poll (&readable, 1, left) <= 0)
                    continue;
            }
            if (! readMore())
                return false;
        }
        return true;
    }

    void kill (int signal) const
    {
        if (running())
            ::kill (pid, signal);
    }

    // Reads all of its output and waits for it to end: its exit code, or -1 when a signal ended it.
    int finish()
    {
        while (readMore())
        {
        }
        if (running())
        {
            int status = 0;
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            exitStatus = status;
        }
        return exitStatus && WIFEXITED (*exitStatus) ? WEXITSTATUS (*exitStatus) : -1;
    }

    // As finish(), for a tool that may fail to end: false when it has not ended within timeoutMs
    // (it is left running then). Its output may stay open after it ends (held by a process it
    // left), so its end is what counts: the output is read as far as it has come.
    bool finishWithin (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (running() && juce::Time::getMillisecondCounterHiRes() < end)
        {
            pollfd readable { reader, POLLIN, 0 };
            if (reader >= 0 && ! outputEnded && ::poll (&readable, 1, 10) > 0)
                readMore();
            else if (outputEnded)
                ::usleep (10000);

            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
                exitStatus = status;
        }

        for (pollfd readable { reader, POLLIN, 0 }; reader >= 0 && ! outputEnded && ::poll (&readable, 1, 0) > 0;)
            if (! readMore())
                break;
        return ! running();
    }

    int exitCode() const { return exitStatus && WIFEXITED (*exitStatus) ? WEXITSTATUS (*exitStatus) : -1; }

    bool endedBy (int signal) const { return exitStatus && WIFSIGNALED (*exitStatus) && WTERMSIG (*exitStatus) == signal; }

    // Why the exit code is -1, for a failure's message: the tool did not start, or a signal ended
    // it; empty otherwise.
    juce::String whyNoExitCode() const
    {
        if (! started())
            return startFailure;
        if (exitStatus && WIFSIGNALED (*exitStatus))
            return "ended by signal " + juce::String (WTERMSIG (*exitStatus)) + " (" + juce::String (::strsignal (WTERMSIG (*exitStatus))) + ")";
        return {};
    }
    pid_t getPid() const { return pid; }

    juce::String output; // standard output and error, as far as read

private:
    static std::vector<std::string> bytesOf (const juce::StringArray& args)
    {
        std::vector<std::string> bytes;
        for (const auto& arg : args)
            bytes.push_back (arg.toStdString());
        return bytes;
    }

    void notStarted (const char* what)
    {
        startFailure = juce::String ("not started: no ") + what + " for it (" + juce::String (std::strerror (errno)) + ")";
    }

    // False at the end of its output (a terminal reports the end as an error).
    bool readMore()
    {
        if (reader < 0 || outputEnded)
            return false;
        char buffer[4096];
        const auto count = ::read (reader, buffer, sizeof (buffer));
        if (count < 0 && errno == EINTR)
            return true;
        if (count <= 0)
        {
            outputEnded = true;
            return false;
        }
        output += juce::String::fromUTF8 (buffer, (int) count);
        return true;
    }

    int reader = -1;
    pid_t pid = -1;
    std::optional<int> exitStatus;
    bool outputEnded = false;
    juce::String startFailure;
};

// A tool's whole run: its exit code (-1 when it did not start or a signal ended it) and output,
// followed by why there is no exit code, where there is none.
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

// Runs process to its end.
inline ToolRun finishRun (ToolProcess& process, const juce::String& program)
{
    if (! process.started())
        return { -1, process.whyNoExitCode() };
    const auto exitCode = process.finish();
    const auto why = process.whyNoExitCode();
    return { exitCode, why.isEmpty() ? process.output : process.output + "[" + program + " " + why + "]\n" };
}

inline ToolRun runTool (const juce::String& program, const juce::StringArray& args, const ToolOptions& options = {})
{
    ToolProcess process (program, args, options);
    return finishRun (process, program);
}

// The same with the arguments as bytes, UTF-8 or not (file names as a shell passes them).
inline ToolRun runToolOnBytes (const juce::String& program, std::vector<std::string> args, const ToolOptions& options = {})
{
    ToolProcess process (program, std::move (args), options);
    return finishRun (process, program);
}
} // namespace quorvane::test

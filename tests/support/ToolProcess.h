#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::test
{
// Who a built tool runs as. Root ignores permission bits, so a test of what an ordinary user may
// or may not write runs the tool as "nobody" when the tests themselves run as root (as CI does).
struct ToolUser
{
    uid_t uid;
    gid_t gid;

    static ToolUser ordinary() { return ::geteuid() == 0 ? ToolUser { 65534, 65534 } : ToolUser { ::geteuid(), ::getegid() }; }
    bool isSelf() const { return uid == ::geteuid() && gid == ::getegid(); }
};

struct ToolOptions
{
    std::optional<ToolUser> user; // another user than the test's own, or the test's
    bool terminal = false;        // standard output and error on a terminal rather than a pipe
};

// A built tool run as its own process, its standard output and error read together, either
// through a pipe or through a terminal (where the tools show their progress line).
class ToolProcess
{
public:
    ToolProcess (const juce::String& program, const juce::StringArray& args, const ToolOptions& options = {})
    {
        std::vector<std::string> strings { program.toStdString() };
        for (const auto& arg : args)
            strings.push_back (arg.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        // Another user gets a home of its own kind: none at all, as "nobody" has.
        const auto switchUser = options.user && ! options.user->isSelf();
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
                return;
            terminalName = ::ptsname (reader);
        }
        else
        {
            int ends[2];
            if (::pipe2 (ends, O_CLOEXEC) != 0)
                return;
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
            if (childEnd < 0 || nothing < 0 || ::dup2 (nothing, 0) < 0 || ::dup2 (childEnd, 1) < 0 || ::dup2 (childEnd, 2) < 0)
                ::_exit (126);
            if (switchUser && (::setgroups (0, nullptr) != 0 || ::setgid (options.user->gid) != 0 || ::setuid (options.user->uid) != 0))
                ::_exit (126);
            ::execve (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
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

    // Reads its output until text has come, or until it ends; true when the text came.
    bool waitForOutput (const juce::String& text)
    {
        while (! output.contains (text))
            if (! readMore())
                return false;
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

    bool endedBy (int signal) const { return exitStatus && WIFSIGNALED (*exitStatus) && WTERMSIG (*exitStatus) == signal; }
    pid_t getPid() const { return pid; }

    juce::String output; // standard output and error, as far as read

private:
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
};

// A tool's whole run: its exit code (-1 when it did not start or a signal ended it) and output.
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

inline ToolRun runTool (const juce::String& program, const juce::StringArray& args, const ToolOptions& options = {})
{
    ToolProcess process (program, args, options);
    if (! process.started())
        return {};
    const auto exitCode = process.finish();
    return { exitCode, process.output };
}
} // namespace quorvane::test

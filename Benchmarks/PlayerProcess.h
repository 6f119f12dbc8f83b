#pragma once
// Starting the built player (or any program) as a child process for the
// process-level benchmarks: its environment with some variables replaced, and
// its standard output and errors on a pipe the benchmark reads.

#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace benchprocess
{
/// A new folder below /tmp named after prefix ("/tmp/<prefix>-XXXXXX"), or
/// an empty string when none could be made.
inline std::string MakeScratchFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    const char* made = mkdtemp(&pattern[0]);
    return made != nullptr ? std::string(made) : std::string();
}

/// This process's environment without the entries that start with one of
/// replaced ("HOME=", "ORVEL_SAMPLE_", ...), followed by added.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& replaced,
                                                const std::vector<std::string>& added)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        bool keep = true;
        for (const std::string& prefix : replaced)
            keep = keep && std::strncmp(*e, prefix.c_str(), prefix.size()) != 0;
        if (keep)
            env.emplace_back(*e);
    }
    env.insert(env.end(), added.begin(), added.end());
    return env;
}

/// Starts args[0] with args and env, its standard output and errors on a
/// pipe whose read end goes to readEnd. Returns 0 and sets pid, or the error
/// number of what failed (nothing is left open then).
inline int SpawnWithOutputOnPipe(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                 pid_t& pid, int& readEnd)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0)
    {
        close(fds[0]);
        return spawned;
    }
    readEnd = fds[0];
    return 0;
}
} // namespace benchprocess

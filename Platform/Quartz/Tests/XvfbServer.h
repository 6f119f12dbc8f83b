#pragma once

// A private Xvfb for one test process: the server picks a free display number
// itself (-displayfd), DISPLAY is set to it, and the server ends when the test
// process does (parent-death signal), so the process's X connections stay
// valid until its very end. Tests that need X call Shared() before anything
// opens a display and skip when Xvfb is missing or does not start in time.

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class XvfbServer
{
private:
    explicit XvfbServer(const char* screen = "1280x1024x24")
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // The child only makes async-signal-safe calls before exec: another
        // thread may hold an allocator lock at the fork, so it allocates nothing.
        const std::string fd = std::to_string(fds[1]);
        m_Pid = fork();
        if (m_Pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() == 1)
                _exit(1);
            close(fds[0]);
            // The server keeps nothing of the test process but the display
            // pipe: its output goes nowhere and every other inherited file is
            // closed, so a server (or a helper it runs) still ending after the
            // test process never holds the test runner's output pipe open (a
            // passed test would wait for it until its timeout).
            const int devNull = open("/dev/null", O_RDWR);
            if (devNull >= 0)
            {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
            }
            if (fds[1] > STDERR_FILENO + 1)
                close_range(STDERR_FILENO + 1, (unsigned)fds[1] - 1, 0);
            close_range((unsigned)fds[1] + 1, ~0u, 0);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                  "-noreset", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        if (m_Pid < 0)
        {
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd p = {fds[0], POLLIN, 0};
        for (int waited = 0; waited < 30000;)
        {
            if (poll(&p, 1, 500) <= 0)
            {
                waited += 500;
                continue;
            }
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty())
            return;
        m_Display = ":" + number;
        setenv("DISPLAY", m_Display.c_str(), 1);
    }

public:
    /// The process's server, started on first use and never stopped before exit.
    static XvfbServer& Shared()
    {
        static XvfbServer* server = new XvfbServer();
        return *server;
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return !m_Display.empty(); }
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

/*
 * Runs a Python HTTP server as a child process for the tests and builds the URLs that lead to it.
 * Start launches the script and learns the port from the first line it prints, Url puts that port
 * and the scheme in front of a path, and Stop ends the child and removes its temporary files. One
 * shared server is started on first use and deleted after the last test.
 */
#include "Runtime/WebRequest/Tests/WebTestServer.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#ifndef ORVEL_WEB_TEST_SERVER_SCRIPT
// The default path is relative, so it works only if the tests run from the folder that contains
// Runtime. The build can define another.
#define ORVEL_WEB_TEST_SERVER_SCRIPT "Runtime/WebRequest/Tests/web_test_server.py"
#endif

namespace
{
// Runs a command with its output discarded and waits for it. Only a normal exit with code 0 counts
// as success; a child killed by a signal does not.
bool RunQuiet(const std::vector<std::string>& args)
{
    // Everything the child needs is made before the fork: another thread may
    // hold an allocator lock then, so the child allocates nothing.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
        {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execvp(argv[0], argv.data());
        // Reached only if the program could not be started. _exit leaves out the exit handlers and
        // buffered output copied from the parent.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}

bool WebTestServer::Start(bool tls, const std::string& archivePath, const std::string& logPath)
{
    // Makes a second Start valid: the old child and its certificate folder go before the fields
    // are set anew.
    Stop();
    m_Tls = tls;
    std::vector<std::string> args = { "python3", ORVEL_WEB_TEST_SERVER_SCRIPT };
    if (tls)
    {
        m_TempDir = testsupport::MakeTemporaryFolder("orvel-web-tls");
        if (m_TempDir.empty())
            return false;
        std::string cert = m_TempDir + "/cert.pem", key = m_TempDir + "/key.pem";
        if (!RunQuiet({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-keyout", key, "-out", cert }))
            return false;
        args.insert(args.end(), { "--tls", cert, key });
    }
    if (!archivePath.empty())
        args.insert(args.end(), { "--archive", archivePath });
    if (!logPath.empty())
        args.insert(args.end(), { "--log", logPath });

    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // Everything the child needs is made before the fork (see RunQuiet).
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Nothing of the tests' environment may send the server's traffic elsewhere.
    std::vector<char*> envp;
    // The lengths 11 and 12 include the equals sign, so only these two exact names are dropped.
    // The remaining entries still point into the environment of this process.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "http_proxy=", 11) != 0 && std::strncmp(*e, "https_proxy=", 12) != 0)
            envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent must close its copy of the write end. Otherwise a child that dies early would not
    // show as end of file, and the loop below would run until the deadline.
    close(fds[1]);
    m_Pid = pid;

    // The first line is the port; wait for it with a generous deadline.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd p = { fds[0], POLLIN, 0 };
        // Waits half a second at most, so the deadline is checked again even if the server prints
        // nothing.
        int r = poll(&p, 1, 500);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        char buffer[64];
        ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        line.append(buffer, (size_t)n);
    }
    close(fds[0]);
    // An empty or non-numeric line gives 0, which is handled as a failed start, so the child is
    // stopped again.
    m_Port = atoi(line.c_str());
    if (m_Port <= 0)
    {
        Stop();
        return false;
    }
    return true;
}

void WebTestServer::Stop()
{
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGTERM);
        int status = 0;
        while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        // With the pid reset, another Stop skips the kill and cannot hit an unrelated process that
        // was given the same number.
        m_Pid = -1;
    }
    m_Port = 0;
    testsupport::RemoveTree(m_TempDir);
    m_TempDir.clear();
}

std::string WebTestServer::Url(const std::string& path) const
{
    char prefix[64];
    snprintf(prefix, sizeof(prefix), "%s://127.0.0.1:%d", m_Tls ? "https" : "http", m_Port);
    return prefix + path;
}

namespace
{
WebTestServer* sServer = nullptr;

class WebTestServerEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete sServer;
        sServer = nullptr;
    }
};

// Registered before the tests run; the server itself starts on first use.
::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new WebTestServerEnvironment);
}

WebTestServer& GetWebTestServer()
{
    // Later calls return the same server, so tests share whatever state it keeps.
    if (sServer == nullptr)
    {
        (void)sEnvironment;
        sServer = new WebTestServer;
        sServer->Start();
    }
    return *sServer;
}

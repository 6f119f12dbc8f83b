#pragma once

#include <string>
#include <sys/types.h>

/// A local HTTP (or HTTPS) server for the tests: the Python script
/// web_test_server.py, listening on 127.0.0.1 on a port the system chooses.
class WebTestServer
{
public:
    WebTestServer() : m_Pid(-1), m_Port(0) {}
    ~WebTestServer() { Stop(); }
    WebTestServer(const WebTestServer&) = delete;
    WebTestServer& operator=(const WebTestServer&) = delete;

    /// Starts the server; with tls, over a one-day self-signed certificate
    /// made in a fresh temporary folder. archivePath (optional) is served at
    /// /archive; with logPath every request adds a line "METHOD /path" to that file.
    bool Start(bool tls = false, const std::string& archivePath = std::string(),
               const std::string& logPath = std::string());
    void Stop();

    int GetPort() const { return m_Port; }
    /// "http://127.0.0.1:PORT" + path (https for a TLS server).
    std::string Url(const std::string& path) const;

private:
    pid_t m_Pid;
    int m_Port;
    bool m_Tls = false;
    std::string m_TempDir;
};

/// The shared plain server of the running test program (started once).
WebTestServer& GetWebTestServer();

using OrvelEngine;

// The master server in "Network" (the pair case's FakeMasterServer on
// 127.0.0.1 at ORVEL_SAMPLE_MASTER_PORT). The server registers its game once
// it runs and logs every master server event; it is done once the master
// server gave it its identifier (event 3). The client asks for the host list
// each second until it holds a host (at most MaxRequests times: both players
// start together), logs the first host and its port, and hands that port to
// the legacy half, which connects to it. Without a master server port the
// half has nothing to do.
public class NetworkMasterServer : NetworkHalf
{
    public const string GameType = "OrvelSample";
    const int MaxRequests = 20;

    /// The listed host's port once the client has the host list, else -1.
    public static int ListedPort = -1;
    /// Whether the legacy half waits for the listed port before connecting.
    public static bool Used() { return PortFrom("ORVEL_SAMPLE_MASTER_PORT") > 0; }

    bool m_Server;
    bool m_Client;
    bool m_Registered;
    int m_Requests;
    float m_NextRequest;

    void Start()
    {
        ListedPort = -1;
        string role = Role();
        int port = PortFrom("ORVEL_SAMPLE_MASTER_PORT");
        if ((role != "server" && role != "client") || port < 0)
        {
            ReportDone();
            return;
        }
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = port;
        if (role == "server")
            m_Server = true;
        else
            m_Client = true;
    }

    void Update()
    {
        if (IsDone)
            return;
        if (m_Server && !m_Registered && Network.isServer)
        {
            m_Registered = true;
            MasterServer.RegisterHost(GameType, "Network scene", "sample");
        }
        if (m_Client && Time.realtimeSinceStartup >= m_NextRequest)
            Request();
    }

    void Request()
    {
        if (m_Requests >= MaxRequests)
        {
            Debug.Log("Network: host list empty after " + m_Requests + " requests");
            ReportDone();
            return;
        }
        ++m_Requests;
        m_NextRequest = Time.realtimeSinceStartup + 1.0f;
        MasterServer.RequestHostList(GameType);
    }

    void OnMasterServerEvent(MasterServerEvent masterEvent)
    {
        if (m_Server)
        {
            Debug.Log("Network: master event " + (int)masterEvent);
            if (masterEvent == MasterServerEvent.RegistrationSucceeded)
                ReportDone();
            return;
        }
        if (!m_Client || IsDone || masterEvent != MasterServerEvent.HostListReceived)
            return;
        HostData[] hosts = MasterServer.PollHostList();
        if (hosts.Length == 0)
            return;
        HostData host = hosts[0];
        Debug.Log("Network: host list " + hosts.Length + " name " + host.gameName + " players " + host.connectedPlayers + "/" +
                  host.playerLimit);
        Debug.Log("Network: host port " + host.port);
        ListedPort = host.port;
        ReportDone();
    }
}

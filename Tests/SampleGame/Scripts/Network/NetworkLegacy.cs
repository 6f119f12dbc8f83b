using OrvelEngine;

// The legacy networking half of "Network". The server sets the password
// "orvel", starts a server for 4 players on ORVEL_SAMPLE_NET_PORT and logs its
// start and each player's arrival and departure; it is done once its player
// has left. The client first connects with the wrong password and logs the
// refusal, then connects with "orvel" and logs the player it became; once the
// scene's other halves are done it disconnects and logs why it was
// disconnected, and is done.
public class NetworkLegacy : NetworkHalf
{
    const string Password = "orvel";

    bool m_Server;
    bool m_Client;
    int m_Port = -1;
    bool m_RetryDue;
    bool m_Connected;
    bool m_Leaving;
    bool m_WaitingForHost;

    void Start()
    {
        string role = Role();
        if (role != "server" && role != "client")
        {
            ReportDone();
            return;
        }
        m_Port = PortFrom("ORVEL_SAMPLE_NET_PORT");
        if (m_Port < 0)
        {
            Debug.Log("Network: legacy no port");
            ReportDone();
            return;
        }
        if (role == "server")
        {
            m_Server = true;
            Network.incomingPassword = Password;
            NetworkConnectionError result = Network.InitializeServer(4, m_Port, false);
            if (result != NetworkConnectionError.NoError)
            {
                Debug.Log("Network: legacy server error " + (int)result);
                ReportDone();
            }
            return;
        }
        m_Client = true;
        // With a master server the client connects to the port of the host it lists.
        m_WaitingForHost = NetworkMasterServer.Used();
        if (!m_WaitingForHost)
            Connect("wrong");
    }

    void Connect(string password)
    {
        NetworkConnectionError result = Network.Connect("127.0.0.1", m_Port, password);
        if (result != NetworkConnectionError.NoError)
        {
            Debug.Log("Network: legacy connect error " + (int)result);
            ReportDone();
        }
    }

    void Update()
    {
        if (!m_Client || IsDone)
            return;
        if (m_WaitingForHost)
        {
            if (NetworkMasterServer.ListedPort < 0)
                return;
            m_WaitingForHost = false;
            m_Port = NetworkMasterServer.ListedPort;
            Connect("wrong");
        }
        if (m_RetryDue)
        {
            m_RetryDue = false;
            Connect(Password);
        }
        if (m_Connected && !m_Leaving && OthersDone())
        {
            m_Leaving = true;
            Network.Disconnect(200);
        }
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        if (m_Server)
            Debug.Log("Network: server initialized " + player);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Debug.Log("Network: player connected " + player);
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Debug.Log("Network: player disconnected " + player);
        if (m_Server)
            ReportDone();
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        Debug.Log("Network: failed to connect " + (int)error);
        if (error == NetworkConnectionError.InvalidPassword && !m_RetryDue && !m_Connected)
            m_RetryDue = true;
        else
            ReportDone();
    }

    void OnConnectedToServer()
    {
        m_Connected = true;
        Debug.Log("Network: connected as player " + Network.player + " of " + Network.connections.Length);
    }

    void OnDisconnectedFromServer(NetworkDisconnection reason)
    {
        Debug.Log("Network: disconnected " + (int)reason);
        if (m_Client)
            ReportDone();
    }
}

using OrvelEngine;

// The cube "Mover" of "Network", whose network view (scene view id 1, reliable
// delta compressed) observes its transform. Once a player is connected the
// server moves the cube along x by 0.01 a frame, at 50 frames a second, from 0
// to 2 and then holds it, logging each move ("Network: server cube x=<x>"); on
// its 50th move it network-instantiates the prefab "Token" (the field token)
// and logs the new view's id. The client logs each position it receives
// ("Network: client cube x=<x>") and, once the cube is at 2, calls "Report" on
// the server through the cube's view, which logs the call. The token's script
// (NetworkToken) logs its arrival on both peers; the client then calls
// "TokenSeen" through the token's view and the server destroys the token on
// both peers. A peer is done once its token is gone and the report was made
// (client) or logged (server).
public class NetworkLegacyMover : NetworkHalf
{
    const int Moves = 200;
    const int TokenMove = 50;
    const float Step = 0.01f;
    const float End = 2.0f;
    const int ServerFrameRate = 50;

    public GameObject token;

    static NetworkLegacyMover s_Current;
    bool m_Server;
    bool m_Client;
    int m_Moves;
    float m_SeenX;
    bool m_Reported;
    bool m_TokenGone;

    void Start()
    {
        s_Current = this;
        string role = Role();
        m_Server = role == "server";
        m_Client = role == "client";
        if (!m_Server && !m_Client)
        {
            ReportDone();
            return;
        }
        m_SeenX = transform.position.x;
        // Batch players run as fast as they can: the server's frames pace the
        // moves so that the state messages (15 a second) see many of them. A
        // frame rate holds only without waiting for vertical blanks.
        if (m_Server)
        {
            QualitySettings.vSyncCount = 0;
            Application.targetFrameRate = ServerFrameRate;
        }
    }

    void Update()
    {
        if (IsDone)
            return;
        if (m_Server)
            Move();
        else if (m_Client)
            Watch();
        if (m_TokenGone && m_Reported)
            ReportDone();
    }

    void Move()
    {
        if (m_Moves == Moves || Network.connections.Length == 0)
            return;
        m_Moves++;
        float x = m_Moves * Step;
        transform.position = new Vector3(x, 0.0f, 0.0f);
        Debug.Log("Network: server cube x=" + SampleDriver.Invariant(x, "F5"));
        if (m_Moves == TokenMove)
        {
            Object made = Network.Instantiate(token, new Vector3(0.0f, 1.0f, 0.0f), Quaternion.identity, 0);
            NetworkView view = made is GameObject ? (NetworkView)((GameObject)made).GetComponent(typeof(NetworkView)) : null;
            Debug.Log("Network: instantiated Token view " + (view != null ? view.viewID.ToString() : "none"));
        }
    }

    void Watch()
    {
        Vector3 position = transform.position;
        if (position.x == m_SeenX)
            return;
        m_SeenX = position.x;
        Debug.Log("Network: client cube x=" + SampleDriver.Invariant(position.x, "F5"));
        if (!m_Reported && System.Math.Abs(position.x - End) <= 0.0001f)
        {
            m_Reported = true;
            networkView.RPC("Report", RPCMode.Server, 42, "from client", position);
        }
    }

    [RPC]
    void Report(int number, string text, Vector3 position, NetworkMessageInfo info)
    {
        Debug.Log("Network: RPC Report " + number + " " + text + " x=" + SampleDriver.Invariant(position.x, "F5") + " sender " +
                  info.sender);
        m_Reported = true;
    }

    /// The token of this peer was destroyed.
    public static void TokenGone()
    {
        if (s_Current != null)
            s_Current.m_TokenGone = true;
    }
}

// The script of the network-instantiated prefab "Token".
public class NetworkToken : DizoDadurized
{
    bool m_Arrived;

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        m_Arrived = true;
        Debug.Log("Network: Token arrived view " + networkView.viewID + " sender " + info.sender);
        if (Network.isClient)
            networkView.RPC("TokenSeen", RPCMode.Server);
    }

    [RPC]
    void TokenSeen(NetworkMessageInfo info)
    {
        Debug.Log("Network: token seen by " + info.sender);
        Network.Destroy(info.networkView);
    }

    void OnDestroy()
    {
        if (!m_Arrived)
            return;
        Debug.Log("Network: token destroyed");
        NetworkLegacyMover.TokenGone();
    }
}

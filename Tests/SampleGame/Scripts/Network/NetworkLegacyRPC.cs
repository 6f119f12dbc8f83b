using System.Globalization;
using OrvelEngine;

// The legacy networking's RPC and instantiation half of "Network", on an
// object with a network view (scene view id 3). Once its player has
// connected, the server calls "ServerSays" on that player; the client logs
// the call and answers with "ClientAnswers" to the server, which logs the
// answer and network-instantiates the prefab "Token" (the field token). The
// token's script (NetworkToken) logs its arrival on both peers; the client
// then calls "TokenSeen" through the token's own view, and the server destroys
// the token on both peers through the view the call arrived at. Each peer is done once its token
// is gone.
public class NetworkLegacyRPC : NetworkHalf
{
    public GameObject token;

    static NetworkLegacyRPC s_Current;
    bool m_Server;
    bool m_Called;
    NetworkView m_View;

    void Start()
    {
        s_Current = this;
        string role = Role();
        if (role != "server" && role != "client")
        {
            ReportDone();
            return;
        }
        m_Server = role == "server";
        m_View = (NetworkView)gameObject.GetComponent(typeof(NetworkView));
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        if (!m_Server || m_Called)
            return;
        m_Called = true;
        m_View.RPC("ServerSays", player, "hello", 7);
    }

    [RPC]
    void ServerSays(string text, int number, NetworkMessageInfo info)
    {
        Debug.Log("Network: rpc " + text + " " + number + " from " + info.sender);
        m_View.RPC("ClientAnswers", RPCMode.Server, "thanks", new Vector3(1.5f, 2.0f, -3.0f));
    }

    [RPC]
    void ClientAnswers(string text, Vector3 value, NetworkMessageInfo info)
    {
        Debug.Log("Network: rpc " + text + " " + Coordinates(value) + " from " + info.sender);
        Object made = Network.Instantiate(token, new Vector3(0.0f, 1.0f, 0.0f), new Quaternion(0.0f, 0.0f, 0.0f, 1.0f), 0);
        Debug.Log("Network: instantiated " + (made != null ? made.name : "nothing"));
    }

    /// The token of this peer was destroyed.
    public static void TokenGone()
    {
        if (s_Current != null)
            s_Current.ReportDone();
    }

    public static string Coordinates(Vector3 v)
    {
        return v.x.ToString("0.0", CultureInfo.InvariantCulture) + " " + v.y.ToString("0.0", CultureInfo.InvariantCulture) + " " +
               v.z.ToString("0.0", CultureInfo.InvariantCulture);
    }
}

// The script of the network-instantiated prefab "Token".
public class NetworkToken : DizoDadurized
{
    bool m_Arrived;

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        m_Arrived = true;
        Debug.Log("Network: token arrived at " + NetworkLegacyRPC.Coordinates(transform.position) + " from " + info.sender);
        if (Network.isClient)
            ((NetworkView)gameObject.GetComponent(typeof(NetworkView))).RPC("TokenSeen", RPCMode.Server);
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
        NetworkLegacyRPC.TokenGone();
    }
}

using System.Globalization;
using OrvelEngine;

// The legacy networking's RPC half of "Network", on an object with a network
// view (scene view id 3). Once its player has connected, the server calls
// "ServerSays" on that player; the client logs the call and answers with
// "ClientAnswers" to the server, which logs the answer. Each peer is done
// once its part of the exchange is over.
public class NetworkLegacyRPC : NetworkHalf
{
    bool m_Server;
    bool m_Called;
    NetworkView m_View;

    void Start()
    {
        string role = Role();
        if (role != "server" && role != "client")
        {
            ReportDone();
            return;
        }
        m_Server = role == "server";
        m_View = networkView;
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
        ReportDone();
    }

    [RPC]
    void ClientAnswers(string text, Vector3 value, NetworkMessageInfo info)
    {
        Debug.Log("Network: rpc " + text + " " + Coordinates(value) + " from " + info.sender);
        ReportDone();
    }

    static string Coordinates(Vector3 v)
    {
        return v.x.ToString("0.0", CultureInfo.InvariantCulture) + " " + v.y.ToString("0.0", CultureInfo.InvariantCulture) + " " +
               v.z.ToString("0.0", CultureInfo.InvariantCulture);
    }
}

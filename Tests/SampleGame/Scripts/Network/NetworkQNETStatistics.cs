using OrvelEngine;
using OrvelEngine.Networking;

// What the server of the QNET half reports once the numbers have come in:
// the client's address and port as the transport knows them, the
// connection's round-trip time and the messages counted as incoming.
public partial class NetworkQNET
{
    void LogTransferStatistics(int connection)
    {
        int port;
        ulong network;
        ushort node;
        byte error;
        string address = NetworkTransport.GetConnectionInfo(m_Host, connection, out port, out network, out node, out error);
        Debug.Log("Network: QNET peer " + address + " port " + port);
        Debug.Log("Network: QNET rtt " + NetworkTransport.GetCurrentRtt(m_Host, connection, out error));
        Debug.Log("Network: QNET incoming " + NetworkTransport.GetCurrentIncomingMessageAmount());
    }
}

using OrvelEngine;
using OrvelEngine.Networking;

// The QNET half of "Network". The server adds a host on 127.0.0.1 at
// ORVEL_SAMPLE_QNET_PORT with one reliable sequenced channel and 4
// connections; the client adds one on a port the system picks and connects.
// On its connect event the client sends the numbers 0 to MessageCount - 1,
// 4 bytes each (big-endian), as many a frame as the send queue takes; the
// server checks each against the next one expected and, once all have come
// in order, sends one byte back. Then both exchange a burst (NetworkQNETBurst.cs),
// after which the client disconnects. Each side logs its disconnect event,
// shuts the transport down and is done.
public partial class NetworkQNET : NetworkHalf
{
    public const int MessageCount = 1000;
    const int ConnectionCount = 4;

    bool m_Active;
    bool m_Server;
    int m_Host = -1;
    int m_Connection = -1;
    // Client: the next number to send. Server: the next number expected.
    int m_Next;
    bool m_OutOfOrder;
    bool m_ReplyDue;
    readonly byte[] m_Buffer = new byte[64];

    void Start()
    {
        string role = Role();
        if (role != "server" && role != "client")
        {
            ReportDone();
            return;
        }
        m_Server = role == "server";
        int port = m_Server ? PortFrom("ORVEL_SAMPLE_QNET_PORT") : 0;
        if (port < 0)
        {
            Debug.Log("Network: QNET no port");
            ReportDone();
            return;
        }
        NetworkTransport.InitWithNoParameters();
        ConnectionConfig config = new ConnectionConfig();
        config.AddChannel(QosType.ReliableSequenced);
        m_Host = NetworkTransport.AddHost(new HostTopology(config, ConnectionCount), port, "127.0.0.1");
        if (m_Host < 0)
        {
            Debug.Log("Network: QNET no host");
            Finish();
            return;
        }
        m_Active = true;
        if (m_Server)
            return;
        byte error;
        int serverPort = PortFrom("ORVEL_SAMPLE_QNET_PORT");
        NetworkTransport.Connect(m_Host, "127.0.0.1", serverPort, 0, out error);
        if (error != (byte)NetworkError.Ok)
        {
            Debug.Log("Network: QNET connect failed error " + error);
            Finish();
        }
    }

    void Update()
    {
        if (!m_Active)
            return;
        while (m_Active)
        {
            int host, connection, channel, size;
            byte error;
            NetworkEventType type = (NetworkEventType)NetworkTransport.Receive(out host, out connection, out channel, m_Buffer,
                                                                               m_Buffer.Length, out size, out error);
            if (type == NetworkEventType.Nothing)
                break;
            if (type == NetworkEventType.ConnectEvent)
            {
                m_Connection = connection;
                Debug.Log("Network: QNET connect " + connection);
            }
            else if (type == NetworkEventType.DataEvent)
                Received(connection, size);
            else if (type == NetworkEventType.DisconnectEvent)
            {
                Debug.Log("Network: QNET disconnect " + connection + " error " + error);
                Finish();
            }
        }
        if (m_Active && !m_Server && m_Connection >= 0)
            SendNumbers();
        if (m_Active && m_ReplyDue)
            m_ReplyDue = !SendReply();
        if (m_Active && m_Connection >= 0)
            UpdateBurst();
    }

    void Received(int connection, int size)
    {
        if (size == BurstMessageSize || (size == 1 && m_Buffer[0] == BurstDone))
        {
            BurstReceived(connection, size);
            return;
        }
        if (!m_Server)
        {
            // The server's reply: the numbers arrived, the burst begins.
            StartBurst();
            return;
        }
        int number = size == 4 ? (m_Buffer[0] << 24) | (m_Buffer[1] << 16) | (m_Buffer[2] << 8) | m_Buffer[3] : -1;
        if (number != m_Next && !m_OutOfOrder)
        {
            m_OutOfOrder = true;
            Debug.Log("Network: QNET out of order at " + m_Next);
        }
        if (++m_Next == MessageCount && !m_OutOfOrder)
        {
            Debug.Log("Network: QNET received " + MessageCount + " in order");
            LogTransferStatistics(connection);
            m_ReplyDue = true;
        }
    }

    void SendNumbers()
    {
        byte[] message = new byte[4];
        while (m_Next < MessageCount)
        {
            message[0] = (byte)(m_Next >> 24);
            message[1] = (byte)(m_Next >> 16);
            message[2] = (byte)(m_Next >> 8);
            message[3] = (byte)m_Next;
            byte error;
            NetworkTransport.Send(m_Host, m_Connection, 0, message, message.Length, out error);
            if (error == (byte)NetworkError.NoResources)
                return;
            if (error != (byte)NetworkError.Ok)
            {
                Debug.Log("Network: QNET send failed at " + m_Next + " error " + error);
                m_Next = MessageCount + 1;
                return;
            }
            if (++m_Next == MessageCount)
                Debug.Log("Network: QNET sent " + MessageCount);
        }
    }

    bool SendReply()
    {
        byte error;
        NetworkTransport.Send(m_Host, m_Connection, 0, new byte[] {1}, 1, out error);
        if (error == (byte)NetworkError.NoResources)
            return false;
        if (error != (byte)NetworkError.Ok)
            Debug.Log("Network: QNET reply failed error " + error);
        return true;
    }

    void Finish()
    {
        m_Active = false;
        NetworkTransport.Shutdown();
        ReportDone();
    }
}

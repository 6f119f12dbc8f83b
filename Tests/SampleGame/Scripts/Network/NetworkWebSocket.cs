using System.Collections.Generic;
using OrvelEngine;
using OrvelEngine.Networking;

// The WebSocket half of "Network", played by a player of role "ws" against
// the pair case's client (ws_client.py): a WebSocket host on 127.0.0.1 at
// ORVEL_SAMPLE_WS_PORT with 3 default connections (ids 1 and 2). Every
// message comes back on its channel and connection (in order: a send the
// host refuses for now is tried again next frame), except "close" on channel
// 0, which disconnects its connection. Once connection 1 has gone the half
// logs what it echoed, removes the host and shuts the transport down.
public class NetworkWebSocket : NetworkHalf
{
    const int ConnectionCount = 3;
    const int WsHostId = 65534;

    struct Echo
    {
        public int connection;
        public int channel;
        public byte[] bytes;
    }

    bool m_Active;
    readonly byte[] m_Buffer = new byte[4096];
    readonly Queue<Echo> m_Echoes = new Queue<Echo>();
    int m_Messages;
    int m_Bytes;

    void Start()
    {
        if (Role() != "ws")
        {
            ReportDone();
            return;
        }
        int port = PortFrom("ORVEL_SAMPLE_WS_PORT");
        if (port < 0)
        {
            Debug.Log("Network: WS no port");
            ReportDone();
            return;
        }
        NetworkTransport.InitWithNoParameters();
        ConnectionConfig config = new ConnectionConfig();
        config.AddChannel(QosType.Reliable);
        int host = NetworkTransport.AddWebsocketHost(new HostTopology(config, ConnectionCount), port, "127.0.0.1");
        Debug.Log("Network: WS host " + host);
        if (host != WsHostId)
        {
            NetworkTransport.Shutdown();
            ReportDone();
            return;
        }
        m_Active = true;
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
                Debug.Log("Network: WS connect " + connection);
            else if (type == NetworkEventType.DataEvent)
                Received(connection, channel, size);
            else if (type == NetworkEventType.DisconnectEvent)
            {
                Debug.Log("Network: WS disconnect " + connection + " error " + error);
                if (connection == 1)
                    Finish();
            }
        }
        if (m_Active)
            SendEchoes();
    }

    void Received(int connection, int channel, int size)
    {
        if (channel == 0 && size == 5 && m_Buffer[0] == 'c' && m_Buffer[1] == 'l' && m_Buffer[2] == 'o' &&
            m_Buffer[3] == 's' && m_Buffer[4] == 'e')
        {
            byte error;
            NetworkTransport.Disconnect(WsHostId, connection, out error);
            return;
        }
        Echo echo = new Echo();
        echo.connection = connection;
        echo.channel = channel;
        echo.bytes = new byte[size];
        System.Array.Copy(m_Buffer, echo.bytes, size);
        m_Echoes.Enqueue(echo);
    }

    void SendEchoes()
    {
        while (m_Echoes.Count > 0)
        {
            Echo echo = m_Echoes.Peek();
            byte error;
            NetworkTransport.Send(WsHostId, echo.connection, echo.channel, echo.bytes, echo.bytes.Length, out error);
            if (error == (byte)NetworkError.NoResources)
                return;
            m_Echoes.Dequeue();
            if (error != (byte)NetworkError.Ok)
            {
                Debug.Log("Network: WS echo failed error " + error);
                continue;
            }
            ++m_Messages;
            m_Bytes += echo.bytes.Length;
        }
    }

    void Finish()
    {
        m_Active = false;
        Debug.Log("Network: WS echoed " + m_Messages + " messages " + m_Bytes + " bytes");
        Debug.Log("Network: WS host removed " + NetworkTransport.RemoveHost(WsHostId));
        NetworkTransport.Shutdown();
        ReportDone();
    }
}

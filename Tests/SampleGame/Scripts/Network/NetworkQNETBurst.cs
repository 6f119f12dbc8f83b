using OrvelEngine;
using OrvelEngine.Networking;

// The burst of the QNET half: once the first numbers have come in order, the
// client and then the server (on the first burst message it gets) each send
// BurstCount messages of 5 bytes (a tag and the number, big-endian) on the
// reliable sequenced channel, as many a frame as the send queue takes. Each
// side checks every number against the next one expected (once each, in
// order) and logs "Network: burst <n> received in <ms> ms", timed from the
// first burst message it got. A side that has sent and received everything
// says so with one byte; the client disconnects once it has the server's.
// Meanwhile the pair's CTest sends the server's host malformed and oversized
// datagrams from a socket of its own (qnet_junk.py), which the host refuses.
public partial class NetworkQNET
{
    public const int BurstCount = 10000;
    const int BurstMessageSize = 5;
    const byte BurstTag = 0xB5;
    const byte BurstDone = 2;

    bool m_Bursting;
    int m_BurstSent;
    int m_BurstExpected;
    bool m_BurstOutOfOrder;
    float m_BurstStart = -1.0f;
    bool m_DoneSent;
    bool m_PeerDone;
    readonly byte[] m_BurstMessage = new byte[BurstMessageSize];

    void StartBurst()
    {
        if (m_Bursting)
            return;
        m_Bursting = true;
        Debug.Log("Network: QNET burst start");
    }

    void BurstReceived(int connection, int size)
    {
        if (size == 1)
        {
            m_PeerDone = true;
            return;
        }
        StartBurst();
        if (m_BurstStart < 0.0f)
            m_BurstStart = Time.realtimeSinceStartup;
        int number = m_Buffer[0] == BurstTag
                         ? (m_Buffer[1] << 24) | (m_Buffer[2] << 16) | (m_Buffer[3] << 8) | m_Buffer[4]
                         : -1;
        if (number != m_BurstExpected && !m_BurstOutOfOrder)
        {
            m_BurstOutOfOrder = true;
            Debug.Log("Network: QNET burst out of order at " + m_BurstExpected + " got " + number);
        }
        if (++m_BurstExpected == BurstCount && !m_BurstOutOfOrder)
        {
            int milliseconds = (int)((Time.realtimeSinceStartup - m_BurstStart) * 1000.0f);
            Debug.Log("Network: burst " + BurstCount + " received in " + milliseconds + " ms");
        }
    }

    void UpdateBurst()
    {
        if (!m_Bursting)
            return;
        while (m_BurstSent < BurstCount)
        {
            m_BurstMessage[0] = BurstTag;
            m_BurstMessage[1] = (byte)(m_BurstSent >> 24);
            m_BurstMessage[2] = (byte)(m_BurstSent >> 16);
            m_BurstMessage[3] = (byte)(m_BurstSent >> 8);
            m_BurstMessage[4] = (byte)m_BurstSent;
            byte error;
            NetworkTransport.Send(m_Host, m_Connection, 0, m_BurstMessage, BurstMessageSize, out error);
            if (error == (byte)NetworkError.NoResources)
                return;
            if (error != (byte)NetworkError.Ok)
            {
                Debug.Log("Network: QNET burst send failed at " + m_BurstSent + " error " + error);
                m_BurstSent = BurstCount;
                return;
            }
            ++m_BurstSent;
        }
        if (!m_DoneSent && m_BurstExpected >= BurstCount)
        {
            byte error;
            NetworkTransport.Send(m_Host, m_Connection, 0, new byte[] {BurstDone}, 1, out error);
            if (error == (byte)NetworkError.NoResources)
                return;
            if (error != (byte)NetworkError.Ok)
                Debug.Log("Network: QNET burst done failed error " + error);
            m_DoneSent = true;
        }
        if (!m_Server && m_DoneSent && m_PeerDone)
        {
            byte error;
            NetworkTransport.Disconnect(m_Host, m_Connection, out error);
            m_Bursting = false;
        }
    }
}

using OrvelEngine;

// The legacy networking's outside services in "Network". The client measures
// one ICMP echo to the loopback and logs its round trip once it is done; a
// ping that never finishes (no ICMP socket on the machine) is given up after
// a few seconds with a line the check reports. The server has nothing to do.
public class NetworkLegacyServices : NetworkHalf
{
    const float PingLimitSeconds = 10.0f;

    Ping m_Ping;
    float m_Started;

    void Start()
    {
        if (Role() != "client")
        {
            ReportDone();
            return;
        }
        m_Ping = new Ping("127.0.0.1");
        m_Started = Time.realtimeSinceStartup;
    }

    void Update()
    {
        if (m_Ping == null || IsDone)
            return;
        if (m_Ping.isDone)
        {
            Debug.Log("Network: ping done " + m_Ping.time);
            Finish();
        }
        else if (Time.realtimeSinceStartup - m_Started > PingLimitSeconds)
        {
            Debug.Log("Network: legacy ping not done");
            Finish();
        }
    }

    void Finish()
    {
        m_Ping.DestroyPing();
        ReportDone();
    }
}

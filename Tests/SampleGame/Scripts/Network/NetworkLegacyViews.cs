using OrvelEngine;

// The network views of "Network": this object carries one view observing its
// transform (scene view id 4) and one observing this script (scene view id 2),
// which serializes the number of steps the object moved. Once a player is
// connected the server moves the object along x by 0.01 a step, a step every
// 1/50 s of real time, from 0 to 2, and logs each step ("Network: view server
// <x> <steps>"); the state messages carry both values to the client, which
// logs each change it receives ("Network: view state <x> <steps>") and is done
// once the last step arrived.
public class NetworkLegacyViews : NetworkHalf
{
    const int Steps = 200;
    const float StepSeconds = 0.02f;

    bool m_Server;
    bool m_Client;
    int m_Steps;
    float m_LastStep;
    float m_SeenX = -1.0f;
    int m_SeenSteps = -1;

    void Start()
    {
        string role = Role();
        m_Server = role == "server";
        m_Client = role == "client";
        if (!m_Server && !m_Client)
            ReportDone();
    }

    void Update()
    {
        if (IsDone)
            return;
        if (m_Server)
            Step();
        else if (m_Client)
            Watch();
    }

    void Step()
    {
        float now = Time.realtimeSinceStartup;
        if (Network.connections.Length == 0 || now - m_LastStep < StepSeconds)
            return;
        m_LastStep = now;
        m_Steps++;
        float x = m_Steps * 0.01f;
        transform.position = new Vector3(x, 0.0f, 0.0f);
        Debug.Log("Network: view server " + SampleDriver.Invariant(x, "F5") + " " + m_Steps);
        if (m_Steps == Steps)
            ReportDone();
    }

    void Watch()
    {
        float x = transform.position.x;
        if (x == m_SeenX && m_Steps == m_SeenSteps)
            return;
        m_SeenX = x;
        m_SeenSteps = m_Steps;
        Debug.Log("Network: view state " + SampleDriver.Invariant(x, "F5") + " " + m_Steps);
        if (m_Steps == Steps && x > 2.0f - 0.00001f && x < 2.0f + 0.00001f)
            ReportDone();
    }

    void OnSerializeNetworkView(BitStream stream)
    {
        stream.Serialize(ref m_Steps);
    }
}

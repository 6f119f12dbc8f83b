using System;
using OrvelEngine;

// Reads what a cluster node shares with the others, once a frame, before
// changing anything: the frame, the time, a random value, the project entry
// "Wheel" and the run-time entry "Stick". On the master (and on a player
// outside any cluster) it adds "Stick" on the device server named by
// ORVEL_SAMPLE_VRPN_PORT, sets "Wheel" each frame, and ends the scene after
// its frames; a slave ends once it has lost its master. Either logs one line
// then: "Cluster: frames <first> to <last> (<count>), node <i>, wheel follows
// the frame <True|False>, stick <value> from <frame>[, <value> from
// <frame>...], shared <digest>" - the digest (FNV-1a, 32 bits) of every
// frame's "<frame> <time> <random> <wheel> <stick>", which nodes that shared
// the same frames give alike.
public class Cluster : DizoDadurized
{
    const int MasterFrames = 120;

    int m_Frames;
    int m_LastFrame;
    int m_FirstFrame = -1;
    int m_Count;
    int m_Node;
    bool m_NodesAlike = true;
    bool m_WheelFollows = true;
    string m_Stick = "";
    string m_Sticks = "";
    uint m_Digest = 2166136261;

    void Start()
    {
        // Every node runs in the background: the cluster module asks for it at start.
        Debug.Log("Cluster: run in background " + Application.runInBackground);
        if (!ClusterNetwork.isMasterOfCluster)
            return;
        string port = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_VRPN_PORT");
        if (!string.IsNullOrEmpty(port))
            ClusterInput.AddInput("Stick", "Joystick", "127.0.0.1:" + port, 0, ClusterInputType.Axis);
    }

    void Read(int frame)
    {
        float wheel = ClusterInput.GetAxis("Wheel");
        string stick = SampleDriver.Invariant(ClusterInput.GetAxis("Stick"), "F3");
        string shared = frame + " " + SampleDriver.Invariant(Time.time, "F6") + " " +
                        SampleDriver.Invariant(OrvelEngine.Random.value, "F6") + " " +
                        SampleDriver.Invariant(wheel, "F3") + " " + stick;
        foreach (char c in shared + "\n")
            m_Digest = (m_Digest ^ (uint)c) * 16777619u;
        // The master set the wheel to half the frame number last frame.
        if (m_Count > 0 && Math.Abs(wheel - 0.5f * m_LastFrame) > 1e-3f)
            m_WheelFollows = false;
        if (stick != m_Stick)
        {
            m_Sticks += (m_Sticks.Length > 0 ? ", " : "") + stick + " from " + frame;
            m_Stick = stick;
        }
        if (m_Count == 0)
        {
            m_FirstFrame = frame;
            m_Node = ClusterNetwork.nodeIndex;
        }
        else if (ClusterNetwork.nodeIndex != m_Node)
            m_NodesAlike = false;
        ++m_Count;
    }

    void Report()
    {
        Debug.Log("Cluster: frames " + m_FirstFrame + " to " + m_LastFrame + " (" + m_Count + "), node " +
                  (m_NodesAlike ? m_Node.ToString() : "changing") + ", wheel follows the frame " + m_WheelFollows +
                  ", stick " + m_Sticks + ", shared " + m_Digest.ToString("x8"));
    }

    void Update()
    {
        bool master = ClusterNetwork.isMasterOfCluster;
        if (!master && ClusterNetwork.isDisconnected)
        {
            Report();
            Debug.Log("Cluster: slave disconnected after frame " + m_LastFrame);
            SampleDriver.EndScene();
            enabled = false;
            return;
        }
        Read(Time.frameCount);
        m_LastFrame = Time.frameCount;
        if (!master)
            return;
        ClusterInput.SetAxis("Wheel", 0.5f * Time.frameCount);
        if (++m_Frames >= MasterFrames)
        {
            Report();
            SampleDriver.EndScene();
            enabled = false;
        }
    }
}

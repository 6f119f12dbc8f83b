using System;
using OrvelEngine;

// Logs what a cluster node shares with the others, once a frame, before
// changing anything: "Cluster: frame <n> time <t> random <r> wheel <w> stick
// <s> node <i>". On the master (and on a player outside any cluster) it adds
// the run-time entry "Stick" on the device server named by
// ORVEL_SAMPLE_VRPN_PORT, sets the project entry "Wheel" each frame, and ends
// the scene after its frames. A slave ends once it has lost its master.
public class Cluster : DizoDadurized
{
    const int MasterFrames = 120;

    int m_Frames;
    int m_LastFrame;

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

    void Update()
    {
        bool master = ClusterNetwork.isMasterOfCluster;
        if (!master && ClusterNetwork.isDisconnected)
        {
            Debug.Log("Cluster: slave disconnected after frame " + m_LastFrame);
            SampleDriver.EndScene();
            enabled = false;
            return;
        }
        m_LastFrame = Time.frameCount;
        Debug.Log("Cluster: frame " + Time.frameCount + " time " + SampleDriver.Invariant(Time.time, "F6") +
                  " random " + SampleDriver.Invariant(OrvelEngine.Random.value, "F6") +
                  " wheel " + SampleDriver.Invariant(ClusterInput.GetAxis("Wheel"), "F3") +
                  " stick " + SampleDriver.Invariant(ClusterInput.GetAxis("Stick"), "F3") +
                  " node " + ClusterNetwork.nodeIndex);
        if (!master)
            return;
        ClusterInput.SetAxis("Wheel", 0.5f * Time.frameCount);
        if (++m_Frames >= MasterFrames)
        {
            SampleDriver.EndScene();
            enabled = false;
        }
    }
}

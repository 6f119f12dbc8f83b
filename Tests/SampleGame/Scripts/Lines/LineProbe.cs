using OrvelEngine;

// On the camera of "Lines": renders its probe camera every frame (in batch
// mode nothing else culls, and the culling group's events come from these
// culls; the probe camera has the scene camera's view and draws nothing);
// on frames 1 to MoveFrames moves "Mover" by MoverStep along x, so that its
// trail records a point each frame; on every frame moves "Leaver" by
// LeaverStep along x, the culling group's one sphere (radius SphereRadius)
// following it, and logs each event of the group as "Lines: sphere <i>
// visible <True|False> band <b> frame <f>". The group's distances from the
// camera are 5, 10 and beyond: with a finite last distance a sphere past it
// would count as invisible. On frame 1 the probe logs the camera's field of
// view and aspect ("Lines: camera fov <degrees> aspect <ratio>"), which the
// check projects with, and the same of the probe camera, whose view the
// group's spheres are culled by ("Lines: probe camera fov ...").
// The frame's moves come before its render. The picture "moving" is taken on
// PictureFrame, when the probe also logs the bounds the trail renderer gives
// for the points it keeps ("Lines: trail bounds x <min> to <max> y <min> to
// <max> frame <f>"); on EndFrame it ends the scene.
public class LineProbe : DizoDadurized
{
    public const int MoveFrames = 60;
    public const int PictureFrame = 40;
    public const int EndFrame = 120;
    public const float MoverStep = 0.1f;
    public const float LeaverStep = 0.25f;
    public const float SphereRadius = 0.5f;

    // The camera the culling group follows: the scene camera's view, drawing nothing.
    public Camera probeCamera;

    int m_LoadFrame;
    int m_Frame;
    Camera m_Camera;
    Transform m_Mover;
    Transform m_Leaver;
    CullingGroup m_Group;
    BoundingSphere[] m_Spheres;

    static void Log(string text) { Debug.Log("Lines: " + text); }

    static Transform Find(string name)
    {
        GameObject go = GameObject.Find(name);
        return go != null ? go.transform : null;
    }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        m_Camera = (Camera)gameObject.GetComponent(typeof(Camera));
        m_Mover = Find("Mover");
        m_Leaver = Find("Leaver");
        m_Spheres = new BoundingSphere[] { new BoundingSphere(m_Leaver.position, SphereRadius) };
        m_Group = new CullingGroup();
        m_Group.targetCamera = probeCamera;
        m_Group.SetBoundingSpheres(m_Spheres);
        m_Group.SetBoundingDistances(new float[] { 5.0f, 10.0f, float.PositiveInfinity });
        m_Group.SetDistanceReferencePoint(probeCamera.transform);
        m_Group.onStateChanged = OnSphereChanged;
    }

    void OnSphereChanged(CullingGroupEvent sphere)
    {
        Log("sphere " + sphere.index + " visible " + sphere.isVisible + " band " + sphere.currentDistance + " frame " +
            m_Frame);
    }

    static string View(Camera camera)
    {
        return "fov " + SampleDriver.Invariant(camera.fieldOfView, "F2") + " aspect " +
               SampleDriver.Invariant(camera.aspect, "F4");
    }

    static void MoveAlongX(Transform moved, float step)
    {
        Vector3 p = moved.position;
        moved.position = new Vector3(p.x + step, p.y, p.z);
    }

    void Update()
    {
        m_Frame = Time.frameCount - m_LoadFrame;
        if (m_Frame < 1)
            return;
        if (m_Frame == 1)
        {
            Log("camera " + View(m_Camera));
            Log("probe camera " + View(probeCamera));
        }
        if (m_Frame <= MoveFrames)
            MoveAlongX(m_Mover, MoverStep);
        MoveAlongX(m_Leaver, LeaverStep);
        m_Spheres[0].position = m_Leaver.position;
        probeCamera.Render();
        if (m_Frame == PictureFrame)
        {
            SampleDriver.CaptureExtra("moving");
            Bounds trail = ((Renderer)m_Mover.Find("Mover Trail").gameObject.GetComponent(typeof(TrailRenderer))).bounds;
            Vector3 min = trail.min, max = trail.max;
            Log("trail bounds x " + SampleDriver.Invariant(min.x, "F2") + " to " + SampleDriver.Invariant(max.x, "F2") +
                " y " + SampleDriver.Invariant(min.y, "F2") + " to " + SampleDriver.Invariant(max.y, "F2") + " frame " +
                m_Frame);
        }
        if (m_Frame == EndFrame)
            SampleDriver.EndScene();
    }

    void OnDestroy()
    {
        if (m_Group != null)
            m_Group.Dispose();
        m_Group = null;
    }
}

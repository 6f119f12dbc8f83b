using System;
using OrvelEngine;
using OrvelEngineInternal;

// On the skinned bar's root, whose Animation component bends the bar: logs
// what the skinned mesh renderer holds, and at the frames below (counted from
// the frame the scene loaded in, after the frame's animation pass) the bend
// of the right bone, the bar's tip and the renderer's bounds:
// "Skinning: frame <n> bend <degrees> tip (x, y) bounds top <y> right <x>".
// It captures the straight bar and the bent one, then sets the blend shape
// "Swell" to its full weight; the scene's own picture shows the bent, swollen bar.
//
// The bar is skinned on the CPU: its stored "Swell" weight (0.001, nothing to
// see) holds it there. The GL core device does not report skinning on the
// device; once the scene has awoken the probe has it report it (the game's
// player settings allow it) and copies the stored inactive bar to its right
// ("deviceTemplate", its weight 0): the copy's renderer awakes with a bone
// buffer and is skinned on the device. On the frame after each capture of the
// bar the camera stands as far to the right as the copy, renders once (batch mode skins on the
// device only what a camera saw before the frame's skinning pass) and the copy
// is captured as the bar was ("straight-device", "bent-device"). It logs the meshes skinned
// on the device over one frame: "Skinning: frame <n> device-skinned meshes
// <m> vertices <v>". The device's report is given back when the probe goes.
public class SkinningProbe : DizoDadurized
{
    public GameObject deviceTemplate;

    // The clip holds the bar straight until 0.2 s and bends it by 1.2 s.
    public const int StraightFrame = 5;
    public const int HalfwayFrame = 35;
    public const int BentFrame = 70;
    public const int SwellFrame = 71;
    public const int EndFrame = 73;
    public const float FullWeight = 100.0f;
    // The copy stands this far right of the bar (Scenes/SkinningScene.cpp).
    public const float DeviceCopyShift = 20.0f;
    // The skinning pass of the frame after a capture (batch mode skins what
    // its last capture drew): the copy's, the first view of it.
    public const int StatisticsFrame = StraightFrame + 1;

    int m_LoadFrame;
    Transform m_RightBone;
    SkinnedMeshRenderer m_Renderer;
    Transform m_Camera;
    Vector3 m_CameraAt;
    bool m_HadDeviceSkinning;
    bool m_ReportsDeviceSkinning;

    static void Log(string text) { Debug.Log("Skinning: " + text); }

    static string Number(float value) { return SampleDriver.Invariant(value, "F2"); }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        GameObject camera = GameObject.Find("Skinning Camera");
        m_Camera = camera != null ? camera.transform : null;
        if (m_Camera != null)
            m_CameraAt = m_Camera.position;
        m_RightBone = transform.Find("Left Bone/Right Bone");
        Transform body = transform.Find("Bar Body");
        m_Renderer = body != null ? (SkinnedMeshRenderer)body.gameObject.GetComponent(typeof(SkinnedMeshRenderer)) : null;
        if (m_RightBone == null || m_Renderer == null)
        {
            Log("the bar's bones or renderer are missing");
            return;
        }
        Mesh mesh = m_Renderer.sharedMesh;
        Transform[] bones = m_Renderer.bones;
        string names = "";
        foreach (Transform bone in bones)
            names += (names == "" ? "" : ", ") + (bone != null ? bone.name : "null");
        Log("renderer mesh \"" + (mesh != null ? mesh.name : "none") + "\" vertices " +
            (mesh != null ? mesh.vertexCount : 0) + ", bones " + names + ", root " +
            (m_Renderer.rootBone != null ? m_Renderer.rootBone.name : "none") + ", quality " + m_Renderer.quality);
        if (mesh != null)
            Log("blend shapes " + mesh.blendShapeCount + ": \"" + mesh.GetBlendShapeName(0) + "\" frames " +
                mesh.GetBlendShapeFrameCount(0) + " at " + Number(mesh.GetBlendShapeFrameWeight(0, 0)) +
                ", weight " + Number(m_Renderer.GetBlendShapeWeight(0)));
    }

    // Once every object of the scene has awoken (the bar's renderer among
    // them, without a bone buffer), the copy is made.
    void Start()
    {
        if (deviceTemplate == null)
            return;
        m_HadDeviceSkinning = DeviceSkinning.capability;
        DeviceSkinning.capability = true;
        m_ReportsDeviceSkinning = true;
        GameObject copy = (GameObject)OrvelEngine.Object.Instantiate(deviceTemplate);
        copy.name = "Device Skinned Bar Copy";
        copy.SetActive(true);
    }

    int Frame() { return Time.frameCount - m_LoadFrame; }

    void OnDestroy()
    {
        if (m_ReportsDeviceSkinning)
            DeviceSkinning.capability = m_HadDeviceSkinning;
    }

    // The camera on the bar, or as far right of it as the copy stands.
    void AimAt(bool copy)
    {
        if (m_Camera != null)
            m_Camera.position = new Vector3(m_CameraAt.x + (copy ? DeviceCopyShift : 0.0f), m_CameraAt.y, m_CameraAt.z);
    }

    void Update()
    {
        if (m_Renderer == null)
        {
            SampleDriver.EndScene();
            return;
        }
        int frame = Frame();
        if (frame == StraightFrame + 2 || frame == BentFrame + 2)
            AimAt(false);
        if (frame == StatisticsFrame + 1)
        {
            RenderStatistics.End();
            Log("frame " + StatisticsFrame + " device-skinned meshes " + RenderStatistics.deviceSkinnedMeshes + " vertices " +
                RenderStatistics.deviceSkinnedVertices);
        }
        if (frame == SwellFrame)
        {
            m_Renderer.SetBlendShapeWeight(0, FullWeight);
            Log("frame " + frame + " blend shape \"Swell\" weight set to " + Number(m_Renderer.GetBlendShapeWeight(0)));
        }
        if (frame == EndFrame)
            SampleDriver.EndScene();
    }

    // After the frame's animation pass: the pose the frame draws.
    void LateUpdate()
    {
        if (m_Renderer == null)
            return;
        int frame = Frame();
        if (frame == StraightFrame + 1 || frame == BentFrame + 1)
        {
            AimAt(true);
            if (m_Camera != null)
                ((Camera)m_Camera.gameObject.GetComponent(typeof(Camera))).Render();
            SampleDriver.CaptureExtra(frame == StraightFrame + 1 ? "straight-device" : "bent-device");
        }
        // From here the frame's skinning pass runs; the bracket ends in the next Update.
        if (frame == StatisticsFrame)
            RenderStatistics.Begin();
        if (frame == StraightFrame + 1 || frame == BentFrame + 1)
            return;
        if (frame != StraightFrame && frame != HalfwayFrame && frame != BentFrame)
            return;
        Quaternion turn = m_RightBone.localRotation;
        float degrees = (float)(2.0 * Math.Atan2(turn.z, turn.w) * 180.0 / Math.PI);
        Vector3 tip = m_RightBone.TransformPoint(new Vector3(2.0f, 0.0f, 0.0f));
        Bounds bounds = m_Renderer.bounds;
        Log("frame " + frame + " bend " + SampleDriver.Invariant(degrees, "F1") + " tip (" + Number(tip.x) + ", " +
            Number(tip.y) + ") bounds top " + Number(bounds.m_Center.y + bounds.m_Extents.y) + " right " +
            Number(bounds.m_Center.x + bounds.m_Extents.x));
        if (frame == StraightFrame)
            SampleDriver.CaptureExtra("straight");
        else if (frame == BentFrame)
            SampleDriver.CaptureExtra("bent");
    }
}

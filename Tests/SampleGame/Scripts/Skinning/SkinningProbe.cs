using System;
using OrvelEngine;

// On the skinned bar's root, whose Animation component bends the bar: logs
// what the skinned mesh renderer holds, and at the frames below (counted from
// the frame the scene loaded in, after the frame's animation pass) the bend
// of the right bone, the bar's tip and the renderer's bounds:
// "Skinning: frame <n> bend <degrees> tip (x, y) bounds top <y> right <x>".
// It captures the straight bar and the bent one, then sets the blend shape
// "Swell" to its full weight; the scene's own picture shows the bent, swollen bar.
public class SkinningProbe : DizoDadurized
{
    // The clip holds the bar straight until 0.2 s and bends it by 1.2 s.
    public const int StraightFrame = 5;
    public const int HalfwayFrame = 35;
    public const int BentFrame = 70;
    public const int SwellFrame = 71;
    public const int EndFrame = 73;
    public const float FullWeight = 100.0f;

    int m_LoadFrame;
    Transform m_RightBone;
    SkinnedMeshRenderer m_Renderer;

    static void Log(string text) { Debug.Log("Skinning: " + text); }

    static string Number(float value) { return SampleDriver.Invariant(value, "F2"); }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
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

    int Frame() { return Time.frameCount - m_LoadFrame; }

    void Update()
    {
        if (m_Renderer == null)
        {
            SampleDriver.EndScene();
            return;
        }
        int frame = Frame();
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

using OrvelEngine;
using OrvelEngineInternal;

// On the camera of "Sprites": on frame 5 logs the sorting orders of "Red",
// "Green" and "Blue" as the renderers give them ("Sprites: orders 2 0 1"); on
// frame 6 renders the camera once and logs the draw calls it made ("Sprites:
// a render makes <n> draw calls": the 400 sprites of "Crowd" batch); the
// first picture is taken on frame 10; on frame 12 "Green" is raised to order
// 5, above the other two; the scene's own picture is taken on frame 20.
public class SpriteProbe : DizoDadurized
{
    public const int ReportFrame = 5;
    public const int StatisticsFrame = 6;
    public const int FirstPictureFrame = 10;
    public const int RaiseFrame = 12;
    public const int LastFrame = 20;

    int m_LoadFrame;

    static void Log(string text) { Debug.Log("Sprites: " + text); }

    static Renderer RendererOf(string name)
    {
        GameObject go = GameObject.Find(name);
        return go != null ? (Renderer)go.GetComponent(typeof(Renderer)) : null;
    }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
    }

    void Update()
    {
        int frame = Time.frameCount - m_LoadFrame;
        if (frame == ReportFrame)
        {
            string orders = "";
            foreach (string name in new string[] { "Red", "Green", "Blue" })
            {
                Renderer renderer = RendererOf(name);
                orders += " " + (renderer != null ? renderer.sortingOrder.ToString() : "none");
            }
            Log("orders" + orders);
        }
        else if (frame == StatisticsFrame)
        {
            Camera camera = (Camera)gameObject.GetComponent(typeof(Camera));
            RenderStatistics.Begin();
            camera.Render();
            RenderStatistics.End();
            Log("a render makes " + RenderStatistics.drawCalls + " draw calls");
        }
        else if (frame == FirstPictureFrame)
        {
            SampleDriver.CaptureExtra("ordered");
        }
        else if (frame == RaiseFrame)
        {
            Renderer green = RendererOf("Green");
            if (green != null)
                green.sortingOrder = 5;
        }
        else if (frame == LastFrame)
        {
            SampleDriver.EndScene();
        }
    }
}

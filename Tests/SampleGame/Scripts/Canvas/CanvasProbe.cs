using System.IO;
using OrvelEngine;

// On the canvas: counts the times the canvases were about to be drawn
// (Canvas.willRenderCanvases: once a frame, and once for each tile a capture
// renders) and logs the canvas's rectangle and its elements'. A batch-mode frame draws nothing, so OnGUI is called only when
// a capture draws the overlays: the probe takes one at frame CaptureFrame
// and logs the OnGUI calls before and after it. It ends the scene at frame
// EndFrame.
public class CanvasProbe : DizoDadurized
{
    public const int CaptureFrame = 5;
    public const int EndFrame = 10;

    int m_Frames;
    int m_GUICallsBeforeCapture;
    static int s_WillRender;

    static void Log(string text) { Debug.Log("Canvas: " + text); }
    static void CountWillRender() { ++s_WillRender; }

    void Start()
    {
        s_WillRender = 0;
        Canvas.willRenderCanvases += CountWillRender;
        RectTransform canvas = (RectTransform)transform;
        Rect size = canvas.rect;
        Log("screen " + Screen.width + " " + Screen.height);
        Log("canvas size " + size.m_Width + " " + size.m_Height + ", position " + CanvasText.Point(canvas.position) +
            ", scale " + canvas.localScale.x);
        Log("image rect " + CanvasText.ScreenRect(Element("Canvas Image")));
        Log("text rect " + CanvasText.ScreenRect(Element("Canvas Text")) + ", text \"" + CanvasText.Text + "\"");
    }

    void OnDestroy() { Canvas.willRenderCanvases -= CountWillRender; }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == CaptureFrame)
        {
            // A file of the game's cache, written again by every run.
            m_GUICallsBeforeCapture = CanvasGUI.calls;
            Application.CaptureScreenshot(Path.Combine(Application.temporaryCachePath, "canvas-gui.png"),
                                          SampleDriver.CaptureSuperSize());
        }
        if (m_Frames != EndFrame)
            return;
        Log("will render canvases " + s_WillRender + " times");
        Log("ongui calls in " + CaptureFrame + " frames " + m_GUICallsBeforeCapture + ", after a capture " + CanvasGUI.calls);
        SampleDriver.EndScene();
    }

    static RectTransform Element(string name) { return (RectTransform)GameObject.Find(name).transform; }
}

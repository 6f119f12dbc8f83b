using OrvelEngine;

// Counts its frames from its first Update: at frame 10 logs the size and the
// counts of the asset that "Single" draws (through BillboardRenderer.billboard),
// at frame 20 takes the picture "billboards", at frame 30 widens the asset to
// 1.5 and at frame 40 takes the picture "wider".
public class BillboardProbe : DizoDadurized
{
    BillboardAsset m_Board;
    int m_Frame;

    static string F(float value)
    {
        return value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
    }

    void Start()
    {
        BillboardRenderer renderer = (BillboardRenderer)gameObject.GetComponent(typeof(BillboardRenderer));
        m_Board = renderer.billboard;
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 10)
            Debug.Log("Wind: billboard width " + F(m_Board.width) + " height " + F(m_Board.height) + " images " +
                      m_Board.imageCount + " vertices " + m_Board.vertexCount + " indices " + m_Board.indexCount);
        else if (m_Frame == 20)
            SampleDriver.CaptureExtra("billboards");
        else if (m_Frame == 30)
            m_Board.width = 1.5f;
        else if (m_Frame == 40)
            SampleDriver.CaptureExtra("wider");
    }
}

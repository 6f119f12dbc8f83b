using OrvelEngine;

// On "Terrain Probe": the ground's anisotropic filtering under each of the
// quality settings' three modes. The hill's soil asks for level "soilLevel"
// (the scene stores it, as the texture does), its grass for none (level 1):
// seen along the ground from the near border, filtered anisotropically their
// far texels do not shimmer. On frame 1 the script turns anisotropic
// filtering off (mode 0: every texture at level 1) and takes the picture
// "aniso-off", on frame 2 forces it on (mode 2: every texture at the forced
// minimum or more, the grass too) and takes "aniso-forced", and on frame 3,
// the scene's last, gives the game back its own mode (1, each texture's
// level), under which the scene's picture is taken. It logs the textures'
// levels and each mode as it sets it.
public class TerrainAnisotropy : DizoDadurized
{
    public Texture2D grass;
    public Texture2D soil;
    public int soilLevel = 4;

    int m_Frames;
    int m_GameMode;

    static void Log(string text) { Debug.Log("Terrain: " + text); }

    void Awake()
    {
        m_GameMode = QualitySettings.anisotropicFiltering;
        Log("anisotropic filtering " + m_GameMode + ", grass level " + grass.anisoLevel + " soil level " + soil.anisoLevel +
            " (stored " + soilLevel + ")");
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
            Take(0, "aniso-off");
        else if (m_Frames == 2)
            Take(2, "aniso-forced");
        else if (m_Frames == 3)
        {
            QualitySettings.anisotropicFiltering = m_GameMode;
            Log("anisotropic filtering " + QualitySettings.anisotropicFiltering + " for the scene's picture");
        }
    }

    static void Take(int mode, string picture)
    {
        QualitySettings.anisotropicFiltering = mode;
        Log("anisotropic filtering " + QualitySettings.anisotropicFiltering + " for " + picture);
        SampleDriver.CaptureExtra(picture);
    }

    // A scene left before its last frame leaves the game its own mode.
    void OnDestroy()
    {
        if (m_Frames < 3)
            QualitySettings.anisotropicFiltering = m_GameMode;
    }
}

using OrvelEngine;

// Plays "MissingShader": the box's material lost its shader in the build. The
// script logs what the material answers for its shader and ends the scene
// after a few frames; the scene's picture shows the box in the error shader.
public class MissingShaderProbe : DizoDadurized
{
    public const int EndFrame = 3;

    int m_Frames;

    void Start()
    {
        Renderer box = (Renderer)GameObject.Find("MissingShader Box").GetComponent(typeof(Renderer));
        Material material = box.sharedMaterial;
        Shader shader = material.shader;
        Debug.Log("MissingShader: material \"" + material.name + "\" draws with \"" + (shader != null ? shader.name : "none") +
                  "\", supported " + (shader != null && shader.isSupported));
    }

    void Update()
    {
        if (++m_Frames != EndFrame)
            return;
        Debug.Log("MissingShader: done after " + m_Frames + " frames");
        SampleDriver.EndScene();
    }
}

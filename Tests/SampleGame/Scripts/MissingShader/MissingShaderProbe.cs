using OrvelEngine;

// Plays "MissingShader": the box's material lost its shader in the build. The
// script logs what the material answers for its shader, and the variant
// collection the graphics settings preload (warmed up when the graphics
// started), and ends the scene after a few frames; the scene's picture shows
// the box in the error shader.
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
        foreach (Object found in Resources.FindObjectsOfTypeAll(typeof(ShaderVariantCollection)))
        {
            ShaderVariantCollection collection = (ShaderVariantCollection)found;
            Debug.Log("MissingShader: preloaded collection \"" + collection.name + "\" of " + collection.shaderCount +
                      " shader, " + collection.variantCount + " variant, warmed up " + collection.isWarmedUp);
        }
    }

    void Update()
    {
        if (++m_Frames != EndFrame)
            return;
        Debug.Log("MissingShader: done after " + m_Frames + " frames");
        SampleDriver.EndScene();
    }
}

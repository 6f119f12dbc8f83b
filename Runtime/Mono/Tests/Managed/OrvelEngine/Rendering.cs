namespace OrvelEngine
{
    // Managed twins of the texture classes that image-filter callbacks take.
    public class Texture : Object { }
    public class Texture2D : Texture { }
    public class RenderTexture : Texture { }
    public class Font : Object { }

    [System.AttributeUsage(System.AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : System.Attribute { }
}

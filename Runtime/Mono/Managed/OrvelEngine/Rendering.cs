namespace OrvelEngine
{
    // Managed twins of the texture classes that image-filter callbacks take.
    public partial class Texture : Object { }
    public partial class Texture2D : Texture { }
    public partial class RenderTexture : Texture { }
    public partial class Font : Object
    {
        // Raised when the font's texture was rebuilt: text laid out with it
        // must be laid out again.
        public static event System.Action<Font> textureRebuilt;

        static void InvokeTextureRebuilt_Internal(Font font)
        {
            if (textureRebuilt != null)
                textureRebuilt(font);
        }
    }

    [System.AttributeUsage(System.AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : System.Attribute { }
}

// Procedural materials and their generated textures as scripts use them;
// their internal calls come from the native tables.
namespace OrvelEngine
{
    public enum ProceduralProcessorUsage { Unsupported = 0, One = 1, Half = 2, All = 3 }

    public enum ProceduralCacheSize { Tiny = 0, Medium = 1, Heavy = 2, NoLimit = 3, None = 4 }

    public enum ProceduralLoadingBehavior { DoNothing = 0, Generate = 1, BakeAndKeep = 2, BakeAndDiscard = 3, Cache = 4, DoNothingAndCache = 5 }

    public enum ProceduralPropertyType { Boolean = 0, Float = 1, Vector2 = 2, Vector3 = 3, Vector4 = 4, Color3 = 5, Color4 = 6, Enum = 7, Texture = 8 }

    public enum ProceduralOutputType { Unknown = 0, Diffuse = 1, Normal = 2, Height = 3, Emission = 4, Specular = 5, Opacity = 6, Smoothness = 7, AmbientOcclusion = 8, DetailMask = 9, Metallic = 10, Roughness = 11 }

    // One input of a procedural material as the engine describes it; filled
    // field by field by the engine.
    public sealed class ProceduralPropertyDescription
    {
        public string name;
        public string label;
        public string group;
        public ProceduralPropertyType type;
        public bool hasRange;
        public float minimum;
        public float maximum;
        public float step;
        public string[] enumOptions;
        public string[] componentLabels;
    }

    public sealed partial class ProceduralMaterial : Material
    {
        // Made by the engine only: scripts never create one.
        internal ProceduralMaterial() : base((string)null) { }

        public void SetProceduralColor(string inputName, Color value) { INTERNAL_CALL_SetProceduralColor(this, inputName, ref value); }

        public Color GetProceduralColor(string inputName)
        {
            Color value;
            INTERNAL_CALL_GetProceduralColor(this, inputName, out value);
            return value;
        }

        public Vector4 GetProceduralVector(string inputName)
        {
            Vector4 value;
            INTERNAL_CALL_GetProceduralVector(this, inputName, out value);
            return value;
        }

        public void SetProceduralVector(string inputName, Vector4 value) { INTERNAL_CALL_SetProceduralVector(this, inputName, ref value); }
    }

    public sealed partial class ProceduralTexture : Texture
    {
    }
}

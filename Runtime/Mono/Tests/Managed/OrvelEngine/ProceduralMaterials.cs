// Procedural materials and their generated textures as scripts use them;
// their internal calls come from the native tables.
namespace OrvelEngine
{
    public sealed partial class ProceduralMaterial : Material
    {
        // Made by the engine only: scripts never create one.
        internal ProceduralMaterial() : base((string)null) { }

        public void SetProceduralColor(string inputName, Color value) { INTERNAL_CALL_SetProceduralColor(this, inputName, ref value); }
    }

    public sealed partial class ProceduralTexture : Texture
    {
    }
}

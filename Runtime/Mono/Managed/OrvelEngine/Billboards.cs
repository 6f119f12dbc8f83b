// Billboard assets (a flat stand-in for a distant tree: size, counts,
// material, and the meshes and properties built from it) and the renderer
// that draws one; their calls come from the native tables.
namespace OrvelEngine
{
    public sealed partial class BillboardAsset : Object { }

    public sealed partial class BillboardRenderer : Renderer { }
}

// The terrain asset as scripts find it; its calls come with the terrain script interface.
namespace OrvelEngine
{
    public sealed partial class TerrainData : Object { }
}

// Classes the camera, light and command-buffer calls name whose own calls
// belong to other groups: partial halves, so those groups' declarations join
// them.
namespace OrvelEngine
{
    public partial class Shader : Object { }
    public partial class Material : Object { }
    public sealed partial class Mesh : Object { }
    public partial class Renderer : Component { }
    public sealed partial class Cubemap : Texture { }
    public sealed partial class Flare : Object { }
    public sealed partial class MaterialPropertyBlock { }
    public sealed partial class ComputeBuffer { }
    public partial struct RenderBuffer { }
}

namespace OrvelEngine
{
    // The avatar asset; its calls come from the native tables.
    public sealed partial class Avatar : Object
    {
        private Avatar() { }
    }

    // The humanoid rig's fixed tables.
    public partial class HumanTrait
    {
    }
}

// Whether the graphics device reports skinning on the device, as the sample
// game's Skinning scene switches it for a copy of its bar. Its internal calls
// are the player's own (DeviceSkinningBindings.inc).
namespace OrvelEngineInternal
{
    public sealed partial class DeviceSkinning
    {
        DeviceSkinning() { }
    }
}

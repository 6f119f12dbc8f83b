// The graphics device's draw statistics as the sample game and the frame
// benchmarks read them: the renders between Begin and End are counted; the
// getters answer for the last End. Its internal calls are the player's own
// (RenderStatisticsBindings.inc).
namespace OrvelEngineInternal
{
    public sealed partial class RenderStatistics
    {
        RenderStatistics() { }
    }
}

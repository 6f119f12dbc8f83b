using OrvelEngine.Experimental.Director;

// Playables of the Director's managed tests; what their callbacks see goes in the journal.
namespace PlayableFixtures
{
    public static class Journal
    {
        static string s_Text = "";

        public static void Add(string text) { s_Text += (s_Text.Length == 0 ? "" : "; ") + text; }

        public static string Take()
        {
            string text = s_Text;
            s_Text = "";
            return text;
        }
    }

    // Overrides the prepare callback only; times in hundredths (no culture data needed).
    public class PrepareOnly : Playable
    {
        public override void PrepareFrame(FrameData info)
        {
            Journal.Add("prepare " + info.updateId + " " + (int)(info.time * 100) + " " + (int)(info.lastTime * 100) +
                        " " + (int)(info.timeScale * 100));
        }
    }

    // A generic class over the one above: it shares its overrides.
    public class GenericPrepare<T> : PrepareOnly
    {
    }

    // Overrides nothing.
    public class Quiet : Playable
    {
    }
}

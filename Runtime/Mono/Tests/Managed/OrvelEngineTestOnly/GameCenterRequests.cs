namespace OrvelEngine.SocialPlatforms.GameCenter
{
    // Requests that tests start from managed code: a users load whose callback
    // starts one more users load (queued while the first one's callback runs).
    public static class GameCenterRequests
    {
        public static void LoadUsersThatLoadAgain()
        {
            GameCenterPlatform.LoadUsers(null, first => GameCenterPlatform.LoadUsers(null, second => { }));
        }
    }
}

namespace OrvelEngine.SocialPlatforms.GameCenter
{
    // A leaderboard's managed face for tests: it notes what the bridge sets.
    public class LeaderboardProbe
    {
        static readonly System.Collections.Generic.List<string> s_Set = new System.Collections.Generic.List<string>();

        public static string Take()
        {
            lock (s_Set)
            {
                string text = string.Join("\n", s_Set.ToArray());
                s_Set.Clear();
                return text;
            }
        }

        static void Note(string line)
        {
            lock (s_Set)
                s_Set.Add(line);
        }

        void SetScores(GcScoreData[] scores)
        {
            string text = "SetScores " + scores.Length;
            foreach (GcScoreData score in scores)
                text += " [" + score.Describe() + "]";
            Note(text);
        }

        void SetLocalScore(GcScoreData score) { Note("SetLocalScore " + score.Describe() + " value " + score.Value); }
        void SetMaxRange(object range) { Note("SetMaxRange " + range.GetType().Name + " " + range); }
        void SetTitle(string title) { Note("SetTitle " + title); }
    }
}

using System;
using System.Collections.Generic;

namespace OrvelEngine.SocialPlatforms.GameCenter
{
    // The game-service platform of scripts. The native bridge calls the static
    // callback methods below by name; each one notes what it received (the
    // received log, for tests and scenes) and hands results on to the
    // callbacks a script gave.
    public partial class GameCenterPlatform
    {
        static readonly List<string> s_Received = new List<string>();
        static Action<bool> s_AuthenticateCallback;
        static Action<bool> s_FriendsCallback;
        static Action<bool> s_UsersCallback;

        // Signs the local user in; the callback gets whether that worked.
        public static void Authenticate(Action<bool> callback)
        {
            s_AuthenticateCallback = callback;
            Internal_Authenticate();
        }

        // Loads the local user's friends; the callback gets whether that worked.
        public static void LoadFriends(Action<bool> callback)
        {
            s_FriendsCallback = callback;
            Internal_LoadFriends();
        }

        // Loads the users of these IDs; the callback runs once they are in.
        public static void LoadUsers(string[] userIDs, Action<bool> callback)
        {
            s_UsersCallback = callback;
            Internal_LoadUsers(userIDs);
        }

        // What the callback methods received since the last call, one line each.
        public static string TakeReceived()
        {
            lock (s_Received)
            {
                string text = string.Join("\n", s_Received.ToArray());
                s_Received.Clear();
                return text;
            }
        }

        static void Note(string line)
        {
            lock (s_Received)
                s_Received.Add(line);
        }

        static string Describe(Texture2D image)
        {
            return image == null ? "null" : image.width + "x" + image.height;
        }

        static void Hand(Action<bool> callback, bool value)
        {
            if (callback != null)
                callback(value);
        }

        static void AuthenticateCallbackWrapper(int result)
        {
            Note("AuthenticateCallbackWrapper " + result);
            Hand(s_AuthenticateCallback, result == 1);
        }

        static void FriendsCallbackWrapper(int result)
        {
            Note("FriendsCallbackWrapper " + result);
            Hand(s_FriendsCallback, result == 1);
        }

        static void ClearFriends(int size) { Note("ClearFriends " + size); }
        static void ClearUsers(int size) { Note("ClearUsers " + size); }

        static void SetFriends(GcUserProfileData data, int index)
        {
            Note("SetFriends " + index + " " + data.Describe());
        }

        static void SetUser(GcUserProfileData data, int index)
        {
            Note("SetUser " + index + " " + data.Describe());
        }

        static void SetFriendImage(Texture2D image, int index) { Note("SetFriendImage " + index + " " + Describe(image)); }
        static void SetUserImage(Texture2D image, int index) { Note("SetUserImage " + index + " " + Describe(image)); }

        static void TriggerFriendsCallbackWrapper(int result)
        {
            Note("TriggerFriendsCallbackWrapper " + result);
            Hand(s_FriendsCallback, result == 1);
        }

        static void TriggerUsersCallbackWrapper()
        {
            Note("TriggerUsersCallbackWrapper");
            Hand(s_UsersCallback, true);
        }

        static void ClearAchievementDescriptions(int size) { Note("ClearAchievementDescriptions " + size); }

        static void SetAchievementDescription(GcAchievementDescriptionData data, int index)
        {
            Note("SetAchievementDescription " + index + " " + data.Describe());
        }

        static void SetAchievementDescriptionImage(Texture2D image, int index)
        {
            Note("SetAchievementDescriptionImage " + index + " " + Describe(image));
        }

        static void TriggerAchievementDescriptionCallback() { Note("TriggerAchievementDescriptionCallback"); }

        static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            string text = "AchievementCallbackWrapper " + (result == null ? "null" : result.Length.ToString());
            if (result != null)
                foreach (GcAchievementData data in result)
                    text += " [" + data.Describe() + "]";
            Note(text);
        }

        static void ProgressCallbackWrapper(int success) { Note("ProgressCallbackWrapper " + success); }
        static void TriggerResetAchievementCallback(int result) { Note("TriggerResetAchievementCallback " + result); }
        static void ScoreCallbackWrapper(int result) { Note("ScoreCallbackWrapper " + result); }

        static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            string text = "ScoreLoaderCallbackWrapper " + (result == null ? "null" : result.Length.ToString());
            if (result != null)
                foreach (GcScoreData data in result)
                    text += " [" + data.Describe() + "]";
            Note(text);
        }

        static void LeaderboardCallbackWrapper(int result) { Note("LeaderboardCallbackWrapper " + result); }
        static void PopulateLocalUser() { Note("PopulateLocalUser"); }
        static void SafeSetUserImage() { Note("SafeSetUserImage"); }
    }

    // One achievement as the platform reports it.
    public struct GcAchievementData
    {
        public string m_Identifier;
        public double m_PercentCompleted;
        public int m_Completed;
        public int m_Hidden;
        public int m_LastReportedDate;

        public string Describe()
        {
            return m_Identifier + "|" + m_PercentCompleted + "|" + m_Completed + "|" + m_Hidden + "|" + m_LastReportedDate;
        }
    }

    // One achievement description as the platform reports it.
    public struct GcAchievementDescriptionData
    {
        public string m_Identifier;
        public string m_Title;
        public Texture2D m_Image;
        public string m_AchievedDescription;
        public string m_UnachievedDescription;
        public int m_Hidden;
        public int m_Points;

        public string Describe()
        {
            return m_Identifier + "|" + m_Title + "|" + (m_Image == null ? "null" : "image") + "|" + m_AchievedDescription
                + "|" + m_UnachievedDescription + "|" + m_Hidden + "|" + m_Points;
        }
    }

    // One score as the platform reports it; the value in two 32-bit halves.
    public struct GcScoreData
    {
        public string m_Category;
        public int m_ValueLow;
        public int m_ValueHigh;
        public int m_Date;
        public string m_FormattedValue;
        public string m_PlayerID;
        public int m_Rank;

        public long Value { get { return ((long)m_ValueHigh << 32) | (uint)m_ValueLow; } }

        public string Describe()
        {
            return m_Category + "|" + m_ValueLow + "|" + m_ValueHigh + "|" + m_Date + "|" + m_FormattedValue + "|"
                + m_PlayerID + "|" + m_Rank;
        }
    }

    // One user as the platform reports it.
    public struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;

        public string Describe()
        {
            return userName + "|" + userID + "|" + isFriend + "|" + (image == null ? "null" : image.width + "x" + image.height);
        }
    }
}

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

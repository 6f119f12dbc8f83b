using OrvelEngine;
using OrvelEngine.SocialPlatforms.GameCenter;

// Asks the game-service platform for the local user at frame 3 and logs what
// it answers, "Services: game center <what> <values>". Without the platform's
// framework every answer is immediate: not signed in, no name, no friends.
public class ServicesGameCenter : DizoDadurized
{
    int m_Frames;

    static void Log(string text) { Debug.Log("Services: game center " + text); }

    void Update()
    {
        if (++m_Frames != 3)
            return;
        GameCenterPlatform.Authenticate(signedIn => Log("authenticated " + signedIn));
        Texture2D image = GameCenterPlatform.Internal_UserImage();
        Log("user '" + GameCenterPlatform.Internal_UserName() + "' id '" + GameCenterPlatform.Internal_UserID() +
            "' underage " + GameCenterPlatform.Internal_Underage() + " image " +
            (image == null ? "none" : image.width + "x" + image.height));
        GameCenterPlatform.LoadFriends(loaded => Log("friends " + (loaded ? 1 : 0)));
        if (GameCenterPlatform.Internal_Authenticated())
            Log("signed in without a framework");
        GameCenterPlatform.LoadUsers(new string[0], loaded => { });
    }
}

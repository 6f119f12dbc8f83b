#pragma once

// The game-service framework's calls that the player relies on, behind one
// interface. The framework is loaded at run time from the system; where it is
// missing (always on this system) no kit is available and every class lookup
// answers null. Tests install a scripted kit (Platform/GameKit/Tests).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace GameKit
{
/// An error of a completion; null pointers stand for "no error".
struct GKError
{
    std::string localizedDescription;
};

/// An image as the kit delivers it: its size in points and its PNG bytes.
struct GKImage
{
    double width = 0;
    double height = 0;
    std::vector<unsigned char> png;
};

/// One player (the local one or another).
struct GKPlayer
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
};

struct GKAchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
};

struct GKAchievement
{
    std::string identifier;
    double percentComplete = 0;
    bool completed = false;
    bool hidden = false;
    /// Seconds since 1970-01-01.
    double lastReportedDate = 0;
    bool showsCompletionBanner = false;
};

struct GKScore
{
    std::string leaderboardIdentifier;
    std::string category;
    int64_t value = 0;
    double date = 0;
    std::string formattedValue;
    /// The scoring player's identifier; hasPlayer tells whether the score
    /// carries a player object (newer kits) whose identifier is playerObjectID.
    std::string playerID;
    bool hasPlayer = false;
    std::string playerObjectID;
    int rank = 0;
};

/// What a leaderboard load asks for.
struct GKLeaderboardRequest
{
    std::string identifier;
    std::vector<std::string> playerIDs;
    int timeScope = 2;
    int playerScope = 0;
    int rangeLocation = 1;
    int rangeLength = 25;
};

/// What a leaderboard load answers.
struct GKLeaderboardResult
{
    std::vector<GKScore> scores;
    bool hasLocalPlayerScore = false;
    GKScore localPlayerScore;
    int maxRange = 0;
    std::string title;
};

/// A call the kit refused by raising a platform exception.
struct GKPlatformException
{
    std::string reason;
};

typedef std::function<void(const GKError*)> ErrorHandler;
typedef std::function<void(const GKImage*, const GKError*)> ImageHandler;
typedef std::function<void(const std::vector<GKPlayer>*, const GKError*)> PlayersHandler;
typedef std::function<void(const std::vector<std::string>*, const GKError*)> IdentifiersHandler;
typedef std::function<void(bool hasViewController, const GKError*)> AuthenticateHandler;

/// The kit's calls. Completions may run on any thread.
class GameKitInterface
{
public:
    virtual ~GameKitInterface() {}

    /// The class object of that name, or null when the kit has none.
    virtual const void* LookUpClass(const char* name) = 0;

    // The local player.
    virtual bool isAuthenticated() = 0;
    virtual std::string alias() = 0;
    virtual std::string playerID() = 0;
    virtual bool isUnderage() = 0;
    virtual bool respondsToSetAuthenticateHandler() = 0;
    virtual void setAuthenticateHandler(AuthenticateHandler handler) = 0;
    virtual void authenticateWithCompletionHandler(ErrorHandler handler) = 0;

    // Players.
    virtual void loadPhotoForSize(const std::string& playerID, int size, ImageHandler handler) = 0;
    virtual bool respondsToLoadFriendPlayers() = 0;
    virtual void loadFriendPlayersWithCompletionHandler(PlayersHandler handler) = 0;
    virtual void loadFriendsWithCompletionHandler(IdentifiersHandler handler) = 0;
    virtual void loadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler) = 0;

    // Achievements.
    virtual void loadAchievementDescriptionsWithCompletionHandler(
        std::function<void(const std::vector<GKAchievementDescription>*, const GKError*)> handler) = 0;
    virtual void loadImageWithCompletionHandler(const GKAchievementDescription& description, ImageHandler handler) = 0;
    virtual void loadAchievementsWithCompletionHandler(
        std::function<void(const std::vector<GKAchievement>*, const GKError*)> handler) = 0;
    /// May throw GKPlatformException.
    virtual void reportAchievementWithCompletionHandler(const GKAchievement& achievement, ErrorHandler handler) = 0;
    virtual void resetAchievementsWithCompletionHandler(ErrorHandler handler) = 0;

    // Scores and leaderboards.
    virtual void reportScoreWithCompletionHandler(const GKScore& score, ErrorHandler handler) = 0;
    virtual void loadScoresWithCompletionHandler(const GKLeaderboardRequest& request,
                                                 std::function<void(const GKLeaderboardResult&, const GKError*)> handler) = 0;
};

/// The kit in use: the installed one, else null (the framework is absent).
GameKitInterface* GetGameKit();
/// Installs a kit (null: none again) and forgets the class lookup, so that
/// the next query looks the classes up in it.
void SetGameKit(GameKitInterface* kit);
}

/// The path the framework is loaded from.
extern const char* const kGameKitFrameworkPath;

/// Once per process (and after SetGameKit): loads the framework and looks the
/// nine classes up; records that the lookup was made, whether or not it worked.
void InitGCClasses();
const void* QueryGKLeaderboardViewControllerClass();
const void* QueryGKGameCenterViewControllerClass();
const void* QueryGKScoreClass();
const void* QueryGKAchievementClass();
const void* QueryGKAchievementDescriptionClass();
const void* QueryGKLeaderboardClass();
const void* QueryGKPlayerClass();
const void* QueryGKAchievementViewControllerClass();
const void* QueryGKLocalPlayerClass();
/// Runs the lookup and answers null: no dialog controller class is looked up.
const void* QueryGKDialogControllerClass();

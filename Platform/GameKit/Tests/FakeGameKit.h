/*
 * Implements GameKitInterface without a real service behind it. A typical request records its
 * arguments where a test may want them, wraps its answer in a closure and gives that to Complete,
 * which runs it at once or queues it; photo loads have a queue of their own so that their order
 * can be scripted. Most closures read the public tables when they run, not when the request is
 * made, so a test can change an answer while it is held. Set completeOnWorker before making the
 * request it should hold, then call RunPendingOnWorker. Held closures capture this, so the object
 * must outlive them.
 */
#pragma once

// A scripted game-service kit for tests: it answers from the test's tables,
// records what it was asked, and runs completions on the calling thread or,
// when the test asks, holds them until RunPendingOnWorker runs them on a
// worker thread (photos in the order the test chooses).

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/GameKit/GameKit.h"

namespace GameKit
{
// The mutex guards only the two queues of held completions. The tables and records are plain
// members, so a test should leave them alone while RunPendingOnWorker is running and read them
// after it returns.
class FakeGameKit : public GameKitInterface
{
public:
    FakeGameKit()
    {
        photo.width = 2;
        photo.height = 2;
    }

    // The tables.
    bool hasLocalPlayerClass = true;
    // Overwritten with authenticationSucceeds when an authentication completes, so a value set
    // beforehand lasts only until then.
    bool authenticated = false;
    GKPlayer localPlayer;
    bool underage = false;
    bool offersAuthenticateHandler = true;
    /// What the authentication ends with when it is started.
    bool authenticationSucceeds = true;
    // Passed to the authenticate handler as it stands, whether or not the authentication succeeds.
    bool authenticationHandsViewController = false;
    bool offersFriendPlayers = true;
    std::vector<GKPlayer> friends;
    // Looked up by map key in loadPlayersForIdentifiers; the friend loads use the friends list
    // instead.
    std::map<std::string, GKPlayer> players;
    bool playersLoadFails = false;
    /// Player IDs whose photo load ends with an error (and no image).
    std::set<std::string> failingPhotos;
    std::vector<GKAchievementDescription> descriptions;
    bool descriptionsFail = false;
    std::vector<GKAchievement> achievements;
    bool achievementsFail = false;
    // Makes the report throw before anything is recorded, whereas reportFails records the
    // achievement and then completes with an error.
    bool reportRaises = false;
    bool reportFails = false;
    bool resetFails = false;
    bool scoreReportFails = false;
    GKLeaderboardResult leaderboard;
    bool scoresFail = false;

    /// Completions run on a worker thread (held until RunPendingOnWorker).
    bool completeOnWorker = false;
    /// Photo completions by player ID, in this order when given (else in the
    /// order they were asked for).
    std::vector<std::string> photoArrivalOrder;

    // What the kit was asked.
    std::vector<std::string> photoRequests;
    std::vector<GKAchievement> reportedAchievements;
    std::vector<GKScore> reportedScores;
    std::vector<GKLeaderboardRequest> leaderboardRequests;
    std::vector<std::vector<std::string>> playerLoads;
    // Counts both ways of starting an authentication, at the time of the request rather than of
    // its completion.
    int authenticationStarts = 0;
    int resets = 0;

    // Returns the caller's own pointer as a non-null token for "found". It is not a class object,
    // and name must not be null because a std::string is built from it.
    const void* LookUpClass(const char* name) override
    {
        if (std::string(name) == "GKLocalPlayer" && !hasLocalPlayerClass)
            return nullptr;
        return name;
    }

    bool isAuthenticated() override { return authenticated; }
    std::string alias() override { return localPlayer.alias; }
    std::string playerID() override { return localPlayer.playerID; }
    bool isUnderage() override { return underage; }
    bool respondsToSetAuthenticateHandler() override { return offersAuthenticateHandler; }

    void setAuthenticateHandler(AuthenticateHandler handler) override
    {
        ++authenticationStarts;
        // The authenticated flag changes before the handler runs, so a handler that asks
        // isAuthenticated sees the new state. With completeOnWorker set, both wait for the worker.
        Complete([this, handler] {
            authenticated = authenticationSucceeds;
            // The error is a local of the completion, so a handler that needs it later must copy
            // it before returning. The other completions pass their errors in the same way.
            const GKError error{"The authentication was refused."};
            handler(authenticationHandsViewController, authenticationSucceeds ? nullptr : &error);
        });
    }

    void authenticateWithCompletionHandler(ErrorHandler handler) override
    {
        ++authenticationStarts;
        Complete([this, handler] {
            authenticated = authenticationSucceeds;
            const GKError error{"The authentication was refused."};
            handler(authenticationSucceeds ? nullptr : &error);
        });
    }

    // The requested size is ignored: the same photo member is handed out for each player.
    void loadPhotoForSize(const std::string& playerID, int, ImageHandler handler) override
    {
        // Recorded before the outcome is known, so loads that fail are listed too, and repeated
        // requests appear repeatedly.
        photoRequests.push_back(playerID);
        auto completion = [this, playerID, handler] {
            if (failingPhotos.count(playerID) != 0)
            {
                const GKError error{"No photo."};
                handler(nullptr, &error);
                return;
            }
            handler(&photo, nullptr);
        };
        // Does not go through Complete, because a held photo must keep its player ID for
        // photoArrivalOrder to find it.
        if (!completeOnWorker)
        {
            completion();
            return;
        }
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        m_PendingPhotos.push_back(std::make_pair(playerID, std::function<void()>(completion)));
    }

    bool respondsToLoadFriendPlayers() override { return offersFriendPlayers; }

    void loadFriendPlayersWithCompletionHandler(PlayersHandler handler) override
    {
        // Hands out a pointer to the friends member itself, not to a copy, and has no failure
        // switch.
        Complete([this, handler] { handler(&friends, nullptr); });
    }

    void loadFriendsWithCompletionHandler(IdentifiersHandler handler) override
    {
        Complete([this, handler] {
            std::vector<std::string> ids;
            // Derived from the same friends table, so the two friend loads agree on the players
            // and their order.
            for (const GKPlayer& player : friends)
                ids.push_back(player.playerID);
            handler(&ids, nullptr);
        });
    }

    void loadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler) override
    {
        playerLoads.push_back(identifiers);
        Complete([this, identifiers, handler] {
            if (playersLoadFails)
            {
                const GKError error{"No players."};
                handler(nullptr, &error);
                return;
            }
            // The answer follows the order of the request. Unknown IDs are skipped without an
            // error and duplicates are kept: asking for a, x, a with only a in the table gives two
            // players.
            std::vector<GKPlayer> found;
            for (const std::string& id : identifiers)
                if (players.count(id) != 0)
                    found.push_back(players[id]);
            handler(&found, nullptr);
        });
    }

    void loadAchievementDescriptionsWithCompletionHandler(
        std::function<void(const std::vector<GKAchievementDescription>*, const GKError*)> handler) override
    {
        Complete([this, handler] {
            const GKError error{"Descriptions unavailable"};
            if (descriptionsFail)
                handler(nullptr, &error);
            else
                handler(&descriptions, nullptr);
        });
    }

    void loadImageWithCompletionHandler(const GKAchievementDescription& description, ImageHandler handler) override
    {
        // Only the identifier is copied into the completion, so the description need not outlive
        // this call. It is checked against failingPhotos, which therefore holds achievement
        // identifiers as well as player IDs.
        const std::string id = description.identifier;
        Complete([this, id, handler] {
            const GKError error{"No image."};
            if (failingPhotos.count(id) != 0)
                handler(nullptr, &error);
            else
                handler(&photo, nullptr);
        });
    }

    void loadAchievementsWithCompletionHandler(
        std::function<void(const std::vector<GKAchievement>*, const GKError*)> handler) override
    {
        Complete([this, handler] {
            const GKError error{"Achievements unavailable"};
            if (achievementsFail)
                handler(nullptr, &error);
            else
                handler(&achievements, nullptr);
        });
    }

    void reportAchievementWithCompletionHandler(const GKAchievement& achievement, ErrorHandler handler) override
    {
        if (reportRaises)
            throw GKPlatformException{"The achievement could not be reported."};
        reportedAchievements.push_back(achievement);
        CompleteWithError(reportFails, handler);
    }

    void resetAchievementsWithCompletionHandler(ErrorHandler handler) override
    {
        ++resets;
        CompleteWithError(resetFails, handler);
    }

    void reportScoreWithCompletionHandler(const GKScore& score, ErrorHandler handler) override
    {
        reportedScores.push_back(score);
        CompleteWithError(scoreReportFails, handler);
    }

    void loadScoresWithCompletionHandler(const GKLeaderboardRequest& request,
                                         std::function<void(const GKLeaderboardResult&, const GKError*)> handler) override
    {
        leaderboardRequests.push_back(request);
        Complete([this, handler] {
            const GKError error{"Scores unavailable"};
            // The handler takes the result by reference, not by pointer, so a failure passes an
            // empty result and is told apart by the error.
            if (scoresFail)
                handler(GKLeaderboardResult(), &error);
            else
                handler(leaderboard, nullptr);
        });
    }

    /// Runs the held completions on one worker thread (those they start
    /// too), then the photos in their arrival order, and waits for it.
    void RunPendingOnWorker()
    {
        std::thread worker([this] {
            for (;;)
            {
                // Taken out under the lock but run after the lock is released: a completion may
                // make another request, which locks the same mutex to queue itself.
                std::function<void()> next;
                {
                    std::lock_guard<std::mutex> lock(m_PendingMutex);
                    // Checked again before each photo, so requests started by one photo's
                    // completion finish before the next photo arrives.
                    if (!m_Pending.empty())
                    {
                        next = m_Pending.front();
                        m_Pending.pop_front();
                    }
                    else if (!m_PendingPhotos.empty())
                    {
                        // Falls back to the oldest held photo when no listed ID is waiting. With
                        // A, B and C held and an order of C, A, the photos run as C, A, B.
                        size_t index = 0;
                        for (const std::string& id : photoArrivalOrder)
                        {
                            auto it = std::find_if(m_PendingPhotos.begin(), m_PendingPhotos.end(),
                                                   [&](const std::pair<std::string, std::function<void()>>& entry) {
                                                       return entry.first == id;
                                                   });
                            if (it != m_PendingPhotos.end())
                            {
                                index = size_t(it - m_PendingPhotos.begin());
                                break;
                            }
                        }
                        next = m_PendingPhotos[index].second;
                        m_PendingPhotos.erase(m_PendingPhotos.begin() + long(index));
                    }
                }
                // An empty function means that both queues were empty, which ends the worker.
                if (!next)
                    return;
                // Noted before each completion, so a handler can already compare it with its own
                // thread. It keeps its earlier value when nothing was held.
                workerThread = std::this_thread::get_id();
                next();
            }
        });
        // Joining makes everything the completions wrote visible to the calling test. A completion
        // must not let an exception escape, since one leaving the thread function ends the
        // process.
        worker.join();
    }

    std::thread::id workerThread;
    GKImage photo;

private:
    // The flag is read on each call. Turning it off does not release completions already held;
    // those still wait for RunPendingOnWorker.
    void Complete(std::function<void()> completion)
    {
        if (!completeOnWorker)
        {
            completion();
            return;
        }
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        m_Pending.push_back(completion);
    }

    // Takes the flag by value, so unlike the table-driven answers the outcome is fixed when the
    // request is made. Changing reportFails, resetFails or scoreReportFails afterwards does not
    // affect a held completion.
    void CompleteWithError(bool fails, ErrorHandler handler)
    {
        Complete([fails, handler] {
            const GKError error{"The request failed."};
            handler(fails ? &error : nullptr);
        });
    }

    std::mutex m_PendingMutex;
    std::deque<std::function<void()>> m_Pending;
    std::vector<std::pair<std::string, std::function<void()>>> m_PendingPhotos;
};
}

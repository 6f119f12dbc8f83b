#pragma once

// The table through which start-up, the player loop and the shell reach the
// rest of the engine (see PlayerServices.inc). Tests swap in recorders.

#include <string>
#include <vector>

class AsyncOperation;

struct PlayerServices
{
#define PLAYER_SERVICE(kind, ret, name, params, args, ...) ret(*name) params;
#include "Runtime/Player/PlayerServices.inc"
#undef PLAYER_SERVICE

    /// The player's own table: the engine's operations, and the fallbacks of the rows that are not Real.
    static const PlayerServices& Defaults();
    /// Every entry taking its fallback (absent, empty, success).
    static const PlayerServices& Fallbacks();
};

/// The table in use; starts as PlayerServices::Defaults().
extern PlayerServices gPlayerServices;

#include "Runtime/Player/PlayerServices.h"

// Rows that are not Real (operations without work) take their
// fallback; it may ignore its arguments.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace PlayerServiceImpl
{
// Every entry's fallback; a row that is not Real is its fallback.
#define PLAYER_SERVICE(kind, ret, name, params, args, ...) \
    static ret Fallback_##name params { return __VA_ARGS__; }
#include "Runtime/Player/PlayerServices.inc"
#undef PLAYER_SERVICE

#define PLAYER_SERVICE_Real(ret, name, params) ret Real_##name params;
#define PLAYER_SERVICE_NoWork(ret, name, params) constexpr ret(*NoWork_##name) params = &Fallback_##name;
#define PLAYER_SERVICE(kind, ret, name, params, args, ...) PLAYER_SERVICE_##kind(ret, name, params)
#include "Runtime/Player/PlayerServices.inc"
#undef PLAYER_SERVICE
#undef PLAYER_SERVICE_Real
#undef PLAYER_SERVICE_NoWork
}

const PlayerServices& PlayerServices::Defaults()
{
    static const PlayerServices defaults = {
#define PLAYER_SERVICE(kind, ret, name, params, args, ...) PlayerServiceImpl::kind##_##name,
#include "Runtime/Player/PlayerServices.inc"
#undef PLAYER_SERVICE
    };
    return defaults;
}

const PlayerServices& PlayerServices::Fallbacks()
{
    static const PlayerServices fallbacks = {
#define PLAYER_SERVICE(kind, ret, name, params, args, ...) &PlayerServiceImpl::Fallback_##name,
#include "Runtime/Player/PlayerServices.inc"
#undef PLAYER_SERVICE
    };
    return fallbacks;
}

PlayerServices gPlayerServices = PlayerServices::Defaults();

#include "Runtime/Player/PlayerServices.h"

// Stand-ins take their fallback; they may ignore their arguments.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace PlayerServiceImpl
{
#define PLAYER_SERVICE_Real(ret, name, params, ...) ret Real_##name params;
#define PLAYER_SERVICE_Stub(ret, name, params, ...) \
    static ret Stub_##name params { return __VA_ARGS__; }
#define PLAYER_SERVICE(kind, ret, name, params, args, ...) PLAYER_SERVICE_##kind(ret, name, params, __VA_ARGS__)
#include "Runtime/Player/PlayerServices.inc"
#undef PLAYER_SERVICE
#undef PLAYER_SERVICE_Real
#undef PLAYER_SERVICE_Stub
}

const PlayerServices& PlayerServices::Defaults()
{
    static const PlayerServices defaults = {
#define PLAYER_SERVICE(kind, ret, name, params, args, ...) &PlayerServiceImpl::kind##_##name,
#include "Runtime/Player/PlayerServices.inc"
#undef PLAYER_SERVICE
    };
    return defaults;
}

PlayerServices gPlayerServices = PlayerServices::Defaults();

/*
 * Generates a recorder function for each entry of PlayerServices.inc by including that list twice
 * under two definitions of PLAYER_SERVICE: once for the bodies, once for the table of their
 * addresses. Install copies that table over gPlayerServices, so a call through it logs its name
 * and then forwards or falls back. The log and the injected table are shared by all recorders, so
 * a test injects after Install, which empties both.
 */
#include "Runtime/Player/Tests/RecordingPlayerServices.h"

#include <algorithm>

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace
{
std::vector<std::string> s_Calls;
PlayerServices s_Injected = {};

// The fallback is variadic so that it may contain commas; left empty, it becomes a plain return,
// as a void entry needs.
#define PLAYER_SERVICE(kind, ret, name, params, args, ...) \
    ret Record_##name params                                \
    {                                                       \
        s_Calls.push_back(#name);                           \
        if (s_Injected.name != nullptr)                     \
            return s_Injected.name args;                    \
        return __VA_ARGS__;                                 \
    }
#include "Runtime/Player/PlayerServices.inc"
#undef PLAYER_SERVICE

const PlayerServices kRecorders = {
#define PLAYER_SERVICE(kind, ret, name, params, args, ...) &Record_##name,
#include "Runtime/Player/PlayerServices.inc"
#undef PLAYER_SERVICE
};
}

namespace RecordingPlayerServices
{
void Install()
{
    s_Calls.clear();
    s_Injected = PlayerServices();
    gPlayerServices = kRecorders;
}

void Uninstall()
{
    // The log is left as it is, so it can still be read after this.
    gPlayerServices = PlayerServices::Defaults();
    s_Injected = PlayerServices();
}

std::vector<std::string>& Calls()
{
    return s_Calls;
}

PlayerServices& Injected()
{
    return s_Injected;
}

std::vector<std::string> CallsAmong(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& call : s_Calls)
        if (std::find(names.begin(), names.end(), call) != names.end())
            out.push_back(call);
    return out;
}
}

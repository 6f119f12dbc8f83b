#pragma once

// A service table whose every entry records its name, then calls the
// injected function of the same entry when there is one, else returns the
// stand-in's fallback.

#include "Runtime/Player/PlayerServices.h"

#include <string>
#include <vector>

namespace RecordingPlayerServices
{
/// Puts the recorders into gPlayerServices and clears the log and the injections.
void Install();
/// Restores the player's own table.
void Uninstall();
/// The names called since Install, in order.
std::vector<std::string>& Calls();
/// Functions the recorders forward to; all null after Install.
PlayerServices& Injected();
/// Calls filtered to the given names, in order.
std::vector<std::string> CallsAmong(const std::vector<std::string>& names);
}

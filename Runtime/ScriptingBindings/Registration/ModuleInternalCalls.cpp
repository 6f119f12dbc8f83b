#include "Runtime/Core/Modules/ModuleRegistration.h"

// The internal-call registration of the modules that have no internal calls
// (NScreen, Umbra): empty, as the module manager's list still names them.

void RegisterModuleICalls_NScreen()
{
}

void RegisterModuleICalls_Umbra()
{
}

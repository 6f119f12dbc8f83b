// The statically linked modules of the player, in module order
// (Runtime/Core/Modules/ModuleList.inc), installed in the module manager
// before the program starts: linked (as objects) into the player and into the
// test programs that need every module.

#include "Runtime/Core/Modules/ModuleRegistration.h"

namespace
{
void RegisterEveryStaticallyLinkedModule()
{
#define ORVEL_MODULE(Name, Functions) RegisterModule_##Name();
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE
}

const bool gInstalled = (SetStaticallyLinkedModules(&RegisterEveryStaticallyLinkedModule), true);
} // namespace

// The module functions of navigation: both empty. The navigation manager is
// made when the navigation classes start, not when the module does.

#include "Runtime/Core/Modules/ModuleRegistration.h"

void InitializeModule_AI() {}

void CleanupModule_AI() {}

/*
 * Defines the one shared hook table; both pointers start null, so there is no system until hooks
 * are installed.
 */
#include "Runtime/Serialize/SubstanceSystemHooks.h"

SubstanceSystemHooks gSubstanceSystemHooks;

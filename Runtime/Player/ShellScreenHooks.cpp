/*
 * Defines the one hook table, zero-initialised, so switchToBatchmode is null until assigned.
 */
#include "Runtime/Player/ShellScreenHooks.h"

ShellScreenHooks gShellScreenHooks = {};

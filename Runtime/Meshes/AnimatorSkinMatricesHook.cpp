/*
 * Holds the hook pointer, which is null until a function is installed.
 */
#include "Runtime/Meshes/AnimatorSkinMatricesHook.h"

CalculateAnimatorSkinMatricesFunc* gCalculateAnimatorSkinMatricesFunc = nullptr;

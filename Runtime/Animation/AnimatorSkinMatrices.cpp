#include "Runtime/Animation/AnimatorSkinMatrices.h"

CalculateAnimatorSkinMatricesFunc* gCalculateAnimatorSkinMatricesFunc = nullptr;

#pragma once
#include "Runtime/Low/Low.h"

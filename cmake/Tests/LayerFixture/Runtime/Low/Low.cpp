#include "Runtime/Low/Low.h"
#include "Runtime/High/High.h"

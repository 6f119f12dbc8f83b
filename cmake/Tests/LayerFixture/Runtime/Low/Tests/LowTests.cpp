#include "Runtime/High/Tests/HighFixture.h"
#include "Runtime/High/High.h"

#include "Runtime/Geometry/FSAALevel.h"

int ChooseSuitableFSAALevel(int, int, int, int, int, int requestedSamples)
{
    if (requestedSamples < 0)
        return 0;
    return requestedSamples > 8 ? 8 : requestedSamples;
}

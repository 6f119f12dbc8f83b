#include "Runtime/Rendering/CullingStandIns.h"


namespace CullingGroupManager
{
void CullAndSendEvents(const SceneCullingParameters&, int, const IndexList&, CullResults&)
{
}
}

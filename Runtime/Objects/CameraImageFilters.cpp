/*
 * Records image filters in one process-wide map from a camera's instance ID to its list, which
 * stays in the map only while it holds a filter.
 */
#include "Runtime/Objects/CameraImageFilters.h"

#include <algorithm>
#include <map>

#include "Runtime/Objects/Component.h"

namespace
{
std::map<int, std::vector<ImageFilter> >& FiltersByCamera()
{
    static std::map<int, std::vector<ImageFilter> > filters;
    return filters;
}

bool Same(const ImageFilter& a, const ImageFilter& b)
{
    // The two bool flags do not count: adding the same behaviour and callback with another
    // afterOpaque leaves the first entry unchanged.
    return a.behaviour == b.behaviour && a.callback == b.callback;
}
}

void AddImageFilter(Orvel::Component& camera, const ImageFilter& filter)
{
    std::vector<ImageFilter>& filters = FiltersByCamera()[camera.GetInstanceID()];
    for (const ImageFilter& existing : filters)
        if (Same(existing, filter))
            return;
    filters.push_back(filter);
}

void RemoveImageFilter(Orvel::Component& camera, const ImageFilter& filter)
{
    std::map<int, std::vector<ImageFilter> >::iterator found = FiltersByCamera().find(camera.GetInstanceID());
    if (found == FiltersByCamera().end())
        return;
    std::vector<ImageFilter>& filters = found->second;
    filters.erase(std::remove_if(filters.begin(), filters.end(),
                                 [&filter](const ImageFilter& existing) { return Same(existing, filter); }),
                  filters.end());
    // Erasing the map entry destroys the vector that filters refers to, so nothing may use it
    // afterwards.
    if (filters.empty())
        FiltersByCamera().erase(found);
}

std::vector<ImageFilter> GetImageFilters(Orvel::Component& camera)
{
    std::map<int, std::vector<ImageFilter> >::iterator found = FiltersByCamera().find(camera.GetInstanceID());
    // Returns a copy, so a caller may add or remove filters while walking it; a camera without
    // filters gives an empty list.
    return found != FiltersByCamera().end() ? found->second : std::vector<ImageFilter>();
}

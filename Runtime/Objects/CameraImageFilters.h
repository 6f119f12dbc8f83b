#pragma once

// The image filters of cameras: callbacks that post-process a camera's
// rendered image, registered by the components on the camera's game object.
// Until cameras render, the filters are kept per camera and only recorded.

#include <vector>

class Object;
namespace Orvel
{
class Component;
}

struct ImageFilter
{
    typedef void Callback(Object* behaviour, void* source, void* destination);

    Object* behaviour = nullptr;
    Callback* callback = nullptr;
    bool afterOpaque = false;
    bool transformsToLDR = false;
};

/// Adds the filter to the camera's list (once per behaviour and callback).
void AddImageFilter(Orvel::Component& camera, const ImageFilter& filter);
/// Removes the filter of that behaviour and callback.
void RemoveImageFilter(Orvel::Component& camera, const ImageFilter& filter);
/// The camera's filters in the order they were added.
std::vector<ImageFilter> GetImageFilters(Orvel::Component& camera);

#pragma once

// The image filters of cameras: callbacks that post-process a camera's
// rendered image, registered by the components on the camera's game object.
// A camera keeps them in its render loop's ImageFilters.

#include <vector>

class Object;
namespace Orvel
{
class Component;
}

/// One filter, compared by its component and render function. The render
/// function gets the source and destination render textures (null: the back buffer).
struct ImageFilter
{
    typedef void Callback(Object* behaviour, void* source, void* destination);

    Object* behaviour = nullptr;
    Callback* callback = nullptr;
    bool afterOpaque = false;
    bool transformsToLDR = false;
};

/// Adds the filter to the camera's lists, ordered by the component's place on the game object.
void AddImageFilter(Orvel::Component& camera, const ImageFilter& filter);
/// Removes every entry of that behaviour and callback.
void RemoveImageFilter(Orvel::Component& camera, const ImageFilter& filter);
/// The camera's filters: those after the opaque queues, then the others.
std::vector<ImageFilter> GetImageFilters(Orvel::Component& camera);

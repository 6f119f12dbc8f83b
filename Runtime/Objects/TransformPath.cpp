/*
 * Resolves slash-separated name paths to Transforms and builds such paths. The relative search
 * uses up one path component per call and recurses with the rest. The active search picks a
 * starting object from the manager's lists and hands the remaining path to the relative one, which
 * calls back into it on a leading "/". A counter shared on the main thread bounds this nesting.
 * The walk by name and the path builder are bounded by the number of live Transforms instead, and
 * report a loop when that runs out.
 */
#include "Runtime/Objects/TransformPath.h"

#include <cstring>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const int kMaxNestedSearches = 2000;

// Nested searches in progress, shared by every caller (main thread only).
int reclimit = 0;

/// Counts one nested search while it runs.
class NestedSearch
{
public:
    // Counts the new search before TooDeep is asked, so 2000 nested searches run and the 2001st
    // gives up. The destructor takes the count back on that early return too.
    NestedSearch()
    {
        DebugAssertMainThread();
        ++reclimit;
    }
    ~NestedSearch() { --reclimit; }
    // A copy would lower the counter a second time for one increment.
    NestedSearch(const NestedSearch&) = delete;
    NestedSearch& operator=(const NestedSearch&) = delete;
    bool TooDeep() const { return reclimit > kMaxNestedSearches; }
};

bool IsFollowed(const Transform& child, bool activeOnly)
{
    if (!activeOnly)
        return true;
    const Orvel::GameObject* gameObject = child.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

template<class String>
void AppendPath(String& path, const char* name)
{
    if (!path.empty())
        path += '/';
    path += name;
}

// A chain without a loop can't be longer than the number of live Transforms, so running out of
// depth means a loop. Null children are turned away before the depth test, so a leaf's empty slot
// is not reported.
Transform* FindTransformWithNameRecursive(Transform* t, const char* name, int depthLeft)
{
    if (t == nullptr)
        return nullptr;
    if (depthLeft <= 0)
    {
        t->ReportHierarchyLoop();
        return nullptr;
    }
    if (std::strcmp(t->GetName(), name) == 0)
        return t;
    for (size_t i = 0; i < t->m_Children.size(); ++i)
    {
        if (Transform* found = FindTransformWithNameRecursive(t->m_Children[i], name, depthLeft - 1))
            return found;
    }
    return nullptr;
}
}

Transform* FindRelativeTransformWithPath(Transform& t, const char* path, bool activeOnly)
{
    NestedSearch search;
    if (search.TooDeep())
        return nullptr;
    if (path[0] == '\0')
        return &t;

    // Only a whole component counts: "..a" is an ordinary name. The tests run left to right and
    // stop at the terminator, so a short path is not read past its end.
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        Transform* father = t.m_Father;
        // A root has no father, so ".." there gives null. Otherwise path + 3 skips "../". The
        // father is taken whether active or not.
        if (path[2] == '\0' || father == nullptr)
            return father;
        return FindRelativeTransformWithPath(*father, path + 3, activeOnly);
    }
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    // For "arm/hand" the length is 3 and the recursion gets "hand"; "arm/" leaves "", which yields
    // arm itself.
    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? (size_t)(slash - path) : std::strlen(path);
    for (size_t i = 0; i < t.m_Children.size(); ++i)
    {
        Transform* child = t.m_Children[i];
        if (child == nullptr || !IsFollowed(*child, activeOnly))
            continue;
        const char* name = child->GetName();
        // The component is not terminated at its slash, so lengths are compared before the bytes.
        if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // Another child of the same name may hold the rest.
        if (Transform* found = FindRelativeTransformWithPath(*child, slash + 1, activeOnly))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformWithPath(const char* path)
{
    const bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    if (path[0] == '\0')
        return nullptr;
    Orvel::GameObjectManager* manager = Orvel::GetGameObjectManagerPtr();
    if (manager == nullptr)
        return nullptr;

    Orvel::GameObjectList* lists[] = {&manager->m_TaggedNodes, &manager->m_ActiveNodes};
    for (Orvel::GameObjectList* list : lists)
    {
        for (Orvel::GameObjectList::iterator it = list->begin(); it != list->end(); ++it)
        {
            Orvel::GameObject* gameObject = it->GetData();
            // The name may itself hold "/": the path only has to begin with it.
            const char* name = gameObject->GetName();
            const size_t length = std::strlen(name);
            if (std::strncmp(path, name, length) != 0)
                continue;
            const char* rest = path + length;
            // With the slash left in place the relative search would take the rest for an absolute
            // path and start over from the roots.
            if (rest[0] == '/')
                ++rest;
            Transform* transform = gameObject->QueryComponentTransform();
            if (transform == nullptr || (absolute && transform->m_Father != nullptr))
                continue;
            if (rest[0] == '\0' && gameObject->IsActive())
                return transform;
            if (Transform* found = FindRelativeTransformWithPath(*transform, rest, true))
                return found;
        }
    }
    return nullptr;
}

// Names are put in front while walking up: "hand", then "arm/hand". If root is null or not an
// ancestor, the walk runs to the top; on a loop the part built so far is returned.
std::string CalculateTransformPath(const Transform& t, const Transform* root)
{
    std::string path;
    int stepsLeft = Transform::GetLiveTransformCount();
    for (const Transform* level = &t; level != nullptr && level != root; level = level->m_Father)
    {
        if (--stepsLeft < 0)
        {
            t.ReportHierarchyLoop();
            break;
        }
        path = path.empty() ? std::string(level->GetName()) : std::string(level->GetName()) + "/" + path;
    }
    return path;
}

void AppendTransformPath(std::string& path, const char* name)
{
    AppendPath(path, name);
}

void AppendTransformPath(OrvelStr& path, const char* name)
{
    AppendPath(path, name);
}

Transform* FindTransformWithName(Transform* t, const char* name)
{
    return FindTransformWithNameRecursive(t, name, Transform::GetLiveTransformCount());
}

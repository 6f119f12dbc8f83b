// Repairs of a game object's component list after loading: duplicate and
// unloadable entries, broken links, and exactly one transform, put first.

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/RectTransform.h"

namespace
{
/// Hide flags given to a component that another game object claims.
const int kHideFlagsOfForeignComponent = 61;
/// A class the player does not register; its components are dropped silently.
const int kUnregisteredComponentClassID = 17;

// Compares exact class IDs. EnsureUniqueTransformCount relies on a match here before it casts a
// Component to Transform.
bool IsTransformOrRectTransform(ClassIDType classID)
{
    return classID == ClassTraits_Transform::kClassID || classID == ClassTraits_RectTransform::kClassID;
}
}

// Moves src's place in the hierarchy to dst: its slot in the parent's child list and its children.
// Afterwards src has neither father nor children, so the caller can take it off the component list
// and destroy it. Position, rotation and scale follow only when copyValues is set.
void Orvel::GameObject::MergeTransformComponents(Transform& src, Transform& dst, bool copyValues)
{
    // Whether the game object handles the message passes on; a rect transform
    // lays itself out from the message and always keeps hearing it.
    dst.m_WantsTransformChanged =
        dst.GetClassID() == ClassTraits_RectTransform::kClassID ? 1 : src.m_WantsTransformChanged;

    if (Transform* parent = src.m_Father)
    {
        // Cleared before the branches below, so src ends without a father even when the parent's
        // list does not name it.
        src.m_Father = nullptr;
        Transform::iterator place = parent->Find(&src);
        if (place != parent->end())
        {
            // A parent that is dst itself would make dst its own child.
            if (dst.m_Father == nullptr && parent != &dst)
            {
                // dst had no father and is about to get one, so it must stop being listed as a
                // scene root. Overwriting src's slot then keeps the sibling order: a parent's list
                // A, src, B becomes A, dst, B.
                OrvelScene::RemoveRootFromScene(dst, true);
                *place = &dst;
                dst.m_Father = parent;
            }
            else
            {
                // dst keeps the father it has, or is the parent itself. The entry for src still
                // has to go, or the list would name a destroyed Transform.
                parent->ClearChild(&src);
            }
        }
    }

    // Children of src go behind those dst already has, without repeats. With C in dst and A, C, B
    // in src, dst ends up with C, A, B.
    for (size_t i = 0; i < src.m_Children.size(); ++i)
    {
        Transform* child = src.m_Children[i];
        if (child == nullptr || child == &dst || dst.Find(child) != dst.end())
            continue;
        child->m_Father = &dst;
        dst.m_Children.push_back(child);
    }
    // Emptied before src is destroyed, since the children now belong to dst.
    src.m_Children.clear_dealloc();

    // For a merge of links alone, dst keeps its own position, rotation and scale.
    if (!copyValues)
        return;
    dst.m_LocalPosition = src.m_LocalPosition;
    dst.m_PendingChangeMask |= Transform::kChangedPosition;
    if (dst.GetClassID() == ClassTraits_RectTransform::kClassID)
    {
        UI::RectTransform& rect = static_cast<UI::RectTransform&>(dst);
        const Vector2f& anchored = rect.GetAnchoredPosition();
        // The anchored position follows x and y of the copied local position. If it already
        // matches approximately, the rect is not marked dirty for nothing.
        if (!UI::CompareApproximately(Vector2f(src.m_LocalPosition.x, src.m_LocalPosition.y), anchored))
        {
            rect.SetAnchoredPositionWithoutNotification(Vector2f(src.m_LocalPosition.x, src.m_LocalPosition.y));
            rect.DirtyRect();
        }
    }
    dst.m_LocalRotation = src.m_LocalRotation;
    dst.m_LocalScale = src.m_LocalScale;
    dst.m_PendingChangeMask |= Transform::kChangedRotation | Transform::kChangedScale;
    // Runs last, once the copied rotation and scale are in place.
    dst.RecalculateTransformType();
}

// The result tells what was found, not what is left: it is false when a missing transform was
// added and when several were merged into one.
bool Orvel::GameObject::EnsureUniqueTransform(bool laterWins, bool modifyPersistent)
{
    return EnsureUniqueTransformCount(laterWins, modifyPersistent) == 1;
}

// Returns the number of transforms met before any repair. On a persistent object with
// modifyPersistent off, it stops at the second one and returns 2, even if more follow.
int Orvel::GameObject::EnsureUniqueTransformCount(bool laterWins, bool modifyPersistent)
{
    int found = 0;
    Transform* kept = nullptr;
    bool mergedDifferentClasses = false;

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second;
        if (component == nullptr || !IsTransformOrRectTransform(component->GetClassID()))
        {
            ++i;
            continue;
        }
        ++found;
        Transform* transform = static_cast<Transform*>(component);
        if (kept == nullptr)
        {
            kept = transform;
            ++i;
            continue;
        }
        // Leaves before anything is merged, and also before the kept transform would be moved to
        // the front.
        if (!modifyPersistent && IsPersistent())
            return found;

        Transform* removed;
        // Values are copied at most once, at the first merge of two different classes. With
        // laterWins off, the list Transform, RectTransform, Transform keeps the RectTransform with
        // the first one's values; the third then hands over just its links, whatever its class.
        if (transform->GetClassID() == kept->GetClassID() || mergedDifferentClasses)
        {
            MergeTransformComponents(*transform, *kept, false);
            removed = transform;
        }
        else if (kept->GetClassID() == ClassTraits_RectTransform::kClassID && !laterWins)
        {
            // Without laterWins a RectTransform beats a plain Transform in either order. Here it
            // came first, so it stays and takes over the later one's values.
            MergeTransformComponents(*transform, *kept, true);
            removed = transform;
            mergedDifferentClasses = true;
        }
        else
        {
            // The later transform survives, either because laterWins asks for it or because the
            // kept one is a plain Transform and this is a RectTransform.
            MergeTransformComponents(*kept, *transform, true);
            removed = kept;
            kept = transform;
            mergedDifferentClasses = true;
        }
        // Either the entry at i or an earlier one goes: the next entry to look at is at i.
        RemoveComponentAtIndex(GetComponentIndex(removed));
        DestroySingleObject(removed);
    }

    if (found == 0)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        kept = static_cast<Transform*>(AddComponentUnchecked(*this, ClassTraits_Transform::kClassID, nullptr, nullptr));
    }

    const int keptIndex = GetComponentIndex(kept);
    // Index 0 is already in place, and -1 means the list does not hold it.
    if (kept != nullptr && keptIndex > 0)
    {
        // Copied by value, because the erase shifts other entries into this slot. The rest keep
        // their order: A, B, T, C becomes T, A, B, C.
        const ComponentPair pair = m_Component[keptIndex];
        m_Component.erase(m_Component.begin() + keptIndex);
        m_Component.insert(m_Component.begin(), pair);
        ComponentListChangedInternal();
    }
    return found;
}

void Orvel::GameObject::RemoveUnreadComponents(const std::string& file)
{
    for (size_t i = 0; i < m_Component.size();)
    {
        if (m_Component[i].second.GetPtr() != nullptr)
        {
            ++i;
            continue;
        }
        // Read before the erase, which moves the next entry to i. The stored ID is also the sole
        // source for the message, as there is no object to ask.
        const ClassIDType classID = m_Component[i].first;
        m_Component.erase(m_Component.begin() + i);
        if (classID != kUnregisteredComponentClassID)
            ErrorStringObject(Format("Component %s could not be loaded when loading game object. Cleaning up! (file \"%s\")",
                                     Object::ClassIDToString(classID), file.c_str()),
                              GetInstanceID());
    }
}

// The order of the passes matters. Entries claimed by another game object must be gone before
// transforms are counted, or a foreign transform could be merged into this object's own and
// destroyed.
void Orvel::GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    const int instanceID = GetInstanceID();
    // The repairs below edit the list directly.
    GetComponentContainerInternal();

    // Duplicate entries.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int id = m_Component[i].second.GetInstanceID();
        // The first entry with an ID stays and later ones go: IDs 5, 7, 5, 5 become 5, 7. j stands
        // still after an erase, since the next entry has moved into its place.
        for (size_t j = i + 1; j < m_Component.size();)
        {
            if (m_Component[j].second.GetInstanceID() != id)
            {
                ++j;
                continue;
            }
            ErrorStringObject(Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                                     GetClassName(), GetName(), Object::ClassIDToString(m_Component[i].first)),
                              instanceID);
            m_Component.erase(m_Component.begin() + j);
        }
    }

    // Entries whose object cannot be had.
    for (size_t i = 0; i < m_Component.size();)
    {
        const int id = m_Component[i].second.GetInstanceID();
        if (IsObjectAvailable(id))
        {
            ++i;
            continue;
        }
        const ClassIDType classID = m_Component[i].first;
        m_Component.erase(m_Component.begin() + i);
        if (classID == kUnregisteredComponentClassID)
            DestroyWithoutLoadingButDontDestroyFromFile(id);
        else
            ErrorStringObject(Format("Component %s could not be loaded when loading game object. Cleaning up!",
                                     Object::ClassIDToString(classID)),
                              instanceID);
    }

    // Class IDs as the components report them.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Null entries keep their stored class ID, which the next pass needs for its message.
        if (Component* component = m_Component[i].second)
            m_Component[i].first = component->GetClassID();
    }

    // Links back to this game object.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second;
        if (component == nullptr)
        {
            ErrorStringObject(Format("Failed to load component (%s)! Removing it!", Object::ClassIDToString(m_Component[i].first)),
                              instanceID);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        if (owner == nullptr)
        {
            // A component without an owner is adopted rather than dropped, as being on this list
            // is the sole claim on it.
            component->SetGameObjectInternal(this);
            ErrorStringObject(Format("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName()),
                              instanceID);
        }
        else if (owner != this)
        {
            ErrorStringObject(Format("Failed to load component (%s)! Removing it!", component->GetClassName()), instanceID);
            // The component is not destroyed, because another game object claims it; it just
            // leaves this list.
            component->SetHideFlags(kHideFlagsOfForeignComponent);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        ++i;
    }

    // One call covers the direct edits of the passes above.
    ComponentListChangedInternal();

    // One transform, first.
    if (EnsureUniqueTransformCount(false, false) > 1)
    {
        // A persistent object still has its several transforms here, since the call above was not
        // allowed to modify it. Otherwise the merge is already done and is merely reported.
        if (IsPersistent())
            ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                              instanceID);
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", instanceID);
    }
}

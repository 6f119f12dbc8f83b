#pragma once

#include "Runtime/Objects/Transform.h"

namespace UI
{
/// A transform laid out in a rectangle of its parent (class 224, sealed).
class RectTransform : public Transform
{
    DECLARE_OBJECT_CLASS(RectTransform, Transform)
    DECLARE_OBJECT_SERIALIZE()
public:
    RectTransform(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RectTransform() override;

    static void InitializeClass();
    static void CleanupClass();
};
}

#pragma once

#include "Runtime/Objects/Component.h"

/// A component that can be enabled and is ticked by the update managers (class 8, abstract).
class Behaviour : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Behaviour(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Behaviour() override;

    static void InitializeClass();
    static void CleanupClass();
};

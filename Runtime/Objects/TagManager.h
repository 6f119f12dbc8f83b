#pragma once

#include "Runtime/Objects/GameManager.h"

/// The global manager of tags, layers and sorting layers (class 78).
class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    TagManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TagManager() override;
};

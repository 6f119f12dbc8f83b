#pragma once

#include "Runtime/Objects/ObjectDefines.h"

/// The base of singleton settings and manager objects (class 9, abstract).
class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object)
public:
    GameManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GameManager() override;
};

/// A manager that lives for the whole game (class 6, abstract).
class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GlobalGameManager() override;
};

/// A manager that belongs to a scene (class 3, abstract).
class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
public:
    LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LevelGameManager() override;
};

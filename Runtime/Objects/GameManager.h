#pragma once

#include "Runtime/Objects/ObjectDefines.h"

/// The base of singleton settings and manager objects (class 9, abstract).
/// The manager context reaches them by slot (ManagerContext.h).
class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object)
public:
    GameManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GameManager() override;

    /// Clears every manager-context slot that holds this manager.
    void MainThreadCleanup() override;

    /// Whether the manager is written into a build; true.
    virtual bool ShouldWriteForBuild() const;
    /// Nothing by default.
    virtual void NetworkOnApplicationQuit();
    /// Nothing by default.
    virtual void NetworkUpdate();
};

/// A manager that lives for the whole game (class 6, abstract); named after its class.
class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GlobalGameManager() override;

    /// The registered class name.
    const char* GetName() const override;
};

/// A manager that belongs to a scene (class 3, abstract); named after its class.
class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LevelGameManager() override;

    /// The registered class name.
    const char* GetName() const override;
};

/*
 * Gives manager objects their shared base behaviour: withdrawal from the manager context on
 * cleanup, and defaults that a subclass may override. The two derived classes add only a name
 * taken from their class and a Transfer that passes straight on to the base class.
 */
#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"

GameManager::GameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

GameManager::~GameManager()
{
}

void GameManager::MainThreadCleanup()
{
    // The walk goes on after a match, because nothing here limits a manager to one slot. Slots
    // held by other managers stay untouched, and the clearing comes before the base cleanup so
    // that no slot still leads to this object by then.
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        if (GetManagerPtrFromContext(i) == this)
            SetManagerPtrInContext(i, nullptr);
    }
    Super::MainThreadCleanup();
}

bool GameManager::ShouldWriteForBuild() const
{
    return true;
}

void GameManager::NetworkOnApplicationQuit()
{
}

void GameManager::NetworkUpdate()
{
}

GlobalGameManager::GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

GlobalGameManager::~GlobalGameManager()
{
}

const char* GlobalGameManager::GetName() const
{
    return GetClassName();
}

template<class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

LevelGameManager::LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

LevelGameManager::~LevelGameManager()
{
}

const char* LevelGameManager::GetName() const
{
    return GetClassName();
}

template<class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(GameManager, GameManager)
IMPLEMENT_OBJECT_CLASS(GlobalGameManager, GlobalGameManager)
IMPLEMENT_OBJECT_CLASS(LevelGameManager, LevelGameManager)
IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)

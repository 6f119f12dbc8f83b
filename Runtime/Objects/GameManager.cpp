#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/ObjectImplement.h"

GameManager::GameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

GameManager::~GameManager()
{
}

GlobalGameManager::GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

GlobalGameManager::~GlobalGameManager()
{
}

LevelGameManager::LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

LevelGameManager::~LevelGameManager()
{
}

IMPLEMENT_OBJECT_CLASS(GameManager, GameManager)
IMPLEMENT_OBJECT_CLASS(GlobalGameManager, GlobalGameManager)
IMPLEMENT_OBJECT_CLASS(LevelGameManager, LevelGameManager)

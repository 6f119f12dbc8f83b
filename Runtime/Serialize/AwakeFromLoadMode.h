#pragma once

/// Why AwakeFromLoad runs: a bit set. Bit 0: loaded from a file (the loader
/// passes 3); bit 2: cloned or created by code (4); bit 3: activated (8).
/// 0 is the default awake; -1 asks the persistent manager for its default.
/// Other bits are passed through (animation writes awake with 16), so the type
/// is fixed: every int is a defined mode.
enum AwakeFromLoadMode : int
{
    kDefaultAwakeFromLoadInvalid = -1,
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 1 << 0,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 1 << 2,
    kActivateAwakeFromLoad = 1 << 3
};

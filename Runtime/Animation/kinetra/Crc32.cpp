/*
 * Pairs each reserved keyword text with its CRC32 identifier in one table and serves lookups by
 * enum value. CRCKey indexes the table that ReserveKeywordTable returns; the first call to get
 * there builds it through ReserveKeywordTableIn, and later calls receive the same pointer. Slot
 * and initializer are arguments of that function, so the one-time build can also run on a slot of
 * its own.
 */
#include "Runtime/Animation/kinetra/Crc32.h"

#include <cassert>
#include <cstring>
#include <mutex>

namespace kinetra
{
namespace detail
{
// A text's position is its eString value: "Result" is entry 12 and eResult is 12. A new keyword
// has to go at the same place in both lists.
const char* const kKeywordTexts[kKeywordCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W",
    "Result", "Min", "Max", "Value", "MinMin", "MinMax", "MaxMin", "MaxMax", "In", "Out",
    "RangeA", "RangeB", "RangeC", "RangeD", "RangeE",
    "WeightA", "WeightB", "WeightC", "WeightD", "WeightE",
    "OutA", "OutB", "OutC", "OutD", "OutE",
    "Num", "Den", "Rem", "DampTime", "DeltaTime", "PreviousValue", "GravityWeight",
    "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI", "XO",
    "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX",
    "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt",
    "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ",
    "LeftFootStableT", "LeftFootStableQ", "RightFootStableT", "RightFootStableQ",
    "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet",
    "LeftFootSafeX", "RightFootSafeX",
    "PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW",
    "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve"};
// Only the counts are compared here; two texts in swapped order would still compile.
static_assert((int)eLastString == (int)kKeywordCount, "one text per keyword");

struct KeywordTableSlot
{
    // call_once leaves this flag unset when the initializer throws, so the next caller tries
    // again; zeroGuard then keeps storage from being cleared a second time.
    std::once_flag guard;
    const ReserveKeyword* table = nullptr;
    ReserveKeyword storage[kKeywordCount];
    std::once_flag zeroGuard;
};

void InitializeKeywordTable(ReserveKeyword* table)
{
    for (int i = 0; i < kKeywordCount; ++i)
    {
        table[i].m_ID = processCRC32(kKeywordTexts[i]);
        table[i].m_Keyword = kKeywordTexts[i];
    }
}

const ReserveKeyword* ReserveKeywordTableIn(KeywordTableSlot& slot, KeywordTableInitializer initializer)
{
    std::call_once(slot.guard, [&slot, initializer]() {
        std::call_once(slot.zeroGuard, [&slot]() { std::memset(slot.storage, 0, sizeof(slot.storage)); });
        initializer(slot.storage);
        slot.table = slot.storage;
    });
    // Returning from call_once makes the finished build visible to the caller, so table is read
    // without a lock.
    return slot.table;
}

KeywordTableSlot* CreateKeywordTableSlot()
{
    return new KeywordTableSlot();
}

void DestroyKeywordTableSlot(KeywordTableSlot* slot)
{
    delete slot;
}
}

const ReserveKeyword* ReserveKeywordTable()
{
    static detail::KeywordTableSlot slot;
    return detail::ReserveKeywordTableIn(slot, detail::InitializeKeywordTable);
}

uint32_t CRCKey(eString e)
{
    // The unsigned casts make a negative value fail too, as does eLastString, which is 103.
    assert((unsigned)e < (unsigned)kKeywordCount && "keyword out of range");
    return ReserveKeywordTable()[e].m_ID;
}
}

#include "Runtime/Animation/kinetra/Crc32.h"

#include <cassert>
#include <cstring>
#include <mutex>

namespace kinetra
{
template<uint32_t Polynomial>
uint32_t crc32_table_t<Polynomial>::table[256];
template<uint32_t Polynomial>
bool crc32_table_t<Polynomial>::initialized = false;

namespace
{
uint8_t Reverse8(uint32_t v)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = (uint8_t)(r | (((v >> i) & 1u) << (7 - i)));
    return r;
}

uint32_t Reverse32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
        r |= ((v >> i) & 1u) << (31 - i);
    return r;
}
}

template<uint32_t Polynomial>
void crc32_table_t<Polynomial>::init_table()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        // The most-significant-first CRC of byte i, stored bit-reversed at the reversed index.
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ Polynomial : (crc << 1);
        table[Reverse8(i)] = Reverse32(crc);
    }
    initialized = true;
}

template struct crc32_table_t<79764919u>;

uint32_t processCRC32(const char* text)
{
    assert(crc32_table::initialized && "the CRC-32 table is built at start-up, before any identifier");
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = (const unsigned char*)text; *p != 0; ++p)
        crc = (crc >> 8) ^ crc32_table::table[(crc ^ *p) & 0xFFu];
    return crc ^ 0xFFFFFFFFu;
}

void crc32::process_byte(uint8_t byte)
{
    assert(crc32_table::initialized && "the CRC-32 table is built at start-up, before any identifier");
    m_State = (m_State >> 8) ^ crc32_table::table[(m_State ^ byte) & 0xFFu];
}

void crc32::process_block(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        process_byte(bytes[i]);
}

namespace detail
{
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
static_assert((int)eLastString == (int)kKeywordCount, "one text per keyword");

struct KeywordTableSlot
{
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
    assert((unsigned)e < (unsigned)kKeywordCount && "keyword out of range");
    return ReserveKeywordTable()[e].m_ID;
}
}

#pragma once

#include <cstddef>
#include <cstdint>

namespace kinetra
{
/// The reflected CRC-32 table of a polynomial, built once by init_table
/// before any identifier is computed.
template<uint32_t Polynomial>
struct crc32_table_t
{
    static uint32_t table[256];
    static bool initialized;

    static void init_table();
};

typedef crc32_table_t<79764919u> crc32_table;

/// The identifier of a name: the CRC-32 (reflected 0x04C11DB7, start
/// 0xFFFFFFFF, final XOR) of its bytes up to the terminating zero; "" gives 0.
uint32_t processCRC32(const char* text);

/// A running CRC-32: feed bytes, read the checksum at any point.
class crc32
{
public:
    crc32() : m_State(0xFFFFFFFFu) {}
    void process_byte(uint8_t byte);
    void process_block(const void* data, size_t size);
    uint32_t checksum() const { return ~m_State; }

private:
    uint32_t m_State;
};

/// The reserved keywords, in table order.
enum eString
{
    eT, eQ, eS, eA, eB, eC, eD, eE, eX, eY, eZ, eW,
    eResult, eMin, eMax, eValue, eMinMin, eMinMax, eMaxMin, eMaxMax, eIn, eOut,
    eRangeA, eRangeB, eRangeC, eRangeD, eRangeE,
    eWeightA, eWeightB, eWeightC, eWeightD, eWeightE,
    eOutA, eOutB, eOutC, eOutD, eOutE,
    eNum, eDen, eRem, eDampTime, eDeltaTime, ePreviousValue, eGravityWeight,
    eSrcRefX, eDstRefX, eSrcPivotX, eDstPivotX, eRefWeight, ePivotWeight, eXI, eXO,
    eCondition, eStateTime, eStateSpeed, eStateExitTime, eDoTransition, eNextStateStartTime,
    eTransitionDuration, eTransitionOffset, eTransitionStartTime, eStateMachineWeight,
    eTransitionTime, eBlendWeight, eStateWeight, eStabilizeFeet, eRootX,
    eLeftFootWeightT, eLeftFootWeightR, eRightFootWeightT, eRightFootWeightR, eComputeSource, eLookAt,
    eLeftFootX, eRightFootX, eLeftFootSpeedT, eLeftFootSpeedQ, eRightFootSpeedT, eRightFootSpeedQ,
    eLeftFootStableT, eLeftFootStableQ, eRightFootStableT, eRightFootStableQ,
    eRootSpeedT, eRootSpeedQ, eRootStableT, eRootStableQ, eLeftFootProjX, eRightFootProjX, ePlantFeet,
    eLeftFootSafeX, eRightFootSafeX,
    ePositionX, ePositionY, ePositionZ, eQuaternionX, eQuaternionY, eQuaternionZ, eQuaternionW,
    eScaleX, eScaleY, eScaleZ, eDynamicCurve,
    eLastString
};

struct ReserveKeyword
{
    uint32_t m_ID;
    const char* m_Keyword;
};

enum { kKeywordCount = 103 };

/// The keyword table: built on the first call under a one-time guard.
const ReserveKeyword* ReserveKeywordTable();
/// The identifier of keyword e (0 to 102).
uint32_t CRCKey(eString e);

namespace detail
{
/// One keyword table and the guard of its one-time build.
struct KeywordTableSlot;
typedef void (*KeywordTableInitializer)(ReserveKeyword* table);
/// Fills table with every keyword's identifier and text.
void InitializeKeywordTable(ReserveKeyword* table);
/// The table of slot, built by initializer exactly once whatever the number of concurrent callers.
const ReserveKeyword* ReserveKeywordTableIn(KeywordTableSlot& slot, KeywordTableInitializer initializer);
KeywordTableSlot* CreateKeywordTableSlot();
void DestroyKeywordTableSlot(KeywordTableSlot* slot);
extern const char* const kKeywordTexts[kKeywordCount];
}
}

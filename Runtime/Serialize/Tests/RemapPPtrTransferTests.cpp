/*
 * Checks how RemapPPtrTransfer walks a value, hands the instance ID of each reference to a functor
 * together with the meta flags in force, and stores the answer only when read-back is on. The
 * functor used here logs each call and answers from a table, so a test can compare both the order
 * of visits and the changed values. Sample types put references into nested fields and containers,
 * and the last tests drive the flag stack and raw object pointers directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
/// Records every reference it sees and answers from a table (unmapped IDs pass through).
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        // Logged before the lookup, so IDs without an entry in the table are recorded too.
        seen.push_back(std::make_pair(oldInstanceID, (uint32_t)metaFlags));
        // find is used because operator[] would add a 0 entry for an unknown ID and so turn that
        // reference into null.
        std::map<int, int>::const_iterator found = remap.find(oldInstanceID);
        return found != remap.end() ? found->second : oldInstanceID;
    }

    std::map<int, int> remap;
    // Never cleared, so a functor that serves several passes holds the visits of all of them in
    // order.
    std::vector<std::pair<int, uint32_t> > seen;
};

template<class T>
void Remap(T& value, RecordingFunctor& functor, bool readBack,
           TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    RemapPPtrTransfer transfer(flags, readBack);
    // The functor is borrowed by pointer and must outlive the transfer. It has to be set before
    // the value is walked.
    transfer.SetGenerateIDFunctor(&functor);
    value.Transfer(transfer);
    EXPECT_EQ(0u, (uint32_t)transfer.GetMetaFlags()); // every push had its pop
}

struct Inner
{
    PPtr<Object> strong;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(strong, "strong", kStrongReferenceFlag);
    }
};

struct Outer
{
    std::string name = "text";
    int number = 3;
    Inner inner;
    PPtr<Object> plain;
    PPtr<Object> none;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(number, "number");
        // The flag given here stays in force while the fields of inner are visited and is combined
        // with their own flags.
        transfer.Transfer(inner, "inner", kHiddenFieldFlag);
        transfer.Transfer(plain, "plain");
        transfer.Transfer(none, "none");
    }
};

TEST(RemapPPtrTransfer, MetaFlagsOfEnclosingFieldsAreInForce)
{
    Outer value;
    value.inner.strong.SetInstanceID(-20);
    value.plain.SetInstanceID(-22);
    RecordingFunctor functor;
    // name and number leave no trace in the log. The reference in inner is seen with 0x41, which
    // is 0x1 from the enclosing field and 0x40 from its own. plain follows with 0, so both flags
    // were popped.
    Remap(value, functor, false);
    // Only references are visited; a null one is passed as 0.
    const std::vector<std::pair<int, uint32_t> > expected = {{-20, 0x41}, {-22, 0}, {0, 0}};
    EXPECT_EQ(expected, functor.seen);
}

TEST(RemapPPtrTransfer, ReadBackDecidesWhetherReferencesChange)
{
    Outer value;
    value.inner.strong.SetInstanceID(-20);
    value.plain.SetInstanceID(-22);
    RecordingFunctor functor;
    functor.remap[-20] = -120;
    // Null references are handed to the functor as well, so ID 0 has to map to 0 to stay null.
    functor.remap[0] = 0;

    // The functor answers -120 in this pass too, but without read-back the answer is dropped.
    Remap(value, functor, false);
    EXPECT_EQ(-20, value.inner.strong.GetInstanceID());

    Remap(value, functor, true);
    EXPECT_EQ(-120, value.inner.strong.GetInstanceID());
    EXPECT_EQ(-22, value.plain.GetInstanceID()); // unmapped: the functor returned it unchanged
    EXPECT_EQ(0, value.none.GetInstanceID());
}

struct Collections
{
    std::vector<PPtr<Object> > list;
    std::map<int, PPtr<Object> > table;
    dynamic_array<std::pair<int, PPtr<Object> > > pairs;
    std::vector<std::string> names;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The flag belongs to the container field, yet it is reported with each element of the
        // list.
        transfer.Transfer(list, "list", kStrongReferenceFlag);
        transfer.Transfer(table, "table");
        transfer.Transfer(pairs, "pairs");
        transfer.Transfer(names, "names");
    }
};

TEST(RemapPPtrTransfer, ContainersVisitEachElementWithTheirFlags)
{
    Collections value;
    value.list.resize(2);
    value.list[0].SetInstanceID(-2);
    value.list[1].SetInstanceID(-4);
    // The key 7 is a plain int and is not reported; only the mapped value is a reference.
    value.table[7].SetInstanceID(-6);
    value.pairs.push_back(std::make_pair(1, PPtr<Object>()));
    value.pairs[0].second.SetInstanceID(-8);
    value.names.push_back("ignored");

    RecordingFunctor functor;
    // Each ID gets an answer of its own, for example -4 becomes -1004, so a result written to the
    // wrong element would be noticed.
    for (int id : {-2, -4, -6, -8})
        functor.remap[id] = id - 1000;
    Remap(value, functor, true);
    const std::vector<std::pair<int, uint32_t> > expected = {{-2, 0x40}, {-4, 0x40}, {-6, 0}, {-8, 0}};
    EXPECT_EQ(expected, functor.seen);
    EXPECT_EQ(-1004, value.list[1].GetInstanceID());
    EXPECT_EQ(-1006, value.table[7].GetInstanceID());
    EXPECT_EQ(-1008, value.pairs[0].second.GetInstanceID());
}

// Each push stores the current flags combined with the new one: 0x1, then 0x1 | 0x40 = 0x41.
// AddMetaFlag changes the top entry only, so the next pop returns to 0x1 and the added 0x10000 is
// gone.
TEST(RemapPPtrTransfer, MetaFlagStack)
{
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, false);
    EXPECT_EQ(0u, (uint32_t)transfer.GetMetaFlags());
    transfer.PushMetaFlag(kHiddenFieldFlag);
    transfer.PushMetaFlag(kStrongReferenceFlag);
    EXPECT_EQ(0x41u, (uint32_t)transfer.GetMetaFlags());
    transfer.AddMetaFlag((TransferMetaFlags)0x10000);
    EXPECT_EQ(0x10041u, (uint32_t)transfer.GetMetaFlags());
    transfer.PopMetaFlag();
    EXPECT_EQ(0x1u, (uint32_t)transfer.GetMetaFlags());
    transfer.PopMetaFlag();
    transfer.PopMetaFlag(); // the first entry stays
    EXPECT_EQ(0u, (uint32_t)transfer.GetMetaFlags());
}

class RemapObjectPointerTest : public ObjectModelTest
{
};

TEST_F(RemapObjectPointerTest, PointerHeldReferencesArePreallocatedWithReadBack)
{
    Object* source = Produce(1);
    Object* clone = Produce(1);
    RecordingFunctor functor;
    functor.remap[source->GetInstanceID()] = clone->GetInstanceID();

    RemapPPtrTransfer enumerate(kSkipObjectLinks, false);
    enumerate.SetGenerateIDFunctor(&functor);
    // The functor answers with the clone's ID, but without read-back the pointer passed in is
    // returned.
    EXPECT_EQ(source, enumerate.RemapObjectPointer(source));
    EXPECT_EQ(nullptr, enumerate.RemapObjectPointer(nullptr));

    RemapPPtrTransfer rewrite(kSkipObjectLinks, true);
    rewrite.SetGenerateIDFunctor(&functor);
    // Flags can be pushed as a combined value. They reach the functor with the pointer just as
    // they would with a field.
    rewrite.PushMetaFlag((TransferMetaFlags)0x10041);
    EXPECT_EQ(clone, rewrite.RemapObjectPointer(source));
    rewrite.PopMetaFlag();
    EXPECT_EQ(nullptr, rewrite.RemapObjectPointer(nullptr));

    // One log for both passes. A null pointer is recorded as ID 0 and still returns null.
    const std::vector<std::pair<int, uint32_t> > expected = {
        {source->GetInstanceID(), 0}, {0, 0}, {source->GetInstanceID(), 0x10041}, {0, 0}};
    EXPECT_EQ(expected, functor.seen);
    EXPECT_EQ(kSkipObjectLinks, rewrite.GetFlags());
}
}

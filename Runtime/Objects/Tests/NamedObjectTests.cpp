/*
 * Checks where a name is held as well as what it says. A name set at run time gets a heap block
 * under the object's label, a name read from data gets one under kMemString, and a common name
 * points to a shared literal without a block. CountingAllocator provides a label of its own and
 * counts what is allocated under it, while BlockLabel reads the label back from a block, so the
 * tests can tell these cases apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Objects/Tests/CountingAllocator.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"

namespace
{
/// NamedObject is abstract: tests name instances of a class of their own.
class TestNamedObject : public NamedObject
{
public:
    explicit TestNamedObject(MemLabelIdentifier label) : NamedObject(label, kCreateObjectDefault) {}
};

/// The label of the heap block holding a name.
MemLabelIdentifier BlockLabel(const char* text)
{
    // The header lies directly before the characters, so text has to be the start of a name that
    // has a heap block. A common string has no such header, and this would read whatever lies in
    // front of it.
    return GetLabel(*reinterpret_cast<const AllocatedStringHeader*>(text - sizeof(AllocatedStringHeader)));
}

class NamedObjectTest : public ObjectModelTest
{
protected:
    // Outlives the fixture's clean-up of the objects allocated under it.
    CountingAllocator allocator;

    // The label serves twice: the object is allocated under it, and the constructor receives it,
    // so that names set later are held under it too. Track hands the object to the fixture for
    // clean-up.
    TestNamedObject& NewNamedObject(MemLabelIdentifier label = kMemBaseObject)
    {
        TestNamedObject* object = static_cast<TestNamedObject*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(TestNamedObject, label)(label)));
        return *Track(object);
    }

    // The stored form of a name: a four-byte length, the characters, then padding to a multiple of
    // four. "Rock" takes 4 + 4 = 8 bytes, "Boulder" 4 + 7 + 1 = 12.
    static std::vector<uint8_t> NameBytes(const std::string& name, bool bigEndian = false)
    {
        ByteStreamBuilder bytes(bigEndian);
        bytes.String(name).Align();
        return bytes.GetBytes();
    }
};

TEST_F(NamedObjectTest, TheClassIsAbstractAndStartsWithAnEmptyName)
{
    EXPECT_EQ(nullptr, Object::Produce(ClassTraits_NamedObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_STREQ("", NewNamedObject().GetName());
}

TEST_F(NamedObjectTest, RunTimeNamesAreHeldUnderTheObjectsLabel)
{
    TestNamedObject& rock = NewNamedObject(allocator.label);
    // The object itself was allocated under the same label, so the name's block is counted from
    // here and not from zero.
    const int afterConstruction = allocator.allocations;
    rock.SetName("Rock");
    EXPECT_STREQ("Rock", rock.GetName());
    EXPECT_EQ(afterConstruction + 1, allocator.allocations);
    EXPECT_EQ(allocator.label, BlockLabel(rock.GetName()));

    // Setting the current text again allocates nothing and keeps the block.
    const char* held = rock.GetName();
    // The temporary string holds the same text at another address, so the block is kept only if
    // the texts are compared and not the pointers.
    rock.SetName(std::string("Rock").c_str());
    EXPECT_EQ(afterConstruction + 1, allocator.allocations);
    EXPECT_EQ(held, rock.GetName());

    // A null name is the empty one.
    rock.SetName(nullptr);
    EXPECT_STREQ("", rock.GetName());
}

TEST_F(NamedObjectTest, ObjectsWithACommonNameShareTheCommonString)
{
    TestNamedObject& first = NewNamedObject(allocator.label);
    TestNamedObject& second = NewNamedObject(allocator.label);
    const int before = allocator.allocations;
    // Passed from a temporary, so the match with the common string goes by text. Both objects then
    // point to the one literal and not to the argument, which is gone after the call.
    first.SetName(std::string("m_Name").c_str());
    second.SetName(std::string("m_Name").c_str());
    EXPECT_EQ(Orvel::CommonString::gLiteral_m_Name, first.GetName());
    EXPECT_EQ(first.GetName(), second.GetName());
    EXPECT_EQ(before, allocator.allocations);
}

TEST_F(NamedObjectTest, NamesReadFromDataAreHeldUnderLabelString)
{
    // The byte order concerns the length in front of the text; the characters are single bytes and
    // read the same either way.
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        TestNamedObject& rock = NewNamedObject(allocator.label);
        const std::vector<uint8_t> bytes = NameBytes("Rock", swapped);
        EXPECT_EQ(8u, swapped ? ReadObject<true>(bytes, rock) : ReadObject(bytes, rock));
        EXPECT_STREQ("Rock", rock.GetName());
        EXPECT_EQ(kMemString, BlockLabel(rock.GetName()));

        // A common name read from data has no block.
        TestNamedObject& common = NewNamedObject(allocator.label);
        const std::vector<uint8_t> commonBytes = NameBytes("m_Name", swapped);
        swapped ? ReadObject<true>(commonBytes, common) : ReadObject(commonBytes, common);
        EXPECT_EQ(Orvel::CommonString::gLiteral_m_Name, common.GetName());
    }
}

TEST_F(NamedObjectTest, TheNameIsAnAlignedStringUnderBase)
{
    TestNamedObject& object = NewNamedObject();
    object.SetName("Boulder");
    EXPECT_EQ(NameBytes("Boulder"), WriteObject(object));
    EXPECT_EQ("Base Type:NamedObject ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
              "\tm_Name Type:string ByteSize:-1 MetaFlag:32769 (node index: 1)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 2)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 3)\n"
              "\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 4)\n",
              DescribeObject(object));

    TestNamedObject& read = NewNamedObject();
    EXPECT_EQ(8u + 4u, ReadObject(WriteObject(object), read));
    EXPECT_STREQ("Boulder", read.GetName());

    // The remapping transfer finds no reference in a name.
    RecordingRemapFunctor functor;
    RemapObject(read, functor, true);
    EXPECT_TRUE(functor.seen.empty());
}
/// A stored layout of a named object without its name.
struct NamelessLayout
{
    int other = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The field name is what matters: a reader that looks for m_Name among the stored fields
        // does not find it in this layout.
        transfer.Transfer(other, "m_Other");
    }
};

TEST_F(NamedObjectTest, TheTypeTreeReaderReadsTheNameOnlyWhenItIsStored)
{
    TestNamedObject& object = NewNamedObject(allocator.label);
    object.SetName("Kept");
    NamelessLayout layout;
    // The stored tree offers m_Other alone, so the name is left untouched, still in the block that
    // SetName made under the object's label.
    ReadObjectSafe(GenerateStoredTypeTree(layout, "NamedObject"), WriteStruct(layout), object);
    EXPECT_STREQ("Kept", object.GetName());
    EXPECT_EQ(allocator.label, BlockLabel(object.GetName()));

    // This time the tree is the object's own and has the name. The text is replaced, and its block
    // moves from the object's label to kMemString.
    ReadObjectSafe(GenerateTypeTree(object), NameBytes("Stone", true), object, kSwapByteOrder);
    EXPECT_STREQ("Stone", object.GetName());
    EXPECT_EQ(kMemString, BlockLabel(object.GetName()));
}
}

/*
 * Pins down the stored form of game objects, components, behaviours and transforms byte by byte.
 * Expected streams are built by hand and compared with what WriteObject gives, then read into
 * other objects directly, byte-swapped, or through a type tree that matches fields by name;
 * remapping walks the same links with a functor. References are stored as IDs, so their targets
 * must be alive, or loadable by a manager double, when a stream is read. Reading can leave two
 * objects claiming the same component or owner, which is why several tests undo links before
 * clean-up.
 */
#include "Runtime/Objects/Tests/ObjectSerializationTestSupport.h"

// The stream is the component count, a class ID and reference for each component, then layer,
// name, tag and active byte. Here that is 4 + 2 * 16 + 4 + (4 + 4) + 2 + 1 = 51 bytes; "Hero" ends
// on a multiple of four, so its alignment adds nothing.
TEST_F(ObjectSerializationTest, AGameObjectWritesItsFieldsInOrderAndReadsBackEqual)
{
    Orvel::GameObject& source = NewGameObject("Hero");
    Orvel::Component* extra = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    source.AddComponentInternal(extra);
    source.SetLayer(5);
    source.SetTag(7);
    Transform* transform = source.QueryComponentTransform();

    const std::vector<uint8_t> bytes = WriteObject(source);
    // The transform comes first because NewGameObject gave the object its transform before extra
    // was added. The order of the list is part of the stored form.
    EXPECT_EQ(GameObjectBytes(false, {{4, transform}, {2, extra}}, 5, "Hero", 7, 1), bytes);

    // Native and byte-swapped data read back alike.
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        // A bare game object starts with an empty component list, which the count and capacity
        // checks below rely on.
        Orvel::GameObject& read = NewBareGameObject("");
        // The swapped stream is built by hand, since bytes holds native order. Both forms have the
        // same length, so one size check serves both.
        const size_t consumed =
            swapped ? ReadObject<true>(GameObjectBytes(true, {{4, transform}, {2, extra}}, 5, "Hero", 7, 1), read)
                    : ReadObject(bytes, read);
        EXPECT_EQ(bytes.size(), consumed);
        ASSERT_EQ(2, read.GetComponentCount());
        // An empty list grows to exactly the stored count.
        EXPECT_EQ(2u, read.GetComponentContainer().capacity());
        EXPECT_EQ(4, read.GetComponentClassIDAtIndex(0));
        EXPECT_EQ(transform, read.GetComponentPtrAtIndex(0));
        EXPECT_EQ(2, read.GetComponentClassIDAtIndex(1));
        EXPECT_EQ(extra, read.GetComponentPtrAtIndex(1));
        EXPECT_EQ(5, read.GetLayer());
        EXPECT_STREQ("Hero", read.GetName());
        EXPECT_EQ(7, read.GetTag());
        EXPECT_TRUE(read.IsSelfActive());
        // The list now names components that source owns. It has to be emptied in each round,
        // before clean-up destroys both game objects.
        ForgetComponents(read);
    }
}

// Stored data is matched against this description, so a changed name, type, order or flag shows up
// here as a text difference. A ByteSize of -1 marks nodes whose length depends on their content,
// and a parent of fixed size has the sum of its children: the pair is 4 + 12 = 16.
TEST_F(ObjectSerializationTest, TheGameObjectTypeTreeIsVersion4UnderBase)
{
    Orvel::GameObject& gameObject = NewBareGameObject("Tree");
    int version = 0;
    EXPECT_EQ("Base Type:GameObject ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
              "\tm_Component Type:vector ByteSize:-1 MetaFlag:65601 (node index: 1)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:65601 IsArray (node index: 2)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:65601 (node index: 3)\n"
              "\t\t\tdata Type:pair ByteSize:16 MetaFlag:65601 (node index: 4)\n"
              "\t\t\t\tfirst Type:int ByteSize:4 MetaFlag:65601 (node index: 5)\n"
              "\t\t\t\tsecond Type:PPtr<Component> ByteSize:12 MetaFlag:65601 (node index: 6)\n"
              "\t\t\t\t\tm_FileID Type:int ByteSize:4 MetaFlag:65601 (node index: 7)\n"
              "\t\t\t\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:65601 (node index: 8)\n"
              "\tm_Layer Type:unsigned int ByteSize:4 MetaFlag:0 (node index: 9)\n"
              "\tm_Name Type:string ByteSize:-1 MetaFlag:32768 (node index: 10)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 11)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 12)\n"
              "\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 13)\n"
              "\tm_Tag Type:UInt16 ByteSize:2 MetaFlag:0 (node index: 14)\n"
              "\tm_IsActive Type:bool ByteSize:1 MetaFlag:0 (node index: 15)\n",
              DescribeObject(gameObject, &version));
    // The version is checked on its own because the description text does not contain it.
    EXPECT_EQ(4, version);
}

TEST_F(ObjectSerializationTest, UnderSkipObjectLinksAGameObjectLeavesItsComponentListAlone)
{
    Orvel::GameObject& source = NewGameObject("Source");
    source.SetLayer(3);
    const std::vector<uint8_t> bytes = WriteObject(source, kSkipObjectLinks);
    // No count and no entries: the stream starts with the layer.
    ByteStreamBuilder expected;
    // The stream is 4 bytes of layer, 4 + 6 for the name, 2 of padding up to 16, then 2 for the
    // tag and 1 for the active byte: 19 in all. The explicit uint16_t keeps the tag at two bytes,
    // where a plain 0 would be an int.
    expected.UInt(3).String("Source").Align().Value<uint16_t>(0).Byte(1);
    EXPECT_EQ(expected.GetBytes(), bytes);

    // The target has a transform of its own, so the checks can tell a list left alone from one
    // that was cleared.
    Orvel::GameObject& target = NewGameObject("Target");
    Transform* targetTransform = target.QueryComponentTransform();
    EXPECT_EQ(bytes.size(), ReadObject(bytes, target, kSkipObjectLinks));
    ASSERT_EQ(1, target.GetComponentCount());
    EXPECT_EQ(targetTransform, target.GetComponentPtrAtIndex(0));
    EXPECT_STREQ("Source", target.GetName());
    EXPECT_EQ(3, target.GetLayer());
}

TEST_F(ObjectSerializationTest, AComponentListEntryOfAnotherClassReadsAsNullAndIsDropped)
{
    // The reference reads as null; an entry without its component is no
    // component to any walk of the list, so the read drops it and names it.
    Orvel::GameObject& other = NewBareGameObject("NotAComponent");
    Orvel::GameObject& read = NewBareGameObject("");
    // The recorder has to exist before the read, because the messages are logged during it.
    LogRecorder log;
    // The first entry refers to a live object that is no component, the second to nothing. Both
    // end the same way, so the log holds the same message twice, once for each dropped entry.
    ReadObject(GameObjectBytes(false, {{2, &other}, {2, nullptr}}, 0, "Broken", 0, 0), read);
    EXPECT_EQ(0, read.GetComponentCount());
    EXPECT_EQ(std::vector<std::string>(
                  2, "Component Component could not be loaded when loading game object. Cleaning up! (file \"MemoryStream\")"),
              log.texts());
}

TEST_F(ObjectSerializationTest, AStoredGameObjectWithoutItsComponentListIsNamed)
{
    // A stored tree whose list field has another name (a damaged name string):
    // the game object reads no components, and says so with its file, rather
    // than playing on with none in silence.
    Orvel::GameObject& stored = NewBareGameObject("Stored");
    Orvel::Component* component = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    Orvel::GameObject::AddComponentInternal(stored, *component);
    const std::vector<uint8_t> bytes = WriteObject(stored);
    TypeTree tree = GenerateTypeTree(stored);
    // The copy is damaged while tree stays intact, so the same bytes can be read with both and the
    // outcomes compared.
    TypeTree renamed = tree;
    for (TypeTreeIterator child = renamed.Root().Children(); !child.IsNull(); child = child.Next())
        if (strcmp(child.Name(), "m_Component") == 0)
            renamed.AssignNameString(child, "m_Cnmponent");

    LogRecorder log;
    Orvel::GameObject& read = NewBareGameObject("");
    // The bytes still contain the component list. The reader finds no field of the expected name,
    // steps over the unknown one by its tree description and goes on to the later fields, which is
    // why the name still arrives.
    ReadObjectSafe(renamed, bytes, read);
    EXPECT_EQ(0, read.GetComponentCount());
    EXPECT_STREQ("Stored", read.GetName()) << "the other fields are read";
    EXPECT_EQ(std::vector<std::string>{"The stored game object holds no component list: it is read without components "
                                       "(file \"MemoryStream\")"},
              log.texts());

    // Its own tree reads the list without a word.
    LogRecorder clean;
    Orvel::GameObject& again = NewBareGameObject("");
    // This second read shows that the message comes from the missing field and not from the data.
    ReadObjectSafe(tree, bytes, again);
    EXPECT_EQ(1, again.GetComponentCount());
    EXPECT_TRUE(clean.texts().empty());
    Orvel::GameObject::RemoveComponentFromGameObjectInternal(*component);
}

// A component stores one reference: a 4-byte ID followed by an 8-byte zero, 12 bytes in all.
// Reading looks the ID up among the live objects, so the new component ends up with the very same
// owner pointer.
TEST_F(ObjectSerializationTest, AComponentStoresItsGameObjectAsAReference)
{
    Orvel::GameObject& owner = NewBareGameObject("Owner");
    Orvel::Component* source = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    source->SetGameObjectInternal(&owner);
    const std::vector<uint8_t> bytes = WriteObject(*source);
    ByteStreamBuilder expected;
    Reference(expected, &owner);
    EXPECT_EQ(expected.GetBytes(), bytes);
    EXPECT_EQ("Base Type:Component ByteSize:12 MetaFlag:0 (node index: 0)\n"
              "\tm_GameObject Type:PPtr<GameObject> ByteSize:12 MetaFlag:65601 (node index: 1)\n"
              "\t\tm_FileID Type:int ByteSize:4 MetaFlag:65601 (node index: 2)\n"
              "\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:65601 (node index: 3)\n",
              DescribeObject(*source));

    Orvel::Component* read = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    EXPECT_EQ(12u, ReadObject(bytes, *read));
    EXPECT_EQ(&owner, read->GetGameObjectPtr());

    // In the other byte order the 4-byte and the 8-byte number are each reversed on their own, not
    // the 12 bytes as one block.
    ByteStreamBuilder swapped(true);
    Reference(swapped, &owner);
    Orvel::Component* readSwapped = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    EXPECT_EQ(12u, ReadObject<true>(swapped.GetBytes(), *readSwapped));
    EXPECT_EQ(&owner, readSwapped->GetGameObjectPtr());
}

TEST_F(ObjectSerializationTest, UnderSkipObjectLinksAComponentKeepsItsGameObject)
{
    Orvel::GameObject& first = NewBareGameObject("First");
    Orvel::GameObject& second = NewBareGameObject("Second");
    Orvel::Component* component = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    component->SetGameObjectInternal(&second);
    // The link is a component's one stored field, so skipping links leaves an empty stream.
    EXPECT_TRUE(WriteObject(*component, kSkipObjectLinks).empty());

    ByteStreamBuilder bytes;
    Reference(bytes, &first);
    // The stream offers a valid reference to first. Consuming 0 of its 12 bytes proves that the
    // link was not read and then thrown away.
    EXPECT_EQ(0u, ReadObject(bytes.GetBytes(), *component, kSkipObjectLinks));
    EXPECT_EQ(&second, component->GetGameObjectPtr());
}

TEST_F(ObjectSerializationTest, NullAndFileLocalReferences)
{
    // The double has to be alive for the file-local cases, where the manager turns an ID into a
    // pair of file index and identifier and back again.
    PersistentManagerDouble files;
    Orvel::Component* component = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);

    // A null reference without file-local references writes 0 and 0.
    ByteStreamBuilder nulls;
    nulls.Int(0).Int64(0);
    EXPECT_EQ(nulls.GetBytes(), WriteObject(*component));

    // With them, the persistent manager gives the pair: here (1, instance ID).
    Orvel::GameObject& owner = NewBareGameObject("Owner");
    component->SetGameObjectInternal(&owner);
    ByteStreamBuilder fileLocal;
    fileLocal.Int(1).Int64(owner.GetInstanceID());
    EXPECT_EQ(fileLocal.GetBytes(), WriteObject(*component, kFileLocalReferences));

    // The file-local pair (0, 0) reads as null.
    EXPECT_EQ(12u, ReadObject(nulls.GetBytes(), *component, kFileLocalReferences));
    EXPECT_EQ(nullptr, component->GetGameObjectPtr());
}

TEST_F(ObjectSerializationTest, TheLoadingThreadPreallocatesTheObjectsItReferences)
{
    PersistentManagerDouble files;
    files.AddLoadableObject(5, ClassTraits_GameObject::kClassID);
    Orvel::Component* component = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    ByteStreamBuilder bytes;
    // The pair means file index 1 and identifier 5, which the double translates to instance ID 5.
    bytes.Int(1).Int64(5);
    // Both flags are needed: one has the pair translated by the manager, the other has the target
    // preallocated instead of fully read.
    ReadObject(bytes.GetBytes(), *component, kFileLocalReferences | kLoadingThreadRead);
    ASSERT_EQ(std::vector<int>{5}, files.preallocateCalls);
    // The object is in no ID map, yet it is returned here, so the component must keep the pointer
    // itself and not look the ID up on each access.
    Orvel::GameObject* loaded = component->GetGameObjectPtr();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(5, loaded->GetInstanceID());
    // The link is cut first, so that the component does not point at a deleted game object when
    // clean-up reaches it.
    component->SetGameObjectInternal(nullptr);
    // Made for the loading thread, it is in no map: destroyed by hand.
    delete_object_internal_step2(loaded);
}

TEST_F(ObjectSerializationTest, ABehaviourStoresItsSwitchAsAnAlignedByte)
{
    Orvel::GameObject& owner = NewBareGameObject("Owner");
    TestBehaviour& source = NewTestBehaviour();
    source.SetGameObjectInternal(&owner);
    // A new behaviour is enabled, so the value false shows that the switch was really written and
    // read.
    source.SetEnabled(false);
    const std::vector<uint8_t> bytes = WriteObject(source);
    ByteStreamBuilder expected;
    // The reference takes 12 bytes and the switch 1, which gives the tree's size of 13. The
    // alignment then pads the stream to 16, the count the reads below must consume.
    Reference(expected, &owner).Byte(0).Align();
    EXPECT_EQ(expected.GetBytes(), bytes);
    EXPECT_EQ("Base Type:Behaviour ByteSize:13 MetaFlag:32768 (node index: 0)\n"
              "\tm_GameObject Type:PPtr<GameObject> ByteSize:12 MetaFlag:65601 (node index: 1)\n"
              "\t\tm_FileID Type:int ByteSize:4 MetaFlag:65601 (node index: 2)\n"
              "\t\tm_PathID Type:SInt64 ByteSize:8 MetaFlag:65601 (node index: 3)\n"
              "\tm_Enabled Type:UInt8 ByteSize:1 MetaFlag:16641 (node index: 4)\n",
              DescribeObject(source));

    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        TestBehaviour& read = NewTestBehaviour();
        ByteStreamBuilder data(swapped);
        Reference(data, &owner).Byte(0).Align();
        EXPECT_EQ(16u, swapped ? ReadObject<true>(data.GetBytes(), read) : ReadObject(data.GetBytes(), read));
        EXPECT_FALSE(read.GetEnabled());
        EXPECT_EQ(&owner, read.GetGameObjectPtr());
    }
}

TEST_F(ObjectSerializationTest, RemappingVisitsComponentLinksUnlessTheyAreSkipped)
{
    Orvel::GameObject& gameObject = NewGameObject("Linked");
    Orvel::Component* component = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    gameObject.AddComponentInternal(component);
    const int transformID = gameObject.QueryComponentTransform()->GetInstanceID();
    // The same value as the MetaFlag 65601 that the type trees above show for reference fields:
    // 0x10041 is 65536 + 64 + 1.
    const uint32_t kLinks = 0x10041;

    RecordingRemapFunctor enumerate;
    // With false nothing is written back, so the functor merely lists the links, in the order of
    // the component list.
    RemapObject(gameObject, enumerate, false);
    EXPECT_EQ((std::vector<std::pair<int, uint32_t> >{{transformID, kLinks}, {component->GetInstanceID(), kLinks}}),
              enumerate.seen);

    RecordingRemapFunctor skipped;
    // Write-back is on here. If a link were visited in spite of the flag, the functor's answer
    // could replace it, so the count and owner are checked afterwards.
    RemapObject(gameObject, skipped, true, kSkipObjectLinks);
    RemapObject(*component, skipped, true, kSkipObjectLinks);
    EXPECT_TRUE(skipped.seen.empty());
    EXPECT_EQ(2, gameObject.GetComponentCount());
    EXPECT_EQ(&gameObject, component->GetGameObjectPtr());
}

TEST_F(ObjectSerializationTest, RemappingWithReadBackPointsLinksAtTheAnsweredObjects)
{
    Orvel::GameObject& gameObject = NewGameObject("Linked");
    Orvel::GameObject& otherObject = NewBareGameObject("Other");
    Orvel::Component* component = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    Orvel::Component* replacement = NewObject<Orvel::Component>(ClassTraits_Component::kClassID);
    gameObject.AddComponentInternal(component);

    RecordingRemapFunctor functor;
    functor.remap = {{component->GetInstanceID(), replacement->GetInstanceID()},
                     {gameObject.GetInstanceID(), otherObject.GetInstanceID()}};
    // The link is held at both ends, the list entry in the game object and the owner in the
    // component. Each object has to be remapped on its own, or the two ends would disagree.
    RemapObject(gameObject, functor, true);
    RemapObject(*component, functor, true);
    // Index 0 is the transform that NewGameObject made, so the added component sits at index 1.
    EXPECT_EQ(replacement, gameObject.GetComponentPtrAtIndex(1));
    EXPECT_EQ(&otherObject, component->GetGameObjectPtr());
    // The component was remapped last, so the final entry is its owner link. The functor is given
    // the old ID, from before the replacement.
    EXPECT_EQ((std::pair<int, uint32_t>(gameObject.GetInstanceID(), 0x10041)), functor.seen.back());

    // Put back, so that each game object owns its own components again.
    gameObject.GetComponentContainerInternal()[1].second = component;
    component->SetGameObjectInternal(&gameObject);
}

TEST_F(ObjectSerializationTest, ATransformStoresItsPlaceAndHierarchy)
{
    Orvel::GameObject& parent = NewGameObject("Parent");
    Orvel::GameObject& child = NewGameObject("Child");
    Attach(child, parent);
    Transform& transform = *parent.QueryComponentTransform();
    Transform& childTransform = *child.QueryComponentTransform();
    // A unit quaternion, since 0.6 * 0.6 + 0.8 * 0.8 = 1. The values differ between the fields so
    // that swapped fields would show in the bytes.
    transform.m_LocalRotation = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f);
    transform.m_LocalPosition = Vector3f(1.0f, 2.0f, 3.0f);
    transform.m_LocalScale = Vector3f(2.0f, 2.0f, 2.0f);

    ByteStreamBuilder expected;
    Reference(expected, &parent);
    // The order is rotation (x, y, z, w), position, scale, number of children, the children, then
    // the father. With one child the stream is 12 + 40 + 4 + 12 + 12 = 80 bytes.
    expected.Float(0.0f).Float(0.6f).Float(0.0f).Float(0.8f).Float(1.0f).Float(2.0f).Float(3.0f);
    expected.Float(2.0f).Float(2.0f).Float(2.0f).Int(1);
    Reference(expected, &childTransform);
    // The parent is a root, and a missing father is still written, as a null reference.
    Reference(expected, nullptr);
    EXPECT_EQ(expected.GetBytes(), WriteObject(transform));

    // Under kSkipObjectLinks only the three vectors remain, and reading keeps the hierarchy.
    const std::vector<uint8_t> placeOnly = WriteObject(transform, kSkipObjectLinks);
    // Four floats of rotation, three of position and three of scale make 10 * 4 = 40 bytes.
    EXPECT_EQ(40u, placeOnly.size());
    Transform& target = *child.QueryComponentTransform();
    EXPECT_EQ(40u, ReadObject(placeOnly, target, kSkipObjectLinks));
    EXPECT_EQ(&transform, target.GetParent());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), target.m_LocalPosition);
    EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), target.m_LocalScale);
    // The 40 bytes are used up by the three vectors, so the transform type is not stored. The read
    // has to derive it from the scale, here equal on all axes.
    EXPECT_EQ(Transform::kUniformScaleTransform, target.m_LocalTransformType);
}

TEST_F(ObjectSerializationTest, ATransformReadsItsChildrenAndFather)
{
    Orvel::GameObject& parent = NewGameObject("Parent");
    Orvel::GameObject& child = NewGameObject("Child");
    Attach(child, parent);
    Transform& transform = *parent.QueryComponentTransform();
    // Used for its length alone: 12 + 40 + 4 for a child count of 0 + 12 for the father = 68
    // bytes. The stream that is read is built by hand in the other byte order.
    const std::vector<uint8_t> bytes = WriteObject(*child.QueryComponentTransform());

    // A bare transform of a game object of its own takes the child's father and no children.
    Orvel::GameObject& reader = NewGameObject("Reader");
    Transform& target = *reader.QueryComponentTransform();
    ByteStreamBuilder swapped(true);
    Reference(swapped, &child);
    swapped.Float(0.0f).Float(0.0f).Float(0.0f).Float(1.0f).Float(0.0f).Float(0.0f).Float(0.0f);
    swapped.Float(1.0f).Float(1.0f).Float(1.0f).Int(0);
    Reference(swapped, &transform);
    EXPECT_EQ(bytes.size(), ReadObject<true>(swapped.GetBytes(), target));
    // The read sets the father link but does not enter the target among the father's children.
    EXPECT_EQ(&transform, target.GetParent());
    EXPECT_EQ(0u, target.GetChildrenCount());
    EXPECT_EQ(&child, target.GetGameObjectPtr());
    // The test's reader is not among the parent's children: put it back where it was.
    target.m_Father = nullptr;
    target.SetGameObjectInternal(&reader);
}

TEST_F(ObjectSerializationTest, TheTypeTreeReaderReadsAGameObjectInEitherByteOrder)
{
    Orvel::GameObject& source = NewGameObject("Hero");
    source.SetLayer(6);
    source.SetTag(2);
    Transform* transform = source.QueryComponentTransform();
    // One tree serves both cases, because it describes names, types and sizes and not the byte
    // order. The order is given to the reader through the flags.
    const TypeTree tree = GenerateTypeTree(source);

    // The pair of every reference is swapped only under kSwapByteOrder.
    const struct
    {
        bool bigEndian;
        // The flag has to agree with bigEndian in each case; otherwise the count and the IDs would
        // be read with their bytes reversed.
        TransferInstructionFlags flags;
    } cases[] = {{false, kNoTransferInstructionFlags}, {true, kSwapByteOrder}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bigEndian);
        const std::vector<uint8_t> bytes = GameObjectBytes(c.bigEndian, {{4, transform}}, 6, "Hero", 2, 1);
        Orvel::GameObject& read = NewBareGameObject("");
        EXPECT_EQ(bytes.size(), ReadObjectSafe(tree, bytes, read, c.flags));
        ASSERT_EQ(1, read.GetComponentCount());
        EXPECT_EQ(4, read.GetComponentClassIDAtIndex(0));
        EXPECT_EQ(transform, read.GetComponentPtrAtIndex(0));
        EXPECT_EQ(6, read.GetLayer());
        EXPECT_STREQ("Hero", read.GetName());
        EXPECT_EQ(2, read.GetTag());
        EXPECT_TRUE(read.IsSelfActive());
        ForgetComponents(read);
    }
}

TEST_F(ObjectSerializationTest, PersistentGameObjectsStoredUpToVersion3AreActive)
{
    Orvel::GameObject& layout = NewBareGameObject("Layout");
    // The stored active byte is 0, so an active result can come only from the rule for old
    // versions and not from the data.
    const std::vector<uint8_t> bytes = GameObjectBytes(false, {}, 0, "Old", 0, 0);
    const struct
    {
        int version;
        bool persistent;
        // The rule needs both conditions. Version 4 keeps its stored 0 even when persistent, and
        // version 3 keeps it when the object is not persistent.
        bool active;
    } cases[] = {{3, true, true}, {2, true, true}, {4, true, false}, {3, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " persistent " << c.persistent);
        // A new tree for each case, because the next line changes its version.
        TypeTree tree = GenerateTypeTree(layout);
        // Node 0 is the root, whose version is that of the whole game object.
        tree.GetNode(0).m_Version = (uint16_t)c.version;
        Orvel::GameObject& read = NewBareGameObject("");
        // Set before the read, because the reader looks at it while deciding whether the stored
        // byte counts.
        read.SetIsPersistent(c.persistent);
        ReadObjectSafe(tree, bytes, read);
        EXPECT_STREQ("Old", read.GetName());
        EXPECT_EQ(c.active, read.IsSelfActive());
        read.SetIsPersistent(false);
    }
}

TEST_F(ObjectSerializationTest, TheTypeTreeReaderLeavesFieldsTheDataLacks)
{
    Orvel::GameObject& owner = NewBareGameObject("Owner");
    TestBehaviour& behaviour = NewTestBehaviour();
    behaviour.SetGameObjectInternal(&owner);
    UnlinkedComponentLayout layout;
    // The tree carries the behaviour's type name but describes a single field, m_Other, so neither
    // the owner nor the switch has a counterpart in the data.
    const TypeTree tree = GenerateStoredTypeTree(layout, "Behaviour");
    ReadObjectSafe(tree, WriteStruct(layout), behaviour);
    EXPECT_EQ(&owner, behaviour.GetGameObjectPtr());
    // Missing fields keep the values held before the read: the owner set above and the switch a
    // new behaviour starts with.
    EXPECT_TRUE(behaviour.GetEnabled());

    // With the fields present, both are read, the switch and the reference swapped under kSwapByteOrder.
    Orvel::GameObject& other = NewBareGameObject("Other");
    ByteStreamBuilder bytes(true);
    Reference(bytes, &other).Byte(0).Align();
    // This tree comes from the behaviour itself, so both names match. The values differ from the
    // current ones, other in place of owner and 0 in place of 1, so each check proves a read.
    ReadObjectSafe(GenerateTypeTree(behaviour), bytes.GetBytes(), behaviour, kSwapByteOrder);
    EXPECT_EQ(&other, behaviour.GetGameObjectPtr());
    EXPECT_FALSE(behaviour.GetEnabled());
}

#pragma once

// The fixture of the built-in resource manager's tests: a data folder whose
// "Resources/orvel default resources" holds fresh objects of given classes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

inline const char* const kMissing = " could not be loaded from the resource file!";

/// A data folder whose "Resources/orvel default resources" holds fresh objects
/// of the given classes at the given local IDs, reached through the path remap.
class BuiltinResourceManagerTest : public SerializedFileTest
{
protected:
    void WriteResourceFile(const std::vector<std::pair<int64_t, int> >& objects)
    {
        SerializedFileBuilder builder(15, false);
        builder.SetTypeTreesPresent(false);
        std::vector<int> classes;
        for (const auto& entry : objects)
        {
            if (std::find(classes.begin(), classes.end(), entry.second) == classes.end())
            {
                classes.push_back(entry.second);
                builder.AddType(entry.second, nullptr);
            }
            Object* source = Object::Produce(entry.second, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(nullptr, source) << entry.second;
            source->Reset();
            builder.AddObject(entry.first, entry.second, SerializedFileBuilder::ObjectBytes(*source, false));
            DestroySingleObject(source);
        }
        std::error_code created;
        std::filesystem::create_directories(folder.File("Resources"), created);
        ASSERT_FALSE(created) << created.message();
        const std::string path = folder.File("Resources/orvel default resources");
        ASSERT_TRUE(builder.WriteToFile(path));
        manager->SetPathRemap("library/orvel default resources", path);
    }

    /// Soft.psd, and Arial.ttf's material, font and texture.
    void WriteStandardFixture() { WriteResourceFile({{10001, 28}, {10100, 21}, {10102, 128}, {10103, 28}}); }

    /// The object a lookup returned, destroyed with the test.
    Object* Keep(Object* object) { return Loaded(object); }

    int ResourceID(int64_t local) { return ID("Library/orvel default resources", local); }

    static int CountMissing(const LogRecorder& log, const std::string& name)
    {
        int count = 0;
        for (const std::string& text : log.texts())
            count += text == "The resource " + name + kMissing ? 1 : 0;
        return count;
    }

    TemporaryFolder folder;
    BuiltinResourceManager resources;
};

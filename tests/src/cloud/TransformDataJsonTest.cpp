// The JSON form of the placement records and of the image target list: exact bytes, number text,
// rotations as Euler degrees, strict reading of placement records and tolerant reading of target entries.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "cloud/AssetTransformData.h"
#include "cloud/BundleTransformData.h"
#include "cloud/JsonReader.h"
#include "cloud/JsonWriter.h"
#include "cloud/TargetTransformData.h"
#include "cloud/TargetTransformDataFormat.h"
#include "engine/json/Json.h"
#include "engine/math/Quaternion.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using vellora::BundleTransformData;
using vellora::JsonReader;
using vellora::JsonWriter;
using vellora::TargetTransformData;
using vellora::TargetTransformDataFormat;
using vellora::TargetTransformElementData;
using vellora::TargetTransformRootData;

// Compares the written JSON with whole expected strings and then reads such text back, both in its
// exact form and bent in ways that must be accepted or refused. SmallDocument builds the object
// whose text is kDocument, so writer and reader are held to the same bytes. The failure tests for
// placement records mostly take kDocument and change one place, which ties the failure to that
// change. Rotations are compared by the angle between quaternions, because a trip through Euler
// degrees does not keep the components bit for bit.
const std::string kElement =
    R"({"name":"Arm","parentName":"Bundle","siblingIndex":0,"position_x":0.1,"position_y":0.0,"position_z":0.0,)"
    R"("rotation_x":0.0,"rotation_y":0.0,"rotation_z":0.0,"scale_x":1.0,"scale_y":1.0,"scale_z":1.0,"version":1})";
// Contains kElement twice, so it must stay below it: objects at namespace scope in one file are
// initialised in the order of their definitions.
const std::string kDocument =
    R"({"RootData":{"name":"Bundle","filePath":"m-bs-18.jpg","position_x":1.0,"position_y":0.5,"position_z":-2.0,)"
    R"("rotation_x":0.0,"rotation_y":0.0,"rotation_z":0.0,"scale_x":1.0,"scale_y":1.0,"scale_z":1.0,"version":3},)"
    R"("ChildTransformDatas":[)" +
    kElement + R"(],"ChangeTransformData":[)" + kElement + "]}";

// The root is given the name "Bundle(Clone)" while kDocument has "Bundle", so this also covers the
// removal of the suffix. One element object is shared by both lists and is therefore written
// twice.
BundleTransformData SmallDocument() {
    BundleTransformData data;
    data.RootData.emplace("Bundle(Clone)", "m-bs-18.jpg", Vector3(1.0f, 0.5f, -2.0f), Quaternion::identity(),
                          Vector3::one(), 3);
    auto arm = std::make_shared<TargetTransformElementData>("Arm", "Bundle", 0, Vector3(0.1f, 0.0f, 0.0f),
                                                            Quaternion::identity(), Vector3::one(), 1);
    data.ChildTransformDatas.push_back(arm);
    data.ChangeTransformData.push_back(arm);
    return data;
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

class TransformDataJsonTest : public testing_support::EngineTest {};

TEST_F(TransformDataJsonTest, ABundleDocumentIsWrittenCompactWithItsKeysInOrder) {
    EXPECT_EQ(SmallDocument().ToJson(), kDocument);
    // An empty document still has its three keys: the absent root becomes null and the lists
    // become [].
    EXPECT_EQ(BundleTransformData().ToJson(),
              R"({"RootData":null,"ChildTransformDatas":[],"ChangeTransformData":[]})");
}

TEST_F(TransformDataJsonTest, ABundleDocumentReadsBackToTheSameBytesWithSeparateChangeRecords) {
    std::string error;
    const auto data = BundleTransformData::DeserializeObject(kDocument, &error);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_EQ(data->ToJson(), kDocument);
    // A document read from text has no live transform behind it.
    EXPECT_EQ(data->bundleTransform(), nullptr);
    ASSERT_EQ(data->ChildTransformDatas.size(), 1u);
    ASSERT_EQ(data->ChangeTransformData.size(), 1u);
    // This compares pointers: reading creates a separate object for each entry, although
    // SmallDocument shared one between the lists. A change to one record therefore leaves the
    // other alone.
    EXPECT_NE(data->ChildTransformDatas[0], data->ChangeTransformData[0]);
    EXPECT_EQ(data->RootData->Name(), "Bundle");
    EXPECT_EQ(data->RootData->Version(), 3);
    // Exact equality is right here, because the text 0.1 reads back to the very float that was
    // written.
    EXPECT_EQ(data->ChildTransformDatas[0]->Position().x, 0.1f);
}

TEST_F(TransformDataJsonTest, FloatsAreWrittenInTheShortestTextThatReadsBackExactly) {
    struct Case {
        float value;
        const char* text;
    };
    // Whole numbers keep their ".0", the sign of zero survives, and exponents have a sign and at
    // least two digits, as in 1e-05.
    const Case cases[] = {
        {1.0f, "1.0"},
        {0.1f, "0.1"},
        {-2.0f, "-2.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {270.0f, "270.0"},
        {123456.79f, "123456.79"},
        {1e-5f, "1e-05"},
        {1e10f, "1e+10"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        // Read through a double, this text lands halfway between two floats and rounds to the wrong one.
        {7.038531e-26f, "7.038531e-26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonWriter::FormatFloat(c.value), c.text);
        const auto read = JsonReader::Parse(std::string("[") + c.text + "]");
        ASSERT_TRUE(read.has_value());
        // The number is handed out as a double and narrowed here. For the last row the reader's
        // double must therefore already lie on the right side of the halfway point, or the cast
        // gives the neighbouring float.
        EXPECT_EQ(Bits(static_cast<float>((*read)[0].get<double>())), Bits(c.value));
    }
    // JSON has no number form for NaN or infinity, so they become strings; the quotes are part of
    // the returned text.
    EXPECT_EQ(JsonWriter::FormatFloat(std::numeric_limits<float>::quiet_NaN()), "\"NaN\"");
    EXPECT_EQ(JsonWriter::FormatFloat(-std::numeric_limits<float>::infinity()), "\"-Infinity\"");
}

TEST_F(TransformDataJsonTest, TheWriterKeepsIntegersStringsAndKeyOrderAsTheyAre) {
    engine::Json value = engine::Json::object();
    // The keys are added in an order that is not alphabetical, so a sorting writer would put "a"
    // before "z" and fail.
    value["z"] = 7;
    value["a"] = "Mask \"A\"\n\xED\x95\x9C";  // a quote, a line break and a Korean letter
    value["m"] = engine::Json::array({nullptr, true, -3, 2.5});
    // The byte FF cannot occur in UTF-8. It is written as the replacement character, the bytes EF
    // BF BD, instead of making the writer fail.
    value["bad"] = std::string("\xFF");
    EXPECT_EQ(JsonWriter::Write(value),
              "{\"z\":7,\"a\":\"Mask "
              "\\\"A\\\"\\n\xED\x95\x9C\",\"m\":[null,true,-3,2.5],\"bad\":\"\xEF\xBF\xBD\"}");
}

TEST_F(TransformDataJsonTest, RotationsAreWrittenAsEulerDegreesInZeroTo360) {
    const TargetTransformRootData turned("Bundle", "m.jpg", Vector3::zero(),
                                         Quaternion::AngleAxis(-90.0f, Vector3::up()), Vector3::one(), 0);
    const engine::Json info = turned.GetObjectData();
    // A turn of -90 degrees is written as -90 + 360 = 270. The tolerance absorbs the rounding of
    // the quaternion conversion.
    EXPECT_NEAR(info["rotation_y"].get<double>(), 270.0, 0.001);
    for (const char* key : {"rotation_x", "rotation_y", "rotation_z"}) {
        const double angle = info[key].get<double>();
        // The upper bound is exclusive: a full turn has to appear as 0, not as 360.
        EXPECT_TRUE(angle >= 0.0 && angle < 360.0) << key << " = " << angle;
    }

    // Three different angles make a swapped axis or a changed order of rotation visible.
    const Quaternion rotation = Quaternion::Euler(30.0f, 45.0f, 60.0f);
    const TargetTransformRootData record("Bundle", "m.jpg", Vector3::zero(), rotation, Vector3::one(), 0);
    std::string error;
    // The record goes through real text, so number formatting and parsing are part of the round
    // trip.
    const auto back = TargetTransformRootData::FromObjectData(
        *JsonReader::Parse(JsonWriter::Write(record.GetObjectData())), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_LT(Quaternion::Angle(back->Rotation(), rotation), 0.001f);
    // Written degrees are read with the engine's convention: z first, then x, then y.
    EXPECT_LT(Quaternion::Angle(back->Rotation(), Quaternion::AngleAxis(45.0f, Vector3::up()) *
                                                      Quaternion::AngleAxis(30.0f, Vector3::right()) *
                                                      Quaternion::AngleAxis(60.0f, Vector3::forward())),
              0.001f);
}

TEST_F(TransformDataJsonTest, ReadingAcceptsAnyKeyOrderIntegerNumbersUnknownKeysAndNullNames) {
    // Every oddity in this text must be accepted: keys in reverse order, unknown keys, a null
    // list, a null entry, a null name, integers for floats and 2.0 for an integer. The last piece
    // uses the js delimiter because "(Clone)" followed by a quote would end a plain raw string.
    const std::string text =
        R"({"extra":{"a":1},"ChangeTransformData":null,"ChildTransformDatas":[null,{"version":2.0,"scale_z":1,)"
        R"("scale_y":1,"scale_x":1,"rotation_z":0,"rotation_y":90,"rotation_x":0,"position_z":3,"position_y":2,)"
        R"("position_x":1,"siblingIndex":1,"parentName":"Bundle","name":null,"note":"x"}],)"
        R"("RootData":{"version":0,"scale_z":1,"scale_y":1,"scale_x":1,"rotation_z":0,"rotation_y":0,)"
        R"js("rotation_x":0,"position_z":0,"position_y":0,"position_x":0,"filePath":"m.jpg","name":"Bundle(Clone)"}})js";
    std::string error;
    const auto data = BundleTransformData::DeserializeObject(text, &error);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_EQ(data->RootData->Name(), "Bundle(Clone)");  // as stored: no "(Clone)" removal on reading
    // The list in the text has two entries; the null one is dropped, so index 0 is the second of
    // them.
    ASSERT_EQ(data->ChildTransformDatas.size(), 1u);
    const auto& element = *data->ChildTransformDatas[0];
    EXPECT_FALSE(element.Name().has_value());
    EXPECT_EQ(element.SiblingIndex(), 1);
    EXPECT_EQ(element.Version(), 2);
    EXPECT_EQ(element.Position(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_LT(Quaternion::Angle(element.Rotation(), Quaternion::Euler(0.0f, 90.0f, 0.0f)), 0.001f);
    // A null list reads as an empty one.
    EXPECT_TRUE(data->ChangeTransformData.empty());
    // A null name is written as null again, not as an empty string and not left out.
    EXPECT_NE(data->ToJson().find(R"({"name":null,"parentName":"Bundle")"), std::string::npos);

    // Whole parts of the document may be absent, here the root and the change list, whereas a key
    // absent inside a record is an error.
    const auto noRoot = BundleTransformData::DeserializeObject(R"({"ChildTransformDatas":[]})", &error);
    ASSERT_NE(noRoot, nullptr) << error;
    EXPECT_FALSE(noRoot->RootData.has_value());
}

TEST_F(TransformDataJsonTest, AMissingKeyInAnyRecordFailsTheWholeDocument) {
    const engine::Json document = *engine::ParseJson(kDocument);
    for (const char* list : {"RootData", "ChildTransformDatas", "ChangeTransformData"}) {
        // RootData is a record itself, while the lists hold theirs at index 0. The same choice is
        // made again for the copy below.
        const engine::Json& record = document[list].is_array() ? document[list][0] : document[list];
        // The loop walks the untouched document and erases from a fresh copy, so the iterator
        // stays valid and each pass lacks exactly one key.
        for (auto it = record.begin(); it != record.end(); ++it) {
            SCOPED_TRACE(std::string(list) + " without " + it.key());
            engine::Json broken = document;
            engine::Json& target = broken[list].is_array() ? broken[list][0] : broken[list];
            target.erase(it.key());
            std::string error;
            EXPECT_EQ(BundleTransformData::DeserializeObject(broken.dump(), &error), nullptr);
            // The message has to name the missing key and, in the next check, the part of the
            // document that lacked it.
            EXPECT_NE(error.find("'" + it.key() + "' is missing"), std::string::npos) << error;
            EXPECT_NE(error.find(list), std::string::npos) << error;
        }
    }
}

TEST_F(TransformDataJsonTest, ANonNumberWhereANumberBelongsOrAnythingButJsonFailsTheWholeDocument) {
    struct Case {
        const char* what;
        std::string text;
    };
    // Puts one value at a JSON pointer in a fresh copy of kDocument, so
    // "/ChildTransformDatas/0/scale_y" changes only the first child's scale_y and the rest stays
    // valid.
    auto with = [](const char* pointer, const engine::Json& value) {
        engine::Json document = *engine::ParseJson(kDocument);
        document[engine::Json::json_pointer(pointer)] = value;
        return document.dump();
    };
    // 4294967296 is 2 to the power of 32; cut to 32 bits it would become 0 and pass for a version,
    // so the range must be checked before narrowing. A number as a name is refused although null
    // is accepted there.
    const Case cases[] = {
        {"text for a float", with("/RootData/position_x", "1.0")},
        {"a boolean for a version", with("/RootData/version", true)},
        {"null for a float", with("/ChildTransformDatas/0/scale_y", nullptr)},
        {"text for a sibling index", with("/ChangeTransformData/0/siblingIndex", "0")},
        {"a version beyond 32 bits", with("/ChildTransformDatas/0/version", 4294967296LL)},
        {"a number for a name", with("/RootData/name", 5)},
        {"a record that is not an object", with("/ChildTransformDatas/0", 5)},
        {"a list that is not an array", with("/ChangeTransformData", engine::Json::object())},
        {"a root that is not an object", with("/RootData", "Bundle")},
        {"a document that is an array", "[]"},
        {"cut short", kDocument.substr(0, kDocument.size() / 2)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so the text of an earlier row cannot satisfy the check for a
        // message.
        std::string error;
        EXPECT_EQ(BundleTransformData::DeserializeObject(c.text, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(TransformDataJsonTest, ImageTargetEntriesAreReadTolerantly) {
    struct Case {
        const char* json;
        const char* name;
        const char* filePath;
        const char* assetBundleName;
        // The expected log messages in order; empty when the defaults are taken silently.
        std::vector<std::string> warnings;
    };
    // An absent key takes its default without a message, while a key of the wrong type takes the
    // default and logs a warning: filePath 7 gives "default_Path" and one line. A value that is no
    // object at all gives the three defaults silently.
    const Case cases[] = {
        {R"({"name":"m-bs-18","filePath":"m-bs-18.jpg","assetBundleName":"bs18","other":1})",
         "m-bs-18",
         "m-bs-18.jpg",
         "bs18",
         {}},
        {R"({"name":"m-bs-18"})", "m-bs-18", "default_Path", "default_Bundle", {}},
        {R"({})", "default_Name", "default_Path", "default_Bundle", {}},
        {R"({"name":"m-jj-01","filePath":7,"assetBundleName":"jj01"})",
         "m-jj-01",
         "default_Path",
         "jj01",
         {"Failed to cast key 'filePath' (number \u2192 string): type must be string, but is number"}},
        {R"({"name":null,"assetBundleName":["a"]})",
         "default_Name",
         "default_Path",
         "default_Bundle",
         {"Failed to cast key 'name' (null \u2192 string): type must be string, but is null",
          "Failed to cast key 'assetBundleName' (array \u2192 string): type must be string, but is array"}},
        {R"("not an object")", "default_Name", "default_Path", "default_Bundle", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The whole log is compared below, so messages of the previous row must be gone.
        log_.Clear();
        const TargetTransformData entry(*engine::ParseJson(c.json));
        EXPECT_EQ(entry.Name(), c.name);
        EXPECT_EQ(entry.FilePath(), c.filePath);
        EXPECT_EQ(entry.AssetBundleName(), c.assetBundleName);
        EXPECT_EQ(log_.messages(), c.warnings);
        // The comparison above fixes the texts; this one makes sure that they were logged as
        // warnings.
        EXPECT_EQ(log_.CountOf(engine::LogType::Warning), c.warnings.size());
    }
}

TEST_F(TransformDataJsonTest, TheImageTargetListIsWrittenCompactAndReadBack) {
    TargetTransformDataFormat format;
    EXPECT_EQ(format.ToJson(), R"({"targets":[]})");
    // Position, rotation and scale are passed in, but the expected text below has only the name,
    // the file path and the bundle name.
    format.targets.emplace_back("m-bs-18", "m-bs-18.jpg", Vector3(1.0f, 2.0f, 3.0f), Quaternion::identity(),
                                Vector3::one(), "bs18");
    format.targets.emplace_back("m-sg-12", "m-sg-12.png", Vector3::zero(), Quaternion::identity(),
                                Vector3::one(), "sg12");
    const std::string text = format.ToJson();
    EXPECT_EQ(text, R"({"targets":[{"name":"m-bs-18","filePath":"m-bs-18.jpg","assetBundleName":"bs18"},)"
                    R"({"name":"m-sg-12","filePath":"m-sg-12.png","assetBundleName":"sg12"}]})");

    std::string error;
    const auto back = TargetTransformDataFormat::DeserializeObject(text, &error);
    ASSERT_TRUE(back.has_value()) << error;
    // Writing the result again checks all entries and their order in one comparison.
    EXPECT_EQ(back->ToJson(), text);

    // A null entry is skipped, and an entry with keys missing is kept and filled with defaults.
    const auto lenient = TargetTransformDataFormat::DeserializeObject(R"({"targets":[null,{"name":"x"}]})");
    ASSERT_TRUE(lenient.has_value());
    ASSERT_EQ(lenient->targets.size(), 1u);
    EXPECT_EQ(lenient->targets[0].FilePath(), "default_Path");
    // A missing "targets" key counts as an empty list, not as an error.
    EXPECT_TRUE(TargetTransformDataFormat::DeserializeObject("{}")->targets.empty());
    // The tolerance ends at the structure: a list that is no array, an entry that is a number, a
    // top level that is no object and cut-off text are each refused. One bad entry is enough to
    // lose the whole list.
    for (const char* bad : {R"({"targets":5})", R"({"targets":[5]})", "[]", "{"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TargetTransformDataFormat::DeserializeObject(bad, &error).has_value());
    }
}

TEST_F(TransformDataJsonTest, AnAssetTransformHasTheFirstSixKeysOfARootRecord) {
    const vellora::AssetTransformData asset(Vector3(1.0f, 2.0f, 3.0f), Quaternion::Euler(0.0f, 90.0f, 0.0f));
    const engine::Json info = asset.GetObjectData();
    std::vector<std::string> keys;
    // The keys are collected in the order in which they are stored, so the comparison covers their
    // order and also shows that no name, scale or version is present.
    for (auto it = info.begin(); it != info.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"position_x", "position_y", "position_z", "rotation_x",
                                              "rotation_y", "rotation_z"}));
    std::string error;
    const auto back =
        vellora::AssetTransformData::FromObjectData(*JsonReader::Parse(JsonWriter::Write(info)), &error);
    ASSERT_TRUE(back.has_value()) << error;
    // The position must match exactly, since floats are written in text that reads back to the
    // same value. The rotation passes through Euler degrees and is allowed a small angle.
    EXPECT_EQ(back->Position(), asset.Position());
    EXPECT_LT(Quaternion::Angle(back->Rotation(), asset.Rotation()), 0.001f);

    // One missing key out of six is enough to refuse the record; no default is filled in.
    engine::Json partial = info;
    partial.erase("rotation_z");
    EXPECT_FALSE(vellora::AssetTransformData::FromObjectData(partial, &error).has_value());
}

}  // namespace

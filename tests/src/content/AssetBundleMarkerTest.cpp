// The marker image updater against the real cloud emulator on loopback: first and later starts, the
// version comparison by exact key, deletions, updates that give up, the PNG fallback,
// failed downloads, and the refusal of marker keys that are not plain file names.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/AssetBundleMarker.h"
#include "content/MarkerList.h"
#include "engine/Engine.h"
#include "engine/io/Files.h"
#include "engine/rendering/Texture2D.h"
#include "tests/src/cloud/CloudDataFixture.h"

namespace {

namespace fs = std::filesystem;
using cloud_data_test::AnswerOnce;
using vellora::AssetBundleMarker;
using vellora::Definition::MarkerList;
using Keys = std::vector<std::string>;

// The node path in the form SeedNode takes, without a leading slash. The pattern below serves the
// fault injector instead, and its star covers the last part of the path, so a fault added with it
// meets the read of this node.
constexpr const char* kNode = "markerData/markerList";
constexpr const char* kNodePattern = "/markerData/*";

// A few pixels of a pattern, as an image file.
std::string MakeImage(bool jpeg) {
    // Red steps through 0, 60, 120, 180 across the four columns and green through 0, 80, 160 down
    // the three rows, so the casts to a byte lose nothing.
    engine::Texture2D texture(4, 3, engine::TextureFormat::RGB24);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            texture.SetPixel(x, y,
                             engine::Color32(static_cast<std::uint8_t>(60 * x),
                                             static_cast<std::uint8_t>(80 * y), 200, 255));
        }
    }
    // Quality 75 differs on purpose from the 100 used in Reencoded: a stored JPEG that was encoded
    // again can then be told from a plain copy of the download.
    return jpeg ? texture.EncodeToJPG(75) : texture.EncodeToPNG();
}

// What the updater must store for a downloaded image: decoded, then encoded again.
std::string Reencoded(const std::string& bytes, bool jpeg) {
    // The texture starts at 0 by 0 and takes its size from the decoded image. The check is an
    // EXPECT because a fatal ASSERT can't be used in a function that returns a value.
    engine::Texture2D texture(0, 0);
    EXPECT_TRUE(texture.LoadImage(bytes));
    return jpeg ? texture.EncodeToJPG(100) : texture.EncodeToPNG();
}

// The answer of the database node, in exactly this text (and member order).
sdk::cloud::Fault NodeAnswer(std::string body) {
    // Raw text is needed where member order matters: SeedNode is given nlohmann::json, whose
    // objects sort their keys, so "m-b" before "m-a" would come out the other way round. The fault
    // is limited to one GET, so a second read of the node in the same test would get the
    // emulator's own data.
    sdk::cloud::Fault fault = sdk::cloud::Fault::Answer(kNodePattern, 200, std::move(body));
    fault.method = "GET";
    fault.times = 1;
    return fault;
}

// What one update reported. A call count of 0 means that the update ended without running its
// callback, which an empty key list alone could not show: a finished update may also report no
// keys.
struct Outcome {
    int calls = 0;
    Keys keys;
};

class AssetBundleMarkerTest : public cloud_data_test::CloudDataTest {
protected:
    fs::path MarkerDir() const { return dataDir() / "Markers"; }
    fs::path VersionFile() const { return MarkerDir() / "markerList.json"; }

    // Adding the component already creates the marker directory and reads the local version file,
    // so a test must write its local files, and clear the log if it checks it, before calling
    // this. The transport is set afterwards and must be in place before UpdateMarkerData sends
    // anything. The game object owns the component, which is why tests destroy it through
    // gameObject().
    AssetBundleMarker* Create() {
        auto* marker = engine::GameObject::Create("AssetBundleMarker")->AddComponent<AssetBundleMarker>();
        marker->httpTransport = &transport();
        return marker;
    }

    // Runs one update to its end (or the frame cap).
    Outcome Update(AssetBundleMarker& marker) {
        // The callback shares ownership of the result. If the frame cap is reached while the
        // update still runs, this function returns, and a late callback still writes to live
        // memory instead of a dead stack frame.
        auto outcome = std::make_shared<Outcome>();
        marker.UpdateMarkerData([outcome](Keys keys) {
            ++outcome->calls;
            outcome->keys = std::move(keys);
        });
        // Waits on IsUpdating and not on the callback, since an update that gives up ends without
        // calling it. The cap of 3000 keeps a stuck update from hanging the test run.
        EXPECT_TRUE(TickUntil([&] { return !marker.IsUpdating(); }, 3000)) << "the update did not end";
        return *outcome;
    }

    // A failed ASSERT in a helper leaves only the helper; the test itself runs on with the failure
    // recorded.
    void WriteLocal(const std::string& document) {
        ASSERT_TRUE(engine::WriteFileAtomically(VersionFile(), document));
    }
    // A whole image unless told otherwise: a damaged one is downloaded again.
    void WriteMarkerFile(const std::string& name, std::optional<std::string> bytes = std::nullopt) {
        // The default bytes are a JPEG whatever the name says, so "m-bs-1.png" written this way
        // holds JPEG data. Tests that use it for a PNG name look at whether the file exists, not
        // at its format.
        ASSERT_TRUE(engine::WriteFileAtomically(MarkerDir() / name, bytes ? *bytes : MakeImage(true)));
    }
    std::optional<std::string> Read(const fs::path& path) const { return engine::ReadFileBytes(path); }
    // Without an argument this counts the requests for all marker images. A name has to include
    // its extension: "m-bs-1.jpg" can't be mistaken for "m-bs-10.jpg", while a bare "m-bs-1" would
    // be a prefix of both. Tests with several rounds take the count before each round and compare,
    // because earlier requests stay counted.
    std::size_t MarkerRequests(const std::string& file = {}) const {
        return Requests("/o/Markers/" + file).size();
    }
    // Walks subdirectories too, so a file written to an unexpected place below the directory shows
    // up, as does the subdirectory itself. Iteration order is unspecified, hence the sort; it goes
    // by bytes, which puts "m-bs-1.txt" before "m-bs-10.jpg" because '.' is less than '0'. A
    // missing directory throws.
    std::vector<std::string> FilesIn(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            names.push_back(fs::relative(entry.path(), dir).generic_string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The first start has no local version file, so version 1 is new and the image is fetched. The
// second start finds the version file that the first one wrote, sees 1 equal to 1 and sends no
// image request.
TEST_F(AssetBundleMarkerTest, AFirstStartSavesTheReencodedImageAndALaterStartReusesIt) {
    const std::string jpeg = MakeImage(true);
    Seed("Markers/m-bs-01.jpg", jpeg);
    SeedNode(kNode, {{"m-bs-01", 1}});

    AssetBundleMarker* first = Create();
    EXPECT_EQ(first->DirectoryPath(), MarkerDir());
    EXPECT_TRUE(fs::is_directory(MarkerDir()));
    const Outcome fresh = Update(*first);
    EXPECT_EQ(fresh.calls, 1);
    EXPECT_EQ(fresh.keys, Keys{"m-bs-01"});
    const auto saved = Read(MarkerDir() / "m-bs-01.jpg");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, Reencoded(jpeg, true));
    // Without this check the one above would also pass if the two encodings happened to be the
    // same bytes, and it would prove nothing about encoding again.
    EXPECT_NE(*saved, jpeg);
    EXPECT_EQ(Read(VersionFile()), std::string(R"({"markers":[{"name":"m-bs-01","version":1}]})"));
    EXPECT_TRUE(log_.Contains("[AssetBundleMarker] 등록된 marker: m-bs-01 / version: 1"));
    EXPECT_TRUE(
        log_.Contains("[AssetBundleMarker] Success Load Image: " + (MarkerDir() / "m-bs-01.jpg").string()));
    EXPECT_TRUE(log_.Contains("[AssetBundleMarker] Completed DownloadMarker"));
    EXPECT_TRUE(log_.Contains("[AssetBundleMarker] Success SaveLocalMarkerData: " + VersionFile().string()));

    // The first updater goes away so that the second knows only what is on disk. The log is
    // cleared before Create because the "Local marker" line is written while the component is
    // being added.
    engine::Object::DestroyImmediate(first->gameObject());
    log_.Clear();
    const std::size_t requestsBefore = MarkerRequests();
    AssetBundleMarker* second = Create();
    EXPECT_TRUE(log_.Contains("[AssetBundleMarker] Local marker: m-bs-01 / version: 1"));
    const Outcome again = Update(*second);
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(again.keys, Keys{"m-bs-01"});
    EXPECT_EQ(MarkerRequests(), requestsBefore);
    EXPECT_FALSE(log_.Contains("[AssetBundleMarker] Completed DownloadMarker"));
    EXPECT_EQ(Read(MarkerDir() / "m-bs-01.jpg"), saved);
}

// The version in the local file equals the one in the cloud in each round, so only the content of
// the image file can cause the download.
TEST_F(AssetBundleMarkerTest, ADamagedLocalImageIsDownloadedAgainAndLogged) {
    const std::string jpeg = MakeImage(true);
    Seed("Markers/m-bs-01.jpg", jpeg);
    SeedNode(kNode, {{"m-bs-01", 1}});
    {
        AssetBundleMarker* first = Create();
        Update(*first);
        engine::Object::DestroyImmediate(first->gameObject());
    }
    // The stored form, not the uploaded bytes, is the reference: the same upload decoded and
    // encoded again must give these bytes once more. Its first half makes the "truncated" case,
    // which still begins like a proper JPEG, so looking at the leading bytes alone would not
    // expose it.
    const std::string whole = *Read(MarkerDir() / "m-bs-01.jpg");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"not an image", "<html>captive portal</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole image that the previous round restored, and has to happen before the
        // update looks at the file.
        WriteMarkerFile("m-bs-01.jpg", c.bytes);
        log_.Clear();
        const std::size_t requestsBefore = MarkerRequests();
        AssetBundleMarker* marker = Create();
        const Outcome outcome = Update(*marker);
        EXPECT_EQ(outcome.keys, Keys{"m-bs-01"});
        EXPECT_GT(MarkerRequests(), requestsBefore);
        EXPECT_TRUE(log_.Contains("[AssetBundleMarker] Damaged marker image, downloading it again: " +
                                  (MarkerDir() / "m-bs-01.jpg").string()));
        EXPECT_EQ(Read(MarkerDir() / "m-bs-01.jpg"), whole);
        engine::Object::DestroyImmediate(marker->gameObject());
    }
    // A whole one is left alone.
    const std::size_t requestsBefore = MarkerRequests();
    // The version file and the last restored image are still in place, so this start has nothing
    // to fetch and the count must stay the same.
    AssetBundleMarker* marker = Create();
    Update(*marker);
    EXPECT_EQ(MarkerRequests(), requestsBefore);
}

TEST_F(AssetBundleMarkerTest, VersionsCompareAsJsonValues) {
    for (const char* key : {"m-a", "m-b", "m-c"})
        Seed(std::string("Markers/") + key + ".jpg", MakeImage(true));
    // No image files are written next to this list, so the outcome depends on the version
    // comparison alone.
    WriteLocal(
        R"({"markers":[{"name":"m-a","version":"3"},{"name":"m-b","version":3},{"name":"m-c","version":2}]})");
    SeedNode(kNode, {{"m-a", 3}, {"m-b", 3}, {"m-c", 3}});

    const Outcome outcome = Update(*Create());
    EXPECT_EQ(outcome.keys, (Keys{"m-a", "m-c", "m-b"}));  // downloads first, then the other matches
    EXPECT_GT(MarkerRequests("m-a.jpg"), 0u);              // "3" is not 3
    EXPECT_EQ(MarkerRequests("m-b.jpg"), 0u);              // 3 is 3
    EXPECT_GT(MarkerRequests("m-c.jpg"), 0u);              // 2 is not 3
}

// The cloud has m-bs-1 at 2 and m-bs-10 at 1. In the first case a loose search for "m-bs-1" would
// meet m-bs-10 first; in the last case a search that keeps the final hit would take version 1 from
// m-bs-10 and download m-bs-1 without need.
TEST_F(AssetBundleMarkerTest, AKeyThatIsAPrefixOfAnotherOnlyMatchesItsOwnLocalEntry) {
    struct Case {
        const char* name;
        const char* local;
        bool downloadsShortKey, downloadsLongKey;
    };
    const Case cases[] = {
        {"only the short key changed",
         R"({"markers":[{"name":"m-bs-10","version":1},{"name":"m-bs-1","version":1}]})", true, false},
        {"only the long key changed",
         R"({"markers":[{"name":"m-bs-1","version":2},{"name":"m-bs-10","version":0}]})", false, true},
        {"both current, the long key last",
         R"({"markers":[{"name":"m-bs-1","version":2},{"name":"m-bs-10","version":1}]})", false, false},
    };
    Seed("Markers/m-bs-1.jpg", MakeImage(true));
    Seed("Markers/m-bs-10.jpg", MakeImage(true));
    SeedNode(kNode, {{"m-bs-1", 2}, {"m-bs-10", 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the images and the version file of the previous round, so that each case starts
        // from its own local list.
        fs::remove_all(MarkerDir());
        WriteLocal(c.local);
        const std::size_t shortBefore = MarkerRequests("m-bs-1.jpg");
        const std::size_t longBefore = MarkerRequests("m-bs-10.jpg");
        AssetBundleMarker* marker = Create();
        const Outcome outcome = Update(*marker);
        // Downloaded keys are reported ahead of the matching ones, so the order changes from case
        // to case and is sorted away here.
        Keys keys = outcome.keys;
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (Keys{"m-bs-1", "m-bs-10"}));  // each listed once
        EXPECT_EQ(MarkerRequests("m-bs-1.jpg") > shortBefore, c.downloadsShortKey);
        EXPECT_EQ(MarkerRequests("m-bs-10.jpg") > longBefore, c.downloadsLongKey);
        engine::Object::DestroyImmediate(marker->gameObject());
    }
}

// Only m-bs-1 is missing from the cloud list. Both of its images must go, while m-bs-1.txt stays
// because it is no image, and the two longer keys stay although they begin with the same text.
TEST_F(AssetBundleMarkerTest, RemovingAMarkerDeletesOnlyTheImagesOfExactlyThatKey) {
    WriteLocal(R"({"markers":[{"name":"m-bs-1","version":1},{"name":"m-bs-10","version":1},)"
               R"({"name":"m-bs-100","version":1}]})");
    WriteMarkerFile("m-bs-1.jpg");
    WriteMarkerFile("m-bs-1.png");
    WriteMarkerFile("m-bs-10.jpg");
    WriteMarkerFile("m-bs-100.png");
    WriteMarkerFile("m-bs-1.txt");
    SeedNode(kNode, {{"m-bs-10", 1}, {"m-bs-100", 1}});

    const Outcome outcome = Update(*Create());
    EXPECT_EQ(FilesIn(MarkerDir()),
              (std::vector<std::string>{"m-bs-1.txt", "m-bs-10.jpg", "m-bs-100.png", "markerList.json"}));
    EXPECT_TRUE(log_.Contains("[AssetBundleMarker] File 'm-bs-1' deleted successfully."));
    // Equal to the bytes written above, so the file was neither deleted nor downloaded again: a
    // download would have stored it in another encoding.
    EXPECT_EQ(Read(MarkerDir() / "m-bs-10.jpg"), MakeImage(true));
}

// The local list holds a marker named like the version file itself. Dropping that key must not
// take markerList.json along, and notes.txt belongs to no key at all, so it stays too.
TEST_F(AssetBundleMarkerTest, AMarkerTheCloudNoLongerListsLosesItsFileButTheVersionFileStays) {
    WriteLocal(R"({"markers":[{"name":"m-bs-01","version":1},{"name":"m-bs-05","version":1},)"
               R"({"name":"markerList","version":1},{"name":"m-bs-07","version":1}]})");
    WriteMarkerFile("m-bs-01.jpg");
    WriteMarkerFile("m-bs-05.jpg");
    WriteMarkerFile("notes.txt");
    SeedNode(kNode, {{"m-bs-01", 1}});

    const Outcome outcome = Update(*Create());
    EXPECT_EQ(outcome.keys, Keys{"m-bs-01"});
    EXPECT_EQ(FilesIn(MarkerDir()),
              (std::vector<std::string>{"m-bs-01.jpg", "markerList.json", "notes.txt"}));
    EXPECT_TRUE(log_.Contains("[AssetBundleMarker] File 'm-bs-05' deleted successfully."));
    EXPECT_FALSE(log_.ContainsSubstring("File 'markerList'"));
    EXPECT_FALSE(log_.ContainsSubstring("File 'm-bs-07'"));  // no file: skipped silently
    // The version file now holds the cloud's list, so the three dropped keys are gone from it as
    // well.
    EXPECT_EQ(Read(VersionFile()), std::string(R"({"markers":[{"name":"m-bs-01","version":1}]})"));
}

TEST_F(AssetBundleMarkerTest, AnUpdateThatGivesUpChangesNothingAndReportsNothing) {
    // A JSON null in the node field is a value to seed and differs from nullopt, which selects the
    // failing read.
    struct Case {
        const char* name;
        std::optional<nlohmann::json> node;  // seeded value; nullopt: the read fails with 500
        const char* errorLine;               // nullptr: silent
    };
    const Case cases[] = {
        {"a node without a value", nlohmann::json(), nullptr},
        {"a value that is not an object", nlohmann::json(5), "[AssetBundleMarker] GetMarkerData: "},
        {"a database read failure", std::nullopt, "[AssetBundleMarker] Fail firebaseDatabase GetMarkerData"},
    };
    const std::string local =
        R"({"markers":[{"name":"m-bs-01","version":1},{"name":"m-bs-02","version":1}]})";
    WriteLocal(local);
    WriteMarkerFile("m-bs-01.jpg");
    WriteMarkerFile("m-bs-02.jpg");
    Seed("Markers/m-bs-01.jpg", MakeImage(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        if (c.node) {
            SeedNode(kNode, *c.node);
        } else {
            // The seeded list would cause work if it were read: version 2 differs from the local
            // 1, and m-bs-02 is absent. Unchanged files therefore show that the failed read
            // stopped the update.
            SeedNode(kNode, {{"m-bs-01", 2}});
            emulator().faults().Add(AnswerOnce(kNodePattern, 500));
        }
        AssetBundleMarker* marker = Create();
        const Outcome outcome = Update(*marker);
        EXPECT_EQ(outcome.calls, 0);
        // The total can be compared with 0 in each round, because no earlier round sent an image
        // request either.
        EXPECT_EQ(MarkerRequests(), 0u);
        EXPECT_EQ(Read(VersionFile()), local);
        EXPECT_EQ(FilesIn(MarkerDir()),
                  (std::vector<std::string>{"m-bs-01.jpg", "m-bs-02.jpg", "markerList.json"}));
        EXPECT_FALSE(log_.ContainsSubstring("Start DownloadMarker"));
        if (c.errorLine) {
            EXPECT_TRUE(log_.ContainsSubstring(c.errorLine));
        } else {
            EXPECT_EQ(log_.CountOf(engine::LogType::Error), 0u);
        }
        engine::Object::DestroyImmediate(marker->gameObject());
    }
}

TEST_F(AssetBundleMarkerTest, AMarkerWithOnlyAPngIsSavedAsPng) {
    const std::string png = MakeImage(false);
    Seed("Markers/m-bs-02.png", png);
    SeedNode(kNode, {{"m-bs-02", 4}});

    const Outcome outcome = Update(*Create());
    EXPECT_EQ(outcome.keys, Keys{"m-bs-02"});
    // The one failure is the attempt at the .jpg, which is tried before the .png.
    EXPECT_EQ(log_.Count("[AssetBundleMarker] Failed to get download URL"), 1u);
    EXPECT_EQ(Read(MarkerDir() / "m-bs-02.png"), Reencoded(png, false));
    EXPECT_FALSE(fs::exists(MarkerDir() / "m-bs-02.jpg"));
}

TEST_F(AssetBundleMarkerTest, FailedDownloadsWriteNothingButStillCountAsUpdated) {
    // This object exists, so its link and download succeed and only the decoding fails; m-bs-03
    // already fails at the link.
    Seed("Markers/m-bs-04.jpg", "these bytes are no image");
    SeedNode(kNode, {{"m-bs-03", 1}, {"m-bs-04", 1}});  // m-bs-03 has no image in either form

    const Outcome outcome = Update(*Create());
    // Both keys are reported and both versions recorded although no image was stored.
    EXPECT_EQ(outcome.keys, (Keys{"m-bs-03", "m-bs-04"}));
    EXPECT_EQ(FilesIn(MarkerDir()), std::vector<std::string>{"markerList.json"});
    EXPECT_EQ(log_.Count("[AssetBundleMarker] Failed to get download URL"), 1u);
    EXPECT_EQ(log_.CountOf(engine::LogType::Error), 2u);  // the missing link and the undecodable image
    EXPECT_EQ(Read(VersionFile()),
              std::string(R"({"markers":[{"name":"m-bs-03","version":1},{"name":"m-bs-04","version":1}]})"));
}

TEST_F(AssetBundleMarkerTest, TheVersionFileKeepsTheOrderOfTheCloudAnswer) {
    Seed("Markers/m-b.jpg", MakeImage(true));
    Seed("Markers/m-a.jpg", MakeImage(true));
    // The string "v2" next to the number 1 also shows that a version is written back in the JSON
    // type it came with.
    emulator().faults().Add(NodeAnswer(R"({"m-b":"v2","m-a":1})"));

    const Outcome outcome = Update(*Create());
    EXPECT_EQ(outcome.keys, (Keys{"m-b", "m-a"}));
    EXPECT_EQ(Read(VersionFile()),
              std::string(R"({"markers":[{"name":"m-b","version":"v2"},{"name":"m-a","version":1}]})"));
}

TEST_F(AssetBundleMarkerTest, CloudKeysThatAreNotPlainFileNamesAreRefused) {
    // Objects are seeded under both paths that "a/b" could lead to, so an accepted key would find
    // something to download instead of failing for lack of an image.
    Seed("Markers/a/b.jpg", MakeImage(true));
    Seed("a/b.jpg", MakeImage(true));
    emulator().faults().Add(NodeAnswer(R"({"../evil":1,"a/b":1,"a\\b":1,"":1,"x\u0001y":1})"));

    const Outcome outcome = Update(*Create());
    // Refusing each key is not the same as giving up: the callback still runs once, with an empty
    // list.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.keys.empty());
    for (const char* shown : {R"("../evil")", R"("a/b")", R"("a\\b")", R"("")", R"("x\u0001y")"}) {
        EXPECT_TRUE(log_.Contains(std::string("[AssetBundleMarker] Refused marker key: ") + shown)) << shown;
    }
    EXPECT_EQ(MarkerRequests(), 0u);
    // The directory exists but is empty, so no version file was written for a list without an
    // accepted key.
    EXPECT_TRUE(FilesIn(MarkerDir()).empty());
    EXPECT_FALSE(fs::exists(dataDir() / "evil.jpg"));
    EXPECT_FALSE(fs::exists(dataDir() / "a"));
}

TEST_F(AssetBundleMarkerTest, LocalKeysThatAreNotPlainFileNamesAreNeverDeleted) {
    WriteLocal(R"({"markers":[{"name":"","version":1},{"name":"../secret","version":1},)"
               R"({"name":"a\\b","version":1},{"name":"m-bs-01","version":1}]})");
    WriteMarkerFile("m-bs-01.jpg");
    WriteMarkerFile("other.jpg");
    // This is the file that "../secret" would reach from the marker directory with .jpg added.
    ASSERT_TRUE(engine::WriteFileAtomically(dataDir() / "secret.jpg", "keep"));
    SeedNode(kNode, {{"m-bs-01", 1}});

    const Outcome outcome = Update(*Create());
    EXPECT_EQ(outcome.keys, Keys{"m-bs-01"});
    EXPECT_EQ(log_.Count("[AssetBundleMarker] Refused marker key: \"../secret\""), 1u);
    EXPECT_EQ(log_.Count("[AssetBundleMarker] Refused marker key: \"\""), 1u);
    EXPECT_FALSE(log_.ContainsSubstring("deleted successfully"));
    EXPECT_EQ(FilesIn(MarkerDir()),
              (std::vector<std::string>{"m-bs-01.jpg", "markerList.json", "other.jpg"}));
    EXPECT_TRUE(fs::exists(dataDir() / "secret.jpg"));
    EXPECT_EQ(MarkerRequests(), 0u);
    EXPECT_EQ(Read(VersionFile()), std::string(R"({"markers":[{"name":"m-bs-01","version":1}]})"));
}

// What was read before the error still counts. In the last case the first entry, version 1, is
// kept and equals the cloud's 1, so nothing is downloaded; had the second entry replaced it, 2
// against 1 would have caused a download.
TEST_F(AssetBundleMarkerTest, AnUnreadableVersionFileKeepsWhatWasReadBeforeTheError) {
    struct Case {
        const char* name;
        const char* local;
        const char* error;
        bool downloads;
    };
    const Case cases[] = {
        {"not JSON", "{markers", "[AssetBundleMarker] GetLocalMarkerData: ", true},
        {"markers not an array", R"({"markers":7})", "[AssetBundleMarker] GetLocalMarkerData: ", true},
        {"a name listed twice",
         R"({"markers":[{"name":"m-bs-01","version":1},{"name":"m-bs-01","version":2}]})",
         "[AssetBundleMarker] GetLocalMarkerData: An item with the same key has already been added. Key: "
         "m-bs-01",
         false},
    };
    Seed("Markers/m-bs-01.jpg", MakeImage(true));
    SeedNode(kNode, {{"m-bs-01", 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(MarkerDir());
        WriteLocal(c.local);
        log_.Clear();
        const std::size_t before = MarkerRequests();
        AssetBundleMarker* marker = Create();
        // Checked before the update, since the local file is read while the component is created.
        EXPECT_TRUE(log_.ContainsSubstring(c.error));
        const Outcome outcome = Update(*marker);
        EXPECT_EQ(outcome.keys, Keys{"m-bs-01"});
        EXPECT_EQ(MarkerRequests() > before, c.downloads);
        engine::Object::DestroyImmediate(marker->gameObject());
    }
}

// One dot inside a name, a space and Korean letters are accepted. Two dots in a row are refused
// wherever they stand, as are both kinds of slash, a colon and control characters including 0x7f.
// The key with a NUL is built with its length of 3, because a plain literal would end at "a".
TEST(AssetBundleMarkerKeys, OnlyPlainFileNamesAreSafe) {
    const struct {
        std::string key;
        bool safe;
    } cases[] = {
        {"m-bs-01", true}, {"m-bs-01.jpg", true}, {"markerList", true},
        {"마커 1", true},  {"", false},           {".", false},
        {"..", false},     {"../evil", false},    {"a/b", false},
        {"/abs", false},   {"a\\b", false},       {"C:evil", false},
        {"a..b", false},   {"x\ny", false},       {std::string("a\0b", 3), false},
        {"tab\t", false},  {"del\x7f", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssetBundleMarker::IsSafeMarkerKey(c.key), c.safe) << '"' << c.key << '"';
    }
}

TEST(MarkerListJson, WritesCompactAndReadsBackVersionsAsGiven) {
    MarkerList list;
    list.markers.push_back({"m-bs-01", 3});
    list.markers.push_back({"m-bs-02", "3"});
    const std::string text = list.ToJsonText();
    EXPECT_EQ(text, R"({"markers":[{"name":"m-bs-01","version":3},{"name":"m-bs-02","version":"3"}]})");
    const MarkerList back = MarkerList::FromJson(engine::Json::parse(text));
    ASSERT_EQ(back.markers.size(), 2u);
    EXPECT_EQ(back.markers[0].version, engine::Json(3));
    EXPECT_NE(back.markers[1].version, engine::Json(3));

    // Null and an object without "markers" count as an empty list; only a wrong shape, as in the
    // loop below, is an error.
    EXPECT_TRUE(MarkerList::FromJson(engine::Json()).markers.empty());
    EXPECT_TRUE(MarkerList::FromJson(engine::Json::parse(R"({"other":1})")).markers.empty());
    for (const char* bad : {R"([1])", R"({"markers":{}})", R"({"markers":[3]})",
                            R"({"markers":[{"version":1}]})", R"({"markers":[{"name":5}]})"}) {
        EXPECT_THROW(MarkerList::FromJson(engine::Json::parse(bad)),
                     vellora::Definition::MarkerListFormatError)
            << bad;
        // A fresh string for each input, so a message left by the previous one can't satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(MarkerList::FromJsonText(bad, &error)) << bad;  // the text entry point reports instead
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The parser must stop at a depth limit here. Recursing through 300000 open brackets could
    // exhaust the stack.
    EXPECT_FALSE(MarkerList::FromJsonText(std::string(300000, '['), &error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    const auto fromText = MarkerList::FromJsonText(text, &error);
    ASSERT_TRUE(fromText) << error;
    EXPECT_EQ(fromText->ToJsonText(), text);
}

}  // namespace

// The data folder: kept across restarts, written atomically, seeded, created when missing.

#include "EmulatorFixture.h"

#include <sys/stat.h>

namespace sdk::cloud::emulator_testing {
namespace {

// Starts the emulator over a data folder, changes that folder through HTTP requests or directly on
// disk, and checks what a later start finds there. The tests share the fixture's emulator,
// temporary directory and log lines. Restart() serves for the same options; for other options or a
// seed, a test releases the running emulator first and then calls Start(). Results are checked
// from both sides: by the replies to requests and by reading the files themselves.
class EmulatorPersistence : public EmulatorTest {};

TEST_F(EmulatorPersistence, ARestartKeepsUsersObjectsAndTheDatabase) {
    const Session user = SignUp();
    auto upload = Client().Post(UploadPath("TransformData/hall.json"), Auth(user), "{\"kept\":true}",
                                "application/json");
    // Checked before the reply is used, because a request that got no answer has nothing to
    // dereference.
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->status, 200);
    // The link carries the download token from the upload's reply. It is fetched after the restart
    // without an Auth header, so the token itself has to survive.
    const std::string link = ObjectPath("TransformData/hall.json") + "?alt=media&token=" +
                             json::parse(upload->body)["downloadTokens"].get<std::string>();
    ASSERT_EQ(Client()
                  .Put("/Museum/Name.json?auth=" + emulator->adminKey(), R"("Vellora")", "application/json")
                  ->status,
              200);
    // A copy taken before the restart, to compare with what the emulator reports afterwards.
    const std::string adminKey = emulator->adminKey();

    Restart();

    EXPECT_EQ(emulator->adminKey(), adminKey);
    // The ID token was issued before the restart and must still be accepted, and must still lead
    // to the same user.
    auto lookup = Client().Post("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=k",
                                json{{"idToken", user.idToken}}.dump(), "application/json");
    ASSERT_TRUE(lookup);
    ASSERT_EQ(lookup->status, 200) << lookup->body;
    EXPECT_EQ(json::parse(lookup->body)["users"][0]["localId"], user.localId);
    auto refresh = Client().Post("/securetoken.googleapis.com/v1/token?key=k",
                                 "grant_type=refresh_token&refresh_token=" + user.refreshToken,
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->status, 200);
    auto download = Client().Get(link);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, "{\"kept\":true}");
    // Written with the admin key but read with the user's old ID token, so this needs both the
    // stored value and the token to have survived.
    auto database = Client().Get("/Museum/Name.json?auth=" + user.idToken);
    ASSERT_TRUE(database);
    // The raw string includes the quotes: the reply is a JSON string, not bare text.
    EXPECT_EQ(database->body, R"("Vellora")");
}

TEST_F(EmulatorPersistence, WritesLeaveNoTemporaryFilesBehind) {
    const Session user = SignUp();
    for (int i = 0; i < 5; ++i) {
        const std::string name = "TransformData/t" + std::to_string(i) + ".json";
        ASSERT_EQ(Client().Post(UploadPath(name), Auth(user), "{}", "application/json")->status, 200);
        ASSERT_EQ(Client()
                      .Put("/Museum/n" + std::to_string(i) + ".json?auth=" + emulator->adminKey(), "1",
                           "application/json")
                      ->status,
                  200);
    }
    // This object is put straight into the bucket folder, without an upload. It is requested once
    // so that the emulator has met it before the files are counted.
    WriteText(BucketDir() / "ImageTargetList" / "seeded.csv", "a,b");
    ASSERT_EQ(Client().Get(ObjectPath("ImageTargetList/seeded.csv"), Auth(user))->status, 200);

    // is_empty() throws when the path is missing, so the folder itself has to stay while its
    // contents go.
    EXPECT_TRUE(fs::is_empty(DataDir() / "tmp"));
    std::set<std::string> objects;
    for (const auto& entry : fs::recursive_directory_iterator(DataDir() / "storage")) {
        // The walk covers all of storage but names are taken relative to the one bucket, so a file
        // stored outside it would appear with a leading ".." and fail the comparison.
        if (entry.is_regular_file()) objects.insert(fs::relative(entry.path(), BucketDir()).string());
    }
    EXPECT_EQ(objects, (std::set<std::string>{"ImageTargetList/seeded.csv", "TransformData/t0.json",
                                              "TransformData/t1.json", "TransformData/t2.json",
                                              "TransformData/t3.json", "TransformData/t4.json"}));
    size_t sidecars = 0;
    for (const auto& entry : fs::recursive_directory_iterator(DataDir() / "storage-meta")) {
        if (entry.is_regular_file()) {
            ++sidecars;
            EXPECT_EQ(entry.path().extension(), ".json");
        }
    }
    // Six objects, five uploaded and one placed by hand, so the file that was never uploaded needs
    // its sidecar too.
    EXPECT_EQ(sidecars, objects.size());
    // A list of what may be there, not of what must be: a missing entry passes, an unknown one
    // fails.
    const std::set<std::string> topLevel{"auth.json",    "auth.log", "database.json", "secrets", "storage",
                                         "storage-meta", "tmp"};
    for (const auto& entry : fs::directory_iterator(DataDir())) {
        EXPECT_TRUE(topLevel.count(entry.path().filename().string())) << entry.path();
    }
    // The five values n0 to n4 are read from the file while the emulator is still running, so they
    // must be on disk without waiting for a shutdown.
    EXPECT_EQ(json::parse(ReadText(DataDir() / "database.json"))["Museum"].size(), 5u);
}

TEST_F(EmulatorPersistence, LeftoversOfACrashedWriteAreClearedAtStart) {
    // Planted while the emulator runs, as if a write had stopped halfway; the next start has to
    // remove it.
    WriteText(DataDir() / "tmp" / "0123456789abcdef.part", "half a file");
    Restart();
    EXPECT_TRUE(fs::is_empty(DataDir() / "tmp"));
}

TEST_F(EmulatorPersistence, ASeedFolderIsCopiedInBeforeServing) {
    const fs::path seed = dir.path() / "seed";
    // The seed is laid out like a data folder: storage, then the bucket's name, then the object's
    // path, with database.json beside storage.
    WriteText(seed / "storage" / "vellora-demo.appspot.com" / "ImageTargetList" / "targets.csv",
              "name,width\nA,1\n");
    WriteText(seed / "database.json", R"({"Museum":{"Name":"Vellora","Halls":["Atrium","Annex"]}})");
    WriteText(seed / "auth.json", R"({"users":[{"localId":"seeded-user"}]})");  // users are never seeded
    EmulatorOptions options = Options();
    // A folder of its own, so that nothing from the fixture's first start can be taken for seeded
    // data.
    options.dataDir = dir.path() / "seeded";
    options.seedDir = seed;
    emulator.reset();
    Start(options);

    const Session user = SignUp();
    auto database = Client().Get("/Museum.json?auth=" + user.idToken);
    ASSERT_TRUE(database);
    // Both sides are parsed, so spacing and the order of keys do not matter.
    EXPECT_EQ(json::parse(database->body), json::parse(R"({"Name":"Vellora","Halls":["Atrium","Annex"]})"));
    auto metadata = Client().Get(ObjectPath("ImageTargetList/targets.csv"), Auth(user));
    ASSERT_TRUE(metadata);
    ASSERT_EQ(metadata->status, 200) << metadata->body;
    // The seed holds only the file's bytes, so the emulator has to supply the content type and the
    // hash itself.
    EXPECT_EQ(json::parse(metadata->body)["contentType"], "text/csv");
    EXPECT_EQ(json::parse(metadata->body)["md5Hash"], Md5Base64("name,width\nA,1\n"));
    // SignUp() has run by now, so the file is searched after a user was added, and the seed's user
    // must still not be in it.
    EXPECT_EQ(ReadText(dir.path() / "seeded" / "auth.json").find("seeded-user"), std::string::npos);
}

TEST_F(EmulatorPersistence, AStartOverTheSameSeedWritesNothingAndOnlyWhatDiffersIsWrittenAgain) {
    const fs::path seed = dir.path() / "seed";
    const fs::path bucket = seed / "storage" / "vellora-demo.appspot.com";
    WriteText(bucket / "Markers" / "a.png", "png bytes");
    WriteText(bucket / "Markers" / "b.png", "other png bytes");
    WriteText(seed / "database.json", R"({"Museum":{"Name":"Vellora"}})");
    EmulatorOptions options = Options();
    options.dataDir = dir.path() / "seeded";
    options.seedDir = seed;
    const fs::path stored = dir.path() / "seeded" / "storage" / "vellora-demo.appspot.com" / "Markers";
    // Identifies the file behind a path. Equal numbers before and after a start mean it was not
    // swapped for a new file, which comparing contents could not show.
    const auto inode = [](const fs::path& file) {
        struct stat st {};
        ::stat(file.c_str(), &st);
        return st.st_ino;
    };
    // Gives the text after the first ": " of the first matching log line, for example "3 of 3
    // files written"; the 2 skips the colon and the blank. Without a match it returns an empty
    // string, which fails the comparisons below.
    const auto seededLine = [&] {
        for (const std::string& line : Logs()) {
            if (line.starts_with("seeded from")) return line.substr(line.find(": ") + 2);
        }
        return std::string();
    };
    emulator.reset();
    Start(options);
    // The three are a.png, b.png and database.json; the data folder is new, so all of them are
    // written.
    EXPECT_EQ(seededLine(), "3 of 3 files written");
    const auto a = inode(stored / "a.png"), b = inode(stored / "b.png");
    const auto db = inode(dir.path() / "seeded" / "database.json");

    // The same seed again: nothing is replaced (a replacement would be a new file).
    emulator.reset();
    // seededLine() stops at the first match, so the previous start's line has to go or it would be
    // read again.
    logLines.clear();
    Start(options);
    EXPECT_EQ(seededLine(), "0 of 3 files written");
    EXPECT_EQ(inode(stored / "a.png"), a);
    EXPECT_EQ(inode(dir.path() / "seeded" / "database.json"), db);

    // A changed seed file, and a stored copy changed behind the seed's back: those two are written again.
    WriteText(bucket / "Markers" / "a.png", "new png bytes");
    WriteText(stored / "b.png", "damaged");
    emulator.reset();
    logLines.clear();
    Start(options);
    // a.png counts because its seed changed, b.png because the stored copy no longer matches an
    // unchanged seed. The comparison therefore has to look at the stored files, not only at the
    // seed. database.json matches and is left alone.
    EXPECT_EQ(seededLine(), "2 of 3 files written");
    EXPECT_EQ(ReadText(stored / "a.png"), "new png bytes");
    EXPECT_EQ(ReadText(stored / "b.png"), "other png bytes");
    EXPECT_NE(inode(stored / "b.png"), b);
    EXPECT_EQ(inode(dir.path() / "seeded" / "database.json"), db);
}

TEST_F(EmulatorPersistence, AMissingFolderStartsEmptyAndAGivenAdminKeyIsNotStored) {
    EmulatorOptions options = Options();
    // Neither "fresh" nor "nested" exists yet, so the start has to create both levels.
    options.dataDir = dir.path() / "fresh" / "nested";
    options.adminKey = "a-key-the-operator-chose-0123456789";
    emulator.reset();
    Start(options);
    EXPECT_EQ(emulator->adminKey(), "a-key-the-operator-chose-0123456789");
    // A key given in the options stays out of the data folder, so a later start without it could
    // not pick it up from there.
    EXPECT_FALSE(fs::exists(dir.path() / "fresh" / "nested" / "secrets" / "admin-key"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "fresh" / "nested" / "storage" / "vellora-demo.appspot.com"));
    // The empty path asks for the root, and json() is null: a new database holds null, not an
    // empty object.
    EXPECT_EQ(emulator->GetDatabase(""), json());
    // Shows that the given key really grants the write, beyond being reported by adminKey().
    auto write = Client().Put("/x.json?auth=a-key-the-operator-chose-0123456789", "1", "application/json");
    ASSERT_TRUE(write);
    EXPECT_EQ(write->status, 200);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing

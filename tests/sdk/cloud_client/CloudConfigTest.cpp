// Where the clients send their requests: the three shapes of cloud, the config file and the official
// emulators' environment variables.

#include <gtest/gtest.h>

#include <map>

#include "engine/io/Files.h"
#include "sdk/cloud/client/CloudConfig.h"
#include "tests/sdk/cloud_client/CloudClientFixture.h"

namespace cloud_client_test {
namespace {

using sdk::cloud::CloudConfig;

// Checks how CloudConfig works out the base URLs, names and time-outs that the clients use,
// without starting an emulator or sending a request. Configurations come from three places: the
// built-in shapes for an emulator or a real project, a JSON file, and a lookup of environment
// variables that changes an existing configuration. The file tests write their input into a
// temporary folder first. The refusal tests also look at what is left behind: a message that names
// the file, or a configuration with its service URLs unchanged.
TEST(CloudConfigTest, TheEmulatorServesEverythingOnOnePortUnderServicePrefixes) {
    // The trailing slash must be dropped before the service prefixes are appended, otherwise
    // authBase would contain "9400//identitytoolkit".
    const CloudConfig config = CloudConfig::ForEmulator("http://127.0.0.1:9400/");
    EXPECT_EQ(config.authBase, "http://127.0.0.1:9400/identitytoolkit.googleapis.com");
    EXPECT_EQ(config.tokenBase, "http://127.0.0.1:9400/securetoken.googleapis.com");
    EXPECT_EQ(config.databaseBase, "http://127.0.0.1:9400");
    EXPECT_EQ(config.storageBase, "http://127.0.0.1:9400");
    // A loopback host cannot carry the database's name, so it travels separately as the namespace.
    // The real project below has it in the host name, "museum-default-rtdb", and leaves the
    // namespace empty.
    EXPECT_EQ(config.databaseNamespace, "vellora-demo");
    EXPECT_EQ(config.projectId, "vellora-demo");
    EXPECT_EQ(config.bucket, "vellora-demo.appspot.com");
    EXPECT_FALSE(config.apiKey.empty());

    const CloudConfig real = CloudConfig::Defaults("museum", "key");
    EXPECT_EQ(real.authBase, "https://identitytoolkit.googleapis.com");
    EXPECT_EQ(real.tokenBase, "https://securetoken.googleapis.com");
    EXPECT_EQ(real.storageBase, "https://firebasestorage.googleapis.com");
    EXPECT_EQ(real.databaseBase, "https://museum-default-rtdb.firebaseio.com");
    EXPECT_EQ(real.bucket, "museum.appspot.com");
    EXPECT_TRUE(real.databaseNamespace.empty());
    EXPECT_EQ(real.timeouts.readSeconds, 10.0);
    EXPECT_EQ(real.timeouts.uploadSeconds, 60.0);
}

TEST(CloudConfigTest, AConfigFileNamesTheCloudAndExplicitUrlsWin) {
    ScratchDir dir;
    // Each call replaces the same cloud.json, so a file has to be loaded before the next one is
    // written. EXPECT is used because ASSERT macros return without a value and cannot be used in a
    // lambda that returns a path.
    const auto write = [&](const std::string& text) {
        const auto path = dir.path() / "cloud.json";
        EXPECT_TRUE(engine::WriteFileAtomically(path, text));
        return path;
    };
    std::string error;
    // The explicit databaseURL replaces the host derived from the project id and loses its
    // trailing slash, while bucket and storage still follow "museum". authDomain has no
    // expectation of its own, but must not be refused as an unknown key. The upload time-out goes
    // from 60 to 120 seconds and the read time-out keeps its default of 10.
    const auto real = CloudConfig::LoadFile(write(R"({"apiKey": "k", "projectId": "museum", "authDomain": "x",
        "databaseURL": "https://museum-eu.europe-west1.firebasedatabase.app/", "uploadTimeoutSeconds": 120})"),
                                            &error);
    ASSERT_TRUE(real) << error;
    EXPECT_EQ(real->apiKey, "k");
    EXPECT_EQ(real->databaseBase, "https://museum-eu.europe-west1.firebasedatabase.app");
    EXPECT_EQ(real->bucket, "museum.appspot.com");
    EXPECT_EQ(real->storageBase, "https://firebasestorage.googleapis.com");
    EXPECT_EQ(real->timeouts.uploadSeconds, 120.0);
    EXPECT_EQ(real->timeouts.readSeconds, 10.0);

    // With an emulator named, neither apiKey nor projectId is required. storageURL moves storage
    // alone to port 9199, and auth stays on 9400.
    const auto emulator = CloudConfig::LoadFile(
        write(R"({"emulator": "http://127.0.0.1:9400", "storageURL": "http://127.0.0.1:9199"})"), &error);
    ASSERT_TRUE(emulator) << error;
    EXPECT_EQ(emulator->authBase, "http://127.0.0.1:9400/identitytoolkit.googleapis.com");
    EXPECT_EQ(emulator->storageBase, "http://127.0.0.1:9199");
    EXPECT_EQ(emulator->projectId, "vellora-demo");
}

TEST(CloudConfigTest, ABadConfigFileIsRefusedWithAReadableReason) {
    ScratchDir dir;
    struct Case {
        const char* text;  // null: no file
        const char* reason;
    };
    // Keys are case-sensitive: "databaseUrl" is refused although "databaseURL" is accepted in the
    // test above. The last case has a valid emulator URL, so its negative time-out is the sole
    // reason for refusal.
    const Case cases[] = {
        {nullptr, "cannot read"},
        {"{\"apiKey\": ", "not JSON"},
        {"[1, 2]", "must be a JSON object"},
        {R"({"apiKey": "k"})", "\"projectId\" is missing"},
        {R"({"projectId": "p"})", "\"apiKey\" is missing"},
        {R"({"apiKey": 7, "projectId": "p"})", "\"apiKey\" must be a string"},
        {R"({"apiKey": "k", "projectId": "p", "databaseUrl": "x"})", "unknown key \"databaseUrl\""},
        {R"({"emulator": "ftp://host"})", "\"emulator\" must be an http:// or https:// URL"},
        {R"({"emulator": "http://127.0.0.1:1", "readTimeoutSeconds": -1})", "positive number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto path = dir.path() / "cloud.json";
        // Clears the previous case's file, so that a case with null text really meets a missing
        // one. Removing a file that does not exist is not an error here.
        std::filesystem::remove(path);
        if (c.text) {
            ASSERT_TRUE(engine::WriteFileAtomically(path, c.text));
        }
        std::string error;
        EXPECT_FALSE(CloudConfig::LoadFile(path, &error));
        // The message must hold both the reason and the full path, so a user can tell which file
        // to correct.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
}

TEST(CloudConfigTest, OfficialEmulatorHostsRedirectOnlyTheirServices) {
    using Env = std::map<std::string, std::string>;
    // The expected URLs are given for refused cases too, because a refusal has to leave the
    // configuration as Defaults made it.
    struct Case {
        const char* name;
        Env env;
        bool accepted;
        const char* auth;
        const char* database;
        const char* ns;
        const char* storage;
    };
    const Case cases[] = {
        {"none",
         {},
         true,
         "https://identitytoolkit.googleapis.com",
         "https://museum-default-rtdb.firebaseio.com",
         "",
         "https://firebasestorage.googleapis.com"},
        {"all",
         {{"FIREBASE_AUTH_EMULATOR_HOST", "localhost:9099"},
          {"FIREBASE_DATABASE_EMULATOR_HOST", "127.0.0.1:9000"},
          {"FIREBASE_STORAGE_EMULATOR_HOST", "http://127.0.0.1:9199"}},
         true,
         "http://localhost:9099/identitytoolkit.googleapis.com",
         "http://127.0.0.1:9000",
         "museum-default-rtdb",
         "http://127.0.0.1:9199"},
        {"bad port",
         {{"FIREBASE_AUTH_EMULATOR_HOST", "localhost:99999"}},
         false,
         "https://identitytoolkit.googleapis.com",
         "https://museum-default-rtdb.firebaseio.com",
         "",
         "https://firebasestorage.googleapis.com"},
        {"one bad value changes nothing",
         {{"FIREBASE_AUTH_EMULATOR_HOST", "localhost:9099"}, {"FIREBASE_STORAGE_EMULATOR_HOST", "no-port"}},
         false,
         "https://identitytoolkit.googleapis.com",
         "https://museum-default-rtdb.firebaseio.com",
         "",
         "https://firebasestorage.googleapis.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudConfig config = CloudConfig::Defaults("museum", "k");
        const Env env = c.env;
        std::string error;
        EXPECT_EQ(config.ApplyEmulatorHosts(
                      [&env](const char* name) {
                          const auto it = env.find(name);
                          // Returns null for an unset variable, as getenv does. The other pointers
                          // refer into env, which stays alive and unchanged during the call.
                          return it == env.end() ? nullptr : it->second.c_str();
                      },
                      &error),
                  c.accepted)
            << error;
        EXPECT_EQ(config.authBase, c.auth);
        EXPECT_EQ(config.databaseBase, c.database);
        EXPECT_EQ(config.databaseNamespace, c.ns);
        EXPECT_EQ(config.storageBase, c.storage);
        // The token service has no variable of its own in these cases and follows the auth host,
        // so it is checked where that host was accepted.
        if (c.env.contains("FIREBASE_AUTH_EMULATOR_HOST") && c.accepted) {
            EXPECT_EQ(config.tokenBase, "http://localhost:9099/securetoken.googleapis.com");
        }
    }
}

}  // namespace
}  // namespace cloud_client_test

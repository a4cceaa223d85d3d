#pragma once
// Where the cloud clients send their requests: four base URLs, the namespace of the database, the API
// key, the project and the bucket, plus the time-outs of every operation (the one place they live).
//
// Three shapes of cloud, one client: the real service (Defaults), our emulator on one port with path
// prefixes (ForEmulator), the service's official local emulators (ApplyEmulatorHosts).
//
// Config file (LoadFile), a JSON object:
//   {
//     "apiKey": "AIza...",                          required unless "emulator" is given
//     "projectId": "vellora-demo",                  required unless "emulator" is given
//     "storageBucket": "vellora-demo.appspot.com",  default: <projectId>.appspot.com
//     "databaseURL": "https://vellora-demo-default-rtdb.firebaseio.com",
//                                                   default: https://<projectId>-default-rtdb.firebaseio.com
//     "databaseNamespace": "vellora-demo",          optional: sent as ns= on every database read
//     "emulator": "http://127.0.0.1:9400",          optional: our emulator; every base URL below it
//     "authURL": "...", "tokenURL": "...", "storageURL": "...",   optional overrides of single bases
//     "readTimeoutSeconds": 10, "uploadTimeoutSeconds": 60        optional
//   }
// The other keys of the service's web config ("authDomain", "messagingSenderId", "appId",
// "measurementId") are accepted and ignored; any other key is an error, so a typo is not silently lost.
// Explicit URLs win over "emulator". The API key is a project identifier, but it is still never logged.
//
// Ownership: a plain value, copied into each client. Thread safety: share like any other value.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sdk::cloud {

// Whole-request time-outs (connect, send, answer) per operation. An operation made of several requests
// (sign-up then lookup, a token refresh then a read) shares one deadline.
struct CloudTimeouts {
    double readSeconds = 10.0;    // sign-in, token refresh, database reads, storage metadata and links
    double uploadSeconds = 60.0;  // storage uploads: bodies can be large on a slow line
};

struct CloudConfig {
    static constexpr const char* kRealAuthBase = "https://identitytoolkit.googleapis.com";
    static constexpr const char* kRealTokenBase = "https://securetoken.googleapis.com";
    static constexpr const char* kRealStorageBase = "https://firebasestorage.googleapis.com";
    static constexpr const char* kEmulatorProjectId = "vellora-demo";
    static constexpr const char* kEmulatorApiKey = "emulator-api-key";  // the emulator takes any key

    std::string authBase;           // accounts:signUp, accounts:lookup, accounts:signInWithIdp
    std::string tokenBase;          // token refresh
    std::string databaseBase;       // "{databaseBase}/<path>.json"
    std::string databaseNamespace;  // ns= of every database request; empty: none
    std::string storageBase;        // "{storageBase}/v0/b/<bucket>/o/..."
    std::string apiKey;
    std::string projectId;
    std::string bucket;
    CloudTimeouts timeouts;

    // The real service for a project: its default database and bucket.
    static CloudConfig Defaults(std::string projectId, std::string apiKey);
    // Our emulator: every service on baseUrl ("http://127.0.0.1:PORT"), auth and token under the
    // service host names as path prefixes, the database namespace set to the project id.
    static CloudConfig ForEmulator(std::string baseUrl, std::string projectId = kEmulatorProjectId,
                                   std::string bucket = {});
    // Reads the file format above. nullopt and a readable reason (naming the file) for a missing file,
    // text that is not JSON, a missing or mistyped field, an unknown key or a URL that is not http(s).
    static std::optional<CloudConfig> LoadFile(const std::filesystem::path& path,
                                               std::string* error = nullptr);

    // Points services at the official local emulators named by FIREBASE_AUTH_EMULATOR_HOST,
    // FIREBASE_DATABASE_EMULATOR_HOST and FIREBASE_STORAGE_EMULATOR_HOST ("host:port"), as that tooling
    // does; unset variables leave their service alone. False (and nothing changed) when a value is not
    // host:port.
    using GetEnv = std::function<const char*(const char*)>;
    bool ApplyEmulatorHosts(const GetEnv& getenv, std::string* error = nullptr);
};

}  // namespace sdk::cloud

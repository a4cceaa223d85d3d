// vellora-cloud: the cloud emulator as a standalone server on loopback.
//
//   vellora-cloud --data DIR [--port N] [--seed DIR] [--project ID] [--bucket NAME] [--admin-key-file F]
//                 [--staff UID]... [--open-writes] [--sign-ups-per-hour N] [--sign-up-burst N]
//                 [--sign-ups-per-hour-in-all N] [--sign-up-burst-in-all N]
//
// Storage writes are refused to every signed-in user outside the --staff list (the admin key always
// passes) unless --open-writes lets any signed-in user write under the writable folders, as the guide's
// embedded single-user cloud does.
//
// Prints "vellora-cloud serving http://127.0.0.1:PORT (data DIR)" on stdout once it serves, logs to stderr,
// and stops cleanly on SIGINT or SIGTERM. The admin key is never printed: it is read from --admin-key-file,
// or generated once and kept in DIR/secrets/admin-key (mode 0600).

#include "sdk/cloud/emulator/CloudEmulator.h"

#include <CLI/CLI.hpp>

#include <pthread.h>

#include <csignal>
#include <fstream>
#include <iostream>

namespace {

std::optional<std::string> ReadKeyFile(const std::string& file, std::string* error) {
    std::ifstream in(file);
    if (!in) {
        *error = "cannot read the admin key file " + file;
        return std::nullopt;
    }
    std::string key;
    std::getline(in, key);
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ' || key.back() == '\t')) key.pop_back();
    return key;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "The Vellora cloud emulator: anonymous sign-in, the realtime database and file storage "
        "over a local data folder, on 127.0.0.1."};
    sdk::cloud::EmulatorOptions options;
    std::string dataDir, seedDir, adminKeyFile;
    int port = 0;
    int tokenLifetime = int(options.tokenLifetime.count());
    std::vector<std::string> staff;
    bool openWrites = false;
    bool quiet = false;
    app.add_option("--data", dataDir, "Data folder served (created empty when missing)")->required();
    app.add_option("--port", port, "Port on 127.0.0.1; 0 picks a free one")->check(CLI::Range(0, 65535));
    app.add_option("--seed", seedDir, "Data folder copied in before serving (storage tree, database.json)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--project", options.projectId, "Project id (the ID tokens' audience)")
        ->capture_default_str();
    app.add_option("--bucket", options.bucket, "Storage bucket served")->capture_default_str();
    app.add_option("--admin-key-file", adminKeyFile,
                   "File holding the admin key for database writes and fault injection: at least 16 "
                   "characters of A-Z a-z 0-9 - . _ ~ (default: generated into DATA/secrets/admin-key)")
        ->check(CLI::ExistingFile);
    app.add_option("--token-lifetime", tokenLifetime, "ID token lifetime in seconds")
        ->check(CLI::Range(1, 7 * 24 * 3600))
        ->capture_default_str();
    auto* staffOption =
        app.add_option("--staff", staff,
                       "User id allowed to write to storage (repeatable; default: none but the admin key)");
    app.add_flag("--open-writes", openWrites,
                 "Let any signed-in user write to storage under TransformData/ and ImageTargetList/")
        ->excludes(staffOption);
    app.add_option("--sign-ups-per-hour", options.signUpsPerHour,
                   "Anonymous sign-ups per client address and hour (0: no limit)")
        ->check(CLI::Range(0.0, 1e9))
        ->capture_default_str();
    app.add_option("--sign-up-burst", options.signUpBurst, "Sign-ups one address may make at once")
        ->check(CLI::Range(size_t(1), size_t(1) << 30))
        ->capture_default_str();
    app.add_option("--sign-ups-per-hour-in-all", options.signUpsPerHourInAll,
                   "Anonymous sign-ups per hour from all addresses together (0: no limit)")
        ->check(CLI::Range(0.0, 1e9))
        ->capture_default_str();
    app.add_option("--sign-up-burst-in-all", options.signUpBurstInAll,
                   "Sign-ups all addresses together may make at once")
        ->check(CLI::Range(size_t(1), size_t(1) << 30))
        ->capture_default_str();
    app.add_flag("--quiet", quiet, "Do not log each request");
    CLI11_PARSE(app, argc, argv);

    options.dataDir = dataDir;
    if (!seedDir.empty()) options.seedDir = seedDir;
    options.port = uint16_t(port);
    options.tokenLifetime = std::chrono::seconds(tokenLifetime);
    options.rules.staffUserIds = staff;
    options.rules.storageWritesOnlyByStaff = !openWrites;
    options.logRequests = !quiet;
    if (!adminKeyFile.empty()) {
        std::string error;
        const auto key = ReadKeyFile(adminKeyFile, &error);
        if (!key) {
            std::cerr << "vellora-cloud: " << error << "\n";
            return 2;
        }
        options.adminKey = *key;
    }

    // Signals are taken synchronously by this thread; the server threads started below inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A client that resets a download costs its connection, never the server.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto emulator = sdk::cloud::CloudEmulator::Start(options, &error);
    if (!emulator) {
        std::cerr << "vellora-cloud: " << error << "\n";
        return 1;
    }
    std::cout << "vellora-cloud serving " << emulator->baseUrl() << " (data " << emulator->dataDir().string()
              << ")" << std::endl;
    std::cerr << "[vellora-cloud] storage writes: "
              << (openWrites ? std::string("any signed-in user (--open-writes)")
                             : std::to_string(staff.size()) + " staff user id(s) and the admin key")
              << "\n";
    if (adminKeyFile.empty()) {
        std::cerr << "[vellora-cloud] admin key: " << (emulator->dataDir() / "secrets" / "admin-key").string()
                  << "\n";
    }

    int received = 0;
    sigwait(&signals, &received);
    std::cerr << "[vellora-cloud] " << (received == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping\n";
    emulator->Stop();
    return 0;
}

#pragma once
// `vellora-content publish DIR --cloud CONFIG (--staff-key-file FILE | --staff-token-file FILE)`: uploads
// what `pack` wrote in DIR to a real or emulated cloud, in an order that never lets a device see half a
// marker: every bundle and marker image first, the transform documents next, then the image target
// list (the cloud's list with the packed entries merged in, same names replaced) and last the marker
// versions (markerData/markerList), which is what makes devices fetch the new marker.
//
// Staff rights: the emulator's admin key (X-Emulator-Admin-Key) or a staff member's ID token, each read
// from a file so it never shows in a process list or a log. Resumable: DIR/publish-state.json records
// each object stored (with the MD5 the cloud answered, checked against the file), so a second run after
// a failure uploads only the rest. A progress bar on stderr; a failure names every object not uploaded.

#include <CLI/CLI.hpp>

#include <string>

namespace vellora::content {

struct PublishOptions {
    std::string dir;
    std::string cloud;
    std::string staffKeyFile;
    std::string staffTokenFile;
};

CLI::App* AddPublishCommand(CLI::App& app, PublishOptions& options);
int RunPublish(const PublishOptions& options);

}  // namespace vellora::content

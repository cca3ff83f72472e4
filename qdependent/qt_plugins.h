#pragma once

namespace Sorvane::QDependent {

// Keeps Qt from loading plugins the program does not use.
class QtPlugins {
public:
    QtPlugins() = delete;

    // Qt 5's network-status plugins answer a question the program never asks (whether the
    // machine is online); every network access manager loads them on first use. Makes the
    // process's network-status state while no plugin folder is listed, after which Qt does not
    // look for them again. Call once on the GUI thread, after the application object exists and
    // before any network access manager is made.
    static void LeaveOutNetworkStatus();
};

}  // namespace Sorvane::QDependent

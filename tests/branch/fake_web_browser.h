#pragma once

// The engine's browser factory for GUI tests that do not run the macOS layer: browser
// discovery reports a chosen list, and the factory or Init can be made to fail, which the
// real layer never does. Links in place of the platform layer's factory.
#include <QMetaType>
#include <set>
#include <vector>

#include "core/web_browser.h"

namespace Sorvane::Branch::Testing {

struct SimulatedMac {
    // What discovery reports, in its order of preference.
    static std::vector<Core::WebBrowser::Type> installed;
    // Kinds that Init refuses, as for a browser the engine does not know.
    static std::set<Core::WebBrowser::Type> refused;
    // When set, the factory gives no object.
    static bool noFactory;
    // Objects made by the factory so far.
    static int created;

    static void Reset(std::vector<Core::WebBrowser::Type> browsers = {});
};

// Makes a bound browser of `type` the chosen browser in the state holder (as start-up does),
// or clears the choice for kNone.
void ChooseBrowser(Core::WebBrowser::Type type);

}  // namespace Sorvane::Branch::Testing

// Browser lists as test data.
Q_DECLARE_METATYPE(std::vector<Sorvane::Core::WebBrowser::Type>)

// The XML property lists of application bundles (Contents/Info.plist): dict, array, string,
// integer, real, true, false.
#pragma once

#include <QByteArray>
#include <QVariantMap>

namespace Sorvane::Standin {

// False for text that is not a property list with a dictionary at its top.
bool ParsePlist(const QByteArray& xml, QVariantMap* top);
QByteArray WritePlist(const QVariantMap& top);

}  // namespace Sorvane::Standin

// The stand-in's Security framework objects.
#pragma once

#include <Security/Security.h>

#include <QByteArray>
#include <QString>

#include <utility>

#include "platform/standin/src/cf_object.h"
#include "platform/standin/x509_file.h"

// Keeps the parsed certificate next to its encoded bytes. The two must describe the same
// certificate, since trust settings are looked up by the fingerprint of der.
struct SorvaneSecCertificate : Sorvane::Standin::CFObject {
    SorvaneSecCertificate(Sorvane::Standin::X509Ptr x509, QByteArray der)
        : CFObject(Sorvane::Standin::kCFKindCertificate),
          x509(std::move(x509)),
          der(std::move(der)) {}
    bool Equals(const CFObject& other) const override;
    Sorvane::Standin::X509Ptr x509;
    QByteArray der;
};

// Holds no certificates, just the path that SecItemCopyMatching loads when it searches this
// keychain.
struct SorvaneSecKeychain : Sorvane::Standin::CFObject {
    explicit SorvaneSecKeychain(QString path)
        : CFObject(Sorvane::Standin::kCFKindKeychain), path(std::move(path)) {}
    QString path;
};

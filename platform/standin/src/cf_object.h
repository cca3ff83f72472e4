// The object model behind the stand-in's Core Foundation references: every reference points at
// a CFObject that counts its owners and deletes itself with its last release.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstddef>

namespace Sorvane::Standin {

enum CFKind : CFTypeID {
    kCFKindString = 1,
    kCFKindData,
    kCFKindArray,
    kCFKindDictionary,
    kCFKindNumber,
    kCFKindBoolean,
    kCFKindDate,
    kCFKindLocale,
    kCFKindDateFormatter,
    kCFKindURL,
    kCFKindError,
    kCFKindCertificate,
    kCFKindKeychain,
};

class CFObject {
public:
    explicit CFObject(CFTypeID kind, bool immortal = false) : kind_(kind), immortal_(immortal) {}
    virtual ~CFObject() = default;
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;

    virtual bool Equals(const CFObject& other) const { return this == &other; }
    virtual size_t Hash() const { return reinterpret_cast<size_t>(this); }

    CFTypeID Kind() const { return kind_; }
    void Retain() const;
    void Release() const;
    long Count() const { return refs_.load(); }

private:
    CFTypeID kind_;
    bool immortal_;
    mutable std::atomic<long> refs_{1};
};

inline const CFObject* ToObject(CFTypeRef ref) {
    return static_cast<const CFObject*>(ref);
}

// The object behind `ref` as the derived type when it is of `kind`, else null.
template <typename T>
T* As(CFTypeRef ref, CFTypeID kind) {
    auto* object = const_cast<CFObject*>(ToObject(ref));
    if (object == nullptr || object->Kind() != kind) {
        return nullptr;
    }
    return static_cast<T*>(object);
}

}  // namespace Sorvane::Standin

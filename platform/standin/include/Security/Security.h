// Stand-in umbrella header of the Security framework subset.
#pragma once

#include <Security/Authorization.h>
#include <Security/AuthorizationTags.h>
#include <Security/SecBase.h>
#include <Security/SecCertificate.h>
#include <Security/SecCertificateOIDs.h>
#include <Security/SecItem.h>
#include <Security/SecKeychain.h>
#include <Security/SecTrustSettings.h>

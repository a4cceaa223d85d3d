#pragma once
// cpp-httplib as Debian ships it: a compiled library whose classes change layout with the features it was
// built with (pkg-config cpp-httplib: OpenSSL, zlib, brotli). Seeing them with other flags breaks the ABI.

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif

#include <httplib.h>

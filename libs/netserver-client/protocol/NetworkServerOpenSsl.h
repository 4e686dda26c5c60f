#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <memory>

// Owning handles for the OpenSSL objects the key and signature code uses.
struct NetworkServerBioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct NetworkServerKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct NetworkServerDigestFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

using NetworkServerBio = std::unique_ptr<BIO, NetworkServerBioFree>;
using NetworkServerKey = std::unique_ptr<EVP_PKEY, NetworkServerKeyFree>;
using NetworkServerDigest = std::unique_ptr<EVP_MD_CTX, NetworkServerDigestFree>;

/*
 * Checks a Base64 signature over a message against one PEM public key, using SHA-256. The key is
 * loaded first, then the signature is decoded and handed to OpenSSL with the message. A key that
 * does not load, an empty or undecodable signature and a mismatch all give false alike.
 */
#include "NetworkServerClientVerify.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
#include <vector>

#include "NetworkServerOpenSsl.h"

namespace {

std::vector<unsigned char> DecodeBase64(const std::string& text) {
    std::vector<unsigned char> decoded;
    if (text.size() > INT_MAX) {
        return decoded;
    }
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* mem = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (b64 == nullptr || mem == nullptr) {
        BIO_free(b64);
        BIO_free(mem);
        return decoded;
    }
    NetworkServerBio chain(BIO_push(b64, mem));
    unsigned char chunk[512];
    int got = 0;
    // BIO_read returns 0 or less at the end of the text and on an error alike, so what has been
    // decoded by then is returned and left to Verify to judge.
    while ((got = BIO_read(chain.get(), chunk, sizeof chunk)) > 0) {
        decoded.insert(decoded.end(), chunk, chunk + got);
    }
    return decoded;
}

}  // namespace

bool NetworkServerClientVerify::Verify(const std::string& publicKeyPem, const uint8_t* message, size_t size,
                                       const std::string& signature) {
    if (publicKeyPem.size() > INT_MAX) {
        return false;
    }
    NetworkServerBio pemBio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
    if (!pemBio) {
        return false;
    }
    NetworkServerKey key(PEM_read_bio_PUBKEY(pemBio.get(), nullptr, nullptr, nullptr));
    if (!key || signature.empty()) {
        return false;
    }
    const std::vector<unsigned char> raw = DecodeBase64(signature);
    if (raw.empty()) {
        return false;
    }
    NetworkServerDigest ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return false;
    }
    // EVP_DigestVerify can return a negative value on errors, which would count as true without
    // the comparison with 1.
    return EVP_DigestVerify(ctx.get(), raw.data(), raw.size(), message, size) == 1;
}

/*
 * Signs a message with a private key given as PEM text and returns the signature as Base64. Sign
 * loads the key, signs with SHA-256 and passes the raw bytes to Base64. A failed step returns
 * false, and the caller's signature is assigned only after the others have succeeded.
 */
#include "NetworkServerClientSign.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
#include <vector>

#include "NetworkServerOpenSsl.h"

namespace {

bool Base64(const unsigned char* data, size_t size, std::string& text) {
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* mem = BIO_new(BIO_s_mem());
    if (b64 == nullptr || mem == nullptr) {
        BIO_free(b64);
        BIO_free(mem);
        return false;
    }
    NetworkServerBio chain(BIO_push(b64, mem));
    // The Base64 filter holds back bytes that do not fill a group of three; the flush writes them
    // out with padding. A 256-byte signature gives 344 characters and 6 newlines.
    if (BIO_write(chain.get(), data, static_cast<int>(size)) != static_cast<int>(size) ||
        BIO_flush(chain.get()) != 1) {
        return false;
    }
    char* out = nullptr;
    const long length = BIO_get_mem_data(mem, &out);
    if (length <= 0 || out == nullptr) {
        return false;
    }
    text.assign(out, static_cast<size_t>(length));
    return true;
}

}  // namespace

bool NetworkServerClientSign::Sign(const std::string& privateKeyPem, const uint8_t* message, size_t size,
                                   std::string& signature) {
    if (privateKeyPem.size() > INT_MAX || size > INT_MAX) {
        return false;
    }
    NetworkServerBio pemBio(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())));
    if (!pemBio) {
        return false;
    }
    NetworkServerKey key(PEM_read_bio_PrivateKey(pemBio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        return false;
    }
    NetworkServerDigest ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return false;
    }
    size_t length = 0;
    // A null buffer asks for the largest signature length. The second call sets length to the
    // bytes really written, so that is passed on instead of raw.size().
    if (EVP_DigestSign(ctx.get(), nullptr, &length, message, size) != 1 || length == 0) {
        return false;
    }
    std::vector<unsigned char> raw(length);
    if (EVP_DigestSign(ctx.get(), raw.data(), &length, message, size) != 1) {
        return false;
    }
    return Base64(raw.data(), length, signature);
}

/*
 * Checks the login hash, the freshness of session secrets, and the signing and verifying of a
 * server's challenge. Hashes and signatures are compared with the sha256sum and openssl
 * command-line tools, so these have to be installed where the tests run. The key tests share a
 * fixture that fills a fixed 256-byte challenge and looks for key files in .veltrix below the
 * test's home directory. There a private key signs the challenge, and the signature is verified
 * against one given public key or against the keys the client trusts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "netserver-client/protocol/CoreRadioCryptoXTea.h"
#include "netserver-client/protocol/NetworkServerAuthResponse.h"
#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "netserver-client/protocol/NetworkServerClientSign.h"
#include "netserver-client/protocol/NetworkServerClientVerify.h"
#include "netserver-client/protocol/NetworkServerLoginHash.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "netserver-client/protocol/NonceGenerator.h"
#include "testing/TempHome.h"

namespace {

using veltrix::testing::TempHomeTest;
namespace fs = std::filesystem;

// The single quotes keep the shell from splitting or expanding the path; this holds for paths that
// contain no single quote themselves.
std::string Quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Binary mode keeps newline bytes in the challenge unchanged. The unnamed stream is closed at the
// end of the statement, so a command started afterwards reads the complete file.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LoginHashTest, IsTheSha256OfNonceAndPasswordAndComparesStrictly) {
    const std::string nonce = NonceGenerator::GenerateNonce();
    const std::string password = "correct horse";
    const std::string hash = NetworkServerLoginHash::Compute(nonce, password);
    // printf '%s' adds no newline, which would otherwise become part of the hashed text.
    const CommandResult cli = RunCommand("printf '%s' '" + nonce + password + "' | sha256sum");
    ASSERT_EQ(cli.status, 0);
    EXPECT_EQ(hash, cli.output.substr(0, 64));

    std::string upper = hash;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Case {
        const char* name;
        std::string received, nonce, password;
        bool matches;
    };
    // The rows with an empty nonce or password pass the hash that really belongs to those inputs,
    // so Matches has to refuse the empty value itself and can't rely on a mismatch.
    const Case cases[] = {
        {"the right hash", hash, nonce, password, true},
        {"upper-case hexadecimal", upper, nonce, password, false},
        {"another password", hash, nonce, "Correct horse", false},
        {"a prefix of the hash", hash.substr(0, 63), nonce, password, false},
        {"empty hash", "", nonce, password, false},
        {"empty nonce", NetworkServerLoginHash::Compute("", password), "", password, false},
        {"empty stored password", NetworkServerLoginHash::Compute(nonce, ""), nonce, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkServerLoginHash::Matches(c.received, c.nonce, c.password), c.matches);
    }
}

TEST(SessionSecretsTest, NoncesKeysAndMasksAreFreshEachTime) {
    std::set<std::string> nonces;
    std::set<std::vector<uint32_t>> keys;
    std::set<uint32_t> masks;
    for (int i = 0; i < 50; ++i) {
        const std::string nonce = NonceGenerator::GenerateNonce();
        ASSERT_EQ(nonce.size(), 64u);
        EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
        nonces.insert(nonce);
        keys.insert(CoreRadioCryptoXTea::GenerateKey());
        masks.insert(NetworkServerMessage::GenerateHeaderMask());
    }
    EXPECT_EQ(nonces.size(), 50u);
    EXPECT_EQ(keys.size(), 50u);
    // Masks are 32-bit numbers. Among 50 random ones there are 1225 pairs, so a repeat has a
    // chance of about 1 in 3.5 million, and one is tolerated.
    EXPECT_GE(masks.size(), 49u);
}

class ServerKeyTest : public TempHomeTest {
protected:
    fs::path Settings() { return Home().File(".veltrix"); }
    std::vector<uint8_t> challenge_ = std::vector<uint8_t>(256);

    void SetUp() override {
        TempHomeTest::SetUp();
        for (size_t i = 0; i < challenge_.size(); ++i) {
            // Cut to a byte, i * 7 + 1 takes each of the 256 values once, since 7 is odd: i = 36
            // gives 253, and i = 37 gives 260, stored as 4. The challenge therefore includes zero
            // and newline bytes.
            challenge_[i] = static_cast<uint8_t>(i * 7 + 1);
        }
    }
    bool VerifyTrusted(const std::string& signature) {
        return NetworkServerClientKeys().VerifyTrusted(challenge_.data(), challenge_.size(), signature);
    }
};

TEST_F(ServerKeyTest, FirstUseMakesAPrivateKeyOnlyTheOwnerCanReadAndLaterUsesKeepIt) {
    // With the mask cleared, the 0600 found below has to come from the code that creates the file;
    // a strict mask such as 077 would turn even 0666 into 0600. The mask belongs to the whole
    // process, so it is restored before an assertion can leave the test.
    const mode_t previous = umask(0);
    const std::string first = NetworkServerClientKeys().RecoverPr();
    umask(previous);
    ASSERT_FALSE(first.empty());
    struct stat info {};
    ASSERT_EQ(stat((Settings() / "server-key.pem").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(fs::exists(Settings() / "server-key.pub.pem"));
    EXPECT_EQ(NetworkServerClientKeys().RecoverPr(), first);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Settings()), fs::directory_iterator()), 2);
}

TEST_F(ServerKeyTest, SignaturesInteroperateWithTheOpensslCommandLine) {
    NetworkServerClientKeys keys;
    const std::string privatePem = keys.RecoverPr();
    ASSERT_FALSE(privatePem.empty());
    const std::string publicPem = keys.RecoverPu();
    const fs::path dir = Home().Path();
    WriteFile(dir / "challenge.bin", std::string(challenge_.begin(), challenge_.end()));

    std::string signature;
    ASSERT_TRUE(NetworkServerClientSign::Sign(privatePem, challenge_.data(), challenge_.size(), signature));
    // Base64 in lines of at most 64 characters, the last one ending in a newline too.
    EXPECT_EQ(signature.back(), '\n');
    EXPECT_EQ(signature.find('\n'), 64u);
    WriteFile(dir / "ours.b64", signature);
    CommandResult cli =
        RunCommand("openssl base64 -d -in " + Quote(dir / "ours.b64") + " -out " + Quote(dir / "ours.sig") +
                   " && openssl dgst -sha256 -verify " + Quote(Settings() / "server-key.pub.pem") +
                   " -signature " + Quote(dir / "ours.sig") + " " + Quote(dir / "challenge.bin"));
    EXPECT_EQ(cli.status, 0) << cli.output;
    EXPECT_NE(cli.output.find("Verified OK"), std::string::npos);

    // Now openssl signs and our code verifies. A shell pipeline reports the status of its last
    // command, so a failure of the signing step shows up in the Verify check and not in the
    // status.
    cli = RunCommand("openssl dgst -sha256 -sign " + Quote(Settings() / "server-key.pem") + " " +
                     Quote(dir / "challenge.bin") + " | openssl base64");
    ASSERT_EQ(cli.status, 0);
    EXPECT_TRUE(
        NetworkServerClientVerify::Verify(publicPem, challenge_.data(), challenge_.size(), cli.output));

    std::string tampered = signature;
    // Position 10 lies inside the first line, and one base64 letter replaces another. The text
    // still decodes, but to different signature bytes.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    std::vector<uint8_t> otherChallenge = challenge_;
    otherChallenge[0] ^= 1;
    // Eight bytes are enough for the time field alone, so the message parses with an empty
    // signature, which must not verify either.
    NetworkServerAuthResponse eightBytes(std::vector<uint8_t>(8).data(), 8);
    ASSERT_TRUE(eightBytes.parse());
    EXPECT_FALSE(
        NetworkServerClientVerify::Verify(publicPem, challenge_.data(), challenge_.size(), tampered));
    EXPECT_FALSE(NetworkServerClientVerify::Verify(publicPem, otherChallenge.data(), otherChallenge.size(),
                                                   signature));
    EXPECT_FALSE(NetworkServerClientVerify::Verify(publicPem, challenge_.data(), challenge_.size(), ""));
    EXPECT_FALSE(NetworkServerClientVerify::Verify(publicPem, challenge_.data(), challenge_.size(),
                                                   eightBytes.signature));
    EXPECT_FALSE(
        NetworkServerClientVerify::Verify("not a key", challenge_.data(), challenge_.size(), signature));
    EXPECT_FALSE(NetworkServerClientSign::Sign("not a key", challenge_.data(), challenge_.size(), signature));
}

TEST_F(ServerKeyTest, ClientsTrustTheirOwnKeyAndTheKeysTheyWereGivenOnly) {
    const fs::path dir = Home().Path();
    fs::create_directories(Settings() / "trusted-servers");
    // Makes a 2048-bit RSA pair in the home directory, outside trusted-servers, so creating a key
    // does not make it trusted. Returns the private half for signing.
    auto makeKey = [&](const std::string& name) {
        const CommandResult made =
            RunCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " +
                       Quote(dir / (name + ".pem")) + " 2>/dev/null && openssl pkey -in " +
                       Quote(dir / (name + ".pem")) + " -pubout -out " + Quote(dir / (name + ".pub.pem")));
        // EXPECT is used because an ASSERT macro returns without a value and won't compile in a
        // lambda that returns a string.
        EXPECT_EQ(made.status, 0);
        return ReadFile(dir / (name + ".pem"));
    };
    const std::string trusted = makeKey("trusted");
    const std::string stranger = makeKey("stranger");
    // Only the public half is installed, and under another name, so trust can't depend on the file
    // being called after the key.
    fs::copy_file(dir / "trusted.pub.pem", Settings() / "trusted-servers" / "remote.pem");

    auto sign = [&](const std::string& pem) {
        std::string signature;
        EXPECT_TRUE(NetworkServerClientSign::Sign(pem, challenge_.data(), challenge_.size(), signature));
        return signature;
    };
    EXPECT_TRUE(VerifyTrusted(sign(trusted)));
    EXPECT_FALSE(VerifyTrusted(sign(stranger)));
    // This installation's own server key is trusted as soon as it exists.
    const std::string own = NetworkServerClientKeys().RecoverPr();
    EXPECT_TRUE(VerifyTrusted(sign(own)));
    EXPECT_FALSE(VerifyTrusted(""));
}

}  // namespace

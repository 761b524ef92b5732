/*
 * Checks key derivation and authenticated encryption against published vectors, then by round
 * trips and by damaged or wrongly sized input. The two helpers turn literals into the byte vectors
 * that the calls take. A sealed payload is laid out as a 24-byte nonce, the ciphertext and a
 * 16-byte tag, and the sizes and cut points in the later tests rest on that. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "util/crypto.h"

namespace journaling_app::util {
namespace {

// Takes two digits at a time, so "80ff" gives 0x80 and 0xff. Testing i + 1 < size drops an odd
// last digit and, unlike size - 1, cannot wrap around on an empty string.
std::vector<std::uint8_t> hex(std::string_view s) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
  return out;
}

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(Pbkdf2, MatchesRfc7914Vectors) {
  struct Case {
    const char* passphrase;
    const char* salt;
    int iterations;
    const char* key;
  } const cases[] = {
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  for (const auto& c : cases) {
    // The buffer's size is the only length passed. 64 bytes match the 128 hex digits expected and
    // span two SHA-256 blocks, so the step from one PBKDF2 block to the next is covered too.
    std::vector<std::uint8_t> out(64);
    ASSERT_TRUE(pbkdf2_sha256(c.passphrase, bytes_of(c.salt), c.iterations, out));
    EXPECT_EQ(out, hex(c.key)) << c.passphrase;
  }
}

TEST(DeriveKey, UsesPassphraseBytesExactlyAndAnySaltLength) {
  const auto salt = bytes_of("0123456789abcdef0123456789abcdef");
  auto a = derive_key("correct horse", salt);
  auto b = derive_key("correct horse", salt);
  // One trailing space must give another key: the passphrase is neither trimmed nor normalised.
  auto spaced = derive_key("correct horse ", salt);
  auto short_salt = derive_key("correct horse", bytes_of("0123456789abcdef"));
  auto no_salt = derive_key("correct horse", {});
  // The keys are dereferenced below, so a failed derivation has to end the test here.
  ASSERT_TRUE(a && b && spaced && short_salt && no_salt);
  const auto key = [](const SecretKey& k) {
    return std::vector<std::uint8_t>(k.bytes().begin(), k.bytes().end());
  };
  EXPECT_EQ(key(*a), key(*b));
  // Pins the derivation itself. Another iteration count or hash would still pass the equality
  // check above, yet give a different key for the same passphrase and salt.
  std::vector<std::uint8_t> want(kKeyBytes);
  ASSERT_TRUE(pbkdf2_sha256("correct horse", salt, 50'000, want));
  EXPECT_EQ(key(*a), want);
  EXPECT_NE(key(*a), key(*spaced));
  EXPECT_NE(key(*a), key(*short_salt));
  EXPECT_NE(key(*short_salt), key(*no_salt));
}

// draft-irtf-cfrg-xchacha-03, A.3.1 (with associated data, so the cipher itself is pinned).
TEST(XChaCha20Poly1305, MatchesTheDraftVector) {
  const auto key = hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const auto nonce = hex("404142434445464748494a4b4c4d4e4f5051525354555657");
  const auto ad = hex("50515253c0c1c2c3c4c5c6c7");
  const auto plain = bytes_of(
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.");
  // The first 114 bytes are the ciphertext, as long as the plaintext; the last 16, on a line of
  // their own, are the tag.
  const auto want =
      hex("bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb"
          "731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54c216cb96b72e1213b452"
          "2f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9"
          "21f9664c97637da9768812f615c68b13b52e"
          "c0875924c1c7987947deafd8780acf49");
  // A span of fixed extent needs a count equal to that extent, which the 32-byte key and 24-byte
  // nonce literals provide.
  const std::span<const std::uint8_t, kKeyBytes> k(key.data(), kKeyBytes);
  const std::span<const std::uint8_t, kNonceBytes> n(nonce.data(), kNonceBytes);
  auto sealed = aead_encrypt(k, n, plain, ad);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(*sealed, want);
  // Opens the published bytes rather than the sealed result, so decryption is checked
  // independently of encryption.
  auto opened = aead_decrypt(k, n, want, ad);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, plain);
  EXPECT_FALSE(aead_decrypt(k, n, want, {}));  // the associated data is bound in
}

TEST(SealedPayload, RoundTripsWithFreshNonceAndFortyBytesOverhead) {
  std::vector<std::uint8_t> key(kKeyBytes, 7);
  // Covers empty content, a single byte, and a length that runs over many 64-byte cipher blocks.
  for (std::size_t n : {0u, 1u, 1000u}) {
    const std::vector<std::uint8_t> content(n, 0x0A);
    auto a = seal(key, content);
    auto b = seal(key, content);
    ASSERT_TRUE(a && b);
    // 24 bytes of nonce plus 16 of tag, so even empty content seals to 40 bytes.
    EXPECT_EQ(a->size(), n + 40);
    // Same key and same content, so only a new nonce can make the two differ. Repeating a nonce
    // under one key would break the cipher's secrecy.
    EXPECT_NE(*a, *b);
    auto opened = open_sealed(key, *a);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(*opened, content);
  }
  // Without associated data it interoperates with the bare cipher.
  auto payload = seal(key, bytes_of("journal"));
  ASSERT_TRUE(payload);
  // Splits the payload by hand: the first 24 bytes are the nonce, and the rest, tag included, goes
  // to the cipher.
  auto bare = aead_decrypt(std::span<const std::uint8_t, kKeyBytes>(key.data(), kKeyBytes),
                           std::span<const std::uint8_t, kNonceBytes>(payload->data(), kNonceBytes),
                           std::span(*payload).subspan(kNonceBytes));
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, bytes_of("journal"));
}

TEST(SealedPayload, EveryDamageFailsCleanly) {
  std::vector<std::uint8_t> key(kKeyBytes, 7);
  auto payload = seal(key, bytes_of("a private day"));
  ASSERT_TRUE(payload);

  for (std::size_t i = 0; i < payload->size(); ++i) {  // nonce, ciphertext and tag alike
    auto copy = *payload;
    // Flipping a single bit is the smallest possible damage. With 13 bytes of content the loop
    // tries all 53 positions.
    copy[i] ^= 0x01;
    auto r = open_sealed(key, copy);
    ASSERT_FALSE(r) << i;
    EXPECT_EQ(r.error().message, "Decryption failed: authentication failed");
  }
  std::vector<std::uint8_t> other_key(kKeyBytes, 8);
  EXPECT_EQ(open_sealed(other_key, *payload).error().message,
            "Decryption failed: authentication failed");

  // Each length here is too small for a nonce and a whole tag. At 23 bytes the nonce itself is
  // cut, which has its own message; from 24 to 39 the nonce is whole but the tag is not, which
  // reads as failed authentication.
  for (std::size_t len = 0; len < 40; ++len) {
    const std::vector<std::uint8_t> shortened(payload->begin(),
                                              payload->begin() + static_cast<std::ptrdiff_t>(len));
    auto r = open_sealed(key, shortened);
    ASSERT_FALSE(r) << len;
    EXPECT_EQ(r.error().message, len < 24 ? "Invalid encrypted data: too short"
                                          : "Decryption failed: authentication failed")
        << len;
  }

  // Lengths on both sides of the required 32, plus none and half. Both directions must refuse them
  // with the same message, even when the payload is intact.
  for (std::size_t len : {0u, 16u, 31u, 33u}) {
    const std::vector<std::uint8_t> bad(len, 1);
    EXPECT_EQ(seal(bad, bytes_of("x")).error().message, "Invalid key length");
    EXPECT_EQ(open_sealed(bad, *payload).error().message, "Invalid key length");
  }
}

}  // namespace
}  // namespace journaling_app::util

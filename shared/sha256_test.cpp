#include "shared/sha256.hpp"

#include <gtest/gtest.h>

#include "shared/byte_text.hpp"

namespace quarnel_shared {
namespace {

// FIPS 180-2's examples; the parts of one call hash as one string.
TEST(Sha256, KnownAnswers) {
  EXPECT_EQ(lower_hex(sha256({text_bytes("abc")})),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(lower_hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(lower_hex(sha256({text_bytes("abcdbcdecdefdefgefghfghighij"), text_bytes(""),
                              text_bytes("hijkijkljklmklmnlmnomnopnopq")})),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace quarnel_shared

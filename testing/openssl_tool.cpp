#include "testing/openssl_tool.hpp"

#include <gtest/gtest.h>

#include "testing/program.hpp"

namespace quarnel_testing {

namespace fs = std::filesystem;

namespace {

std::string as_text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

ProgramRun openssl(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  return run_program(args, {.work_dir = dir.path(), .env = {}});
}

}  // namespace

bool openssl_verifies_rs256(const mpz_class& modulus, std::span<const std::uint8_t> message,
                            std::span<const std::uint8_t> signature) {
  TempDir dir;
  write_file(dir / "key.conf", "asn1=SEQUENCE:key\n[key]\nn=INTEGER:" + modulus.get_str(10) + "\ne=INTEGER:65537\n");
  write_file(dir / "message", as_text(message));
  write_file(dir / "signature", as_text(signature));
  auto der = openssl(dir, {"asn1parse", "-genconf", "key.conf", "-out", "key.der", "-noout"});
  EXPECT_EQ(der.exit_status, 0) << der.err;
  auto check = openssl(dir, {"pkeyutl", "-verify", "-pubin", "-inkey", "key.der", "-keyform", "DER", "-rawin",
                             "-digest", "sha256", "-in", "message", "-sigfile", "signature"});
  return check.exit_status == 0 && check.out.find("Signature Verified Successfully") != std::string::npos;
}

std::vector<std::uint8_t> openssl_sign_rs256(const fs::path& private_key_pem, std::span<const std::uint8_t> message) {
  TempDir dir;
  write_file(dir / "message", as_text(message));
  auto sign = openssl(dir, {"dgst", "-sha256", "-sign", private_key_pem.string(), "-out", "signature", "message"});
  EXPECT_EQ(sign.exit_status, 0) << sign.err;
  std::string signature = read_file(dir / "signature");
  return {signature.begin(), signature.end()};
}

std::string openssl_file_sha256_hex(const fs::path& file) {
  auto digest = run_program({"openssl", "dgst", "-sha256", "-r", file.string()});
  EXPECT_EQ(digest.exit_status, 0) << digest.err;
  return digest.out.substr(0, digest.out.find(' '));
}

std::string openssl_sha256_hex(std::span<const std::uint8_t> bytes) {
  TempDir dir;
  write_file(dir / "data", as_text(bytes));
  return openssl_file_sha256_hex(dir / "data");
}

std::vector<std::uint8_t> openssl_base64url_decode(const std::string& text) {
  std::string standard = text;
  for (char& c : standard) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  standard.append((4 - standard.size() % 4) % 4, '=');
  TempDir dir;
  write_file(dir / "text", standard);
  auto decoded = openssl(dir, {"base64", "-d", "-A", "-in", "text"});
  EXPECT_EQ(decoded.exit_status, 0) << decoded.err;
  return {decoded.out.begin(), decoded.out.end()};
}

fs::path rsa_test_key_pem() { return source_dir() / "shared" / "testdata" / "rsa_test_key.pem"; }

}  // namespace quarnel_testing

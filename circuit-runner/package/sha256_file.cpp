#include "circuit-runner/package/sha256_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::package {

namespace {

using quarnel_common::Result;

constexpr std::size_t read_size = 1 << 20;

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string lowercase_hex(const unsigned char* bytes, unsigned int length) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace

Result<std::string> sha256_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return quarnel_common::fail_os("failed to open " + quarnel_common::display_path(path), errno);
  const FileCloser closer{fd};
  // The kernel reads ahead on its own; saying the access is sequential lets it read further.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  // OpenSSL fails here only when it is out of memory or its configuration holds no SHA-256.
  const auto digest_failed = [&path] {
    return quarnel_common::fail("failed to compute the SHA-256 of " + quarnel_common::display_path(path));
  };
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return digest_failed();

  std::vector<unsigned char> buffer(read_size);
  while (true) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return quarnel_common::fail_os("failed to read " + quarnel_common::display_path(path), errno);
    }
    if (count == 0) break;
    if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count)) != 1) return digest_failed();
  }

  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &digest_length) != 1) return digest_failed();
  return lowercase_hex(digest.data(), digest_length);
}

}  // namespace quarnel_circuit_runner::package

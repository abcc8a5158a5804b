#include "circuit-runner/package/sha256_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <span>
#include <vector>

#include "common/ending_signals.hpp"
#include "common/file_descriptor.hpp"
#include "common/text_forms.hpp"
#include "shared/byte_text.hpp"
#include "shared/openssl_handles.hpp"

namespace quarnel_circuit_runner::package {

namespace {

using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::fail_os;
using quarnel_common::FileDescriptor;
using quarnel_common::Result;
using quarnel_common::with_context;

constexpr std::size_t read_size = 1 << 20;

}  // namespace

Result<std::string> sha256_file(const std::filesystem::path& path) {
  const FileDescriptor file =
      QUARNEL_TRY(with_context(FileDescriptor::open(path, O_RDONLY), "failed to open " + display_path(path)));
  // The kernel reads ahead on its own; saying the access is sequential lets it read further.
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  // OpenSSL fails here only when it is out of memory or its configuration holds no SHA-256.
  const auto digest_failed = [&path] {
    return fail("failed to compute the SHA-256 of " + display_path(path));
  };
  const quarnel_shared::openssl::DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return digest_failed();

  std::vector<unsigned char> buffer(read_size);
  while (true) {
    // A proving key may take minutes to hash; Ctrl-C must not wait for the end.
    QUARNEL_TRY(quarnel_common::ending_signals::interruption_point());
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail_os("failed to read " + display_path(path), errno);
    }
    if (count == 0) break;
    if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count)) != 1) return digest_failed();
  }

  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &digest_length) != 1) return digest_failed();
  return quarnel_shared::lower_hex(std::span(digest).first(digest_length));
}

}  // namespace quarnel_circuit_runner::package

// Prints the SHA-256 of one file as `sha256sum` would, through package::sha256_file;
// bench/sha256_file.sh times it against `openssl dgst -sha256`.
#include <cstdio>
#include <string>

#include "circuit-runner/package/sha256_file.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quarnel-sha256-file FILE\n", stderr);
    return 2;
  }
  auto digest = quarnel_circuit_runner::package::sha256_file(argv[1]);
  if (!digest) {
    std::fputs(digest.error().report().c_str(), stderr);
    return 1;
  }
  std::printf("%s  %s\n", digest->c_str(), argv[1]);
  return 0;
}

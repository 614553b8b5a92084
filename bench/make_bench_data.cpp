// Writes the catalogues of bench/compare.sh and prints the name of the entry or
// record it is to look for.
//
//   dorventa-bench-data bbs PATH ENTRIES BYTES [LONG_LINE_BYTES]
//   dorventa-bench-data rdc PATH RECORDS

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bench_data.h"

namespace {

std::uint64_t Number(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || value == 0) {
    std::fprintf(stderr, "dorventa-bench-data: not a positive number: %s\n", text);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string name;
    if (argc >= 5 && argc <= 6 && std::strcmp(argv[1], "bbs") == 0) {
      name = dorventa::bench::WriteBbsList(argv[2], Number(argv[3]), Number(argv[4]),
                                           argc == 6 ? Number(argv[5]) : 0);
    } else if (argc == 4 && std::strcmp(argv[1], "rdc") == 0) {
      name = dorventa::bench::WriteRdcList(argv[2], Number(argv[3]));
    } else {
      std::fprintf(stderr,
                   "usage: dorventa-bench-data bbs PATH ENTRIES BYTES [LONG_LINE_BYTES]\n"
                   "       dorventa-bench-data rdc PATH RECORDS\n");
      return 2;
    }
    std::printf("%s\n", name.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dorventa-bench-data: %s\n", e.what());
    return 1;
  }
}

#pragma once

#include <string>

namespace dorventa::catalog {

/// A guarded failure that an operation reported as a message line: the path it
/// concerned and the system's error number (0 when there is none, as for a file
/// that already exists in the target).
struct Problem {
  std::string path;
  int error = 0;
};

}  // namespace dorventa::catalog

#pragma once

// An environment variable set for a while: a test that needs one sets it
// through this and leaves the environment as it found it, also when it fails.

#include <optional>
#include <string>

namespace dorventa::testing {

/// Sets the variable while the object lives (nullptr: removes it), and puts the
/// value it had before back when the object goes (or removes it again, where
/// it had none).
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  /// Sets the variable anew (nullptr: removes it); the value from before the
  /// object is still the one that comes back.
  void Set(const char* value);

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace dorventa::testing

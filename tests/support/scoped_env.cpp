/*
 * Saves a variable's value on construction and puts it back on destruction. Set changes only the
 * current value, so after several calls the destructor still restores the one from before the
 * object.
 */
#include "support/scoped_env.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace dorventa::testing {

namespace {

void SetOrRemove(const std::string& name, const char* value) {
  const int status = value != nullptr ? ::setenv(name.c_str(), value, 1) : ::unsetenv(name.c_str());
  if (status != 0) throw std::runtime_error("cannot set the environment variable " + name);
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // Copied into a string because the pointer from getenv may not survive the setenv that follows;
  // before_ stays empty for an unset variable.
  if (const char* before = std::getenv(name_.c_str())) before_ = before;
  SetOrRemove(name_, value);
}

ScopedEnv::~ScopedEnv() {
  // No throw from here: setenv fails only without memory, unsetenv never.
  if (before_) {
    ::setenv(name_.c_str(), before_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

void ScopedEnv::Set(const char* value) {
  SetOrRemove(name_, value);
}

}  // namespace dorventa::testing

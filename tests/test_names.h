#pragma once

// Names for the rows of parameterised tests, made from the row's description,
// so that a failing row says what it is about ("open last line gets its line
// end first" runs as OpenLastLineGetsItsLineEndFirst) instead of a number.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace dorventa::testing {

/// The description as a test name: each run of letters and digits becomes a
/// word whose first letter is a capital, everything else goes. A description
/// without a letter or digit gives "Unnamed". GoogleTest refuses two rows of
/// one suite with the same name, so descriptions that differ only in
/// punctuation or case are caught when the test program starts.
inline std::string TestName(std::string_view description) {
  std::string name;
  bool word_start = true;
  for (char c : description) {
    const auto byte = static_cast<unsigned char>(c);
    const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    const bool digit = byte >= '0' && byte <= '9';
    if (!letter && !digit) {
      word_start = true;
      continue;
    }
    if (word_start && byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - 'a' + 'A');
    name += c;
    word_start = false;
  }
  return name.empty() ? "Unnamed" : name;
}

/// The name generator for INSTANTIATE_TEST_SUITE_P: `describe` gives a row's
/// description, either a member (`NamedBy(&Case::what)`) or a function of the
/// row.
template <typename Describe>
auto NamedBy(Describe describe) {
  return [describe = std::move(describe)](const auto& info) {
    return TestName(std::string_view(std::invoke(describe, info.param)));
  };
}

}  // namespace dorventa::testing

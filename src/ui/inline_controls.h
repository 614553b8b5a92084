#pragma once

#include <functional>
#include <string_view>

#include "ui/components.h"

// Controls that the programs use where nothing is drawn for them: they keep
// their state in plain members or do their work at once.
namespace dorventa::ui {

/// A button that only keeps whether it is enabled: for a program that draws
/// its buttons itself from that state (dorventa-tui).
class StateButton : public Button {
 public:
  explicit StateButton(bool enabled = false) : enabled_(enabled) {}
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() const override { return enabled_; }

 private:
  bool enabled_;
};

/// Runs the work inline, on the caller's thread, with a progress that is never
/// stopped: TForm1's runner where it is given none.
class InlineCommandRunner : public CommandRunner {
 public:
  void Run(std::string_view title, const std::function<void(platform::Progress&)>& work) override;
};

/// Reads at once, on the caller's thread, and applies what it read: TForm1's
/// reader where it is given none.
class InlineSideReader : public SideReader {
 public:
  void Read(std::function<Apply()> read) override { read()(); }
};

}  // namespace dorventa::ui

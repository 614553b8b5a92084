#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/components.h"
#include "ui/file_listing.h"
#include "ui/inline_controls.h"

// Controls without a window for the tests: they keep their state in plain
// members, which the tests drive and inspect.
namespace dorventa::ui {

using PlainButton = StateButton;

class PlainCounterField : public CounterField {
 public:
  void SetText(std::string_view text) override { text_ = text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_{kCounterStartText};
};

class PlainDescriptionList : public DescriptionList {
 public:
  void Clear() override { lines_.clear(); }
  void Append(std::string_view line) override { lines_.emplace_back(line); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

class PlainFileList : public FileList {
 public:
  std::optional<std::string> SelectedName() const override;
  std::vector<std::string> SelectedNames() const override;
  void SetDirectory(const std::string& dir) override;

  /// Selects a file by name, alone, and makes it current, as a click on it
  /// does; false when the list has no such file (the selection then stays as it
  /// was).
  bool Select(const std::string& name);
  /// Adds a file to the selection and makes it current, as a Ctrl+click does;
  /// false when the list has no such file.
  bool AddToSelection(const std::string& name);
  /// Selects every file (Ctrl+A); the current file stays.
  void SelectAll();
  void ClearSelection() { selected_.clear(); }
  /// Reads the directory again as the window's list follows it: the files that
  /// stay keep their selection, and the current file stays current while it is
  /// there.
  void Refresh();
  const std::vector<std::string>& names() const { return names_; }
  const std::string& directory() const { return dir_; }
  /// How often the list read its directory.
  int reads() const { return reads_; }

 private:
  std::string dir_;
  std::vector<std::string> names_;
  std::vector<bool> selected_;  // by index into names_; empty when nothing is
  std::optional<std::size_t> current_;
  int reads_ = 0;
};

class PlainDirectoryList : public DirectoryList {
 public:
  std::string Directory() const override { return dir_; }
  void SetDirectory(const std::string& dir) override { dir_ = WithoutTrailingSlash(dir); }

 private:
  std::string dir_ = "/";
};

class PlainDriveSelector : public DriveSelector {
 public:
  std::string Volume() const override { return volume_; }
  void SelectVolumeOf(const std::string& path) override;

 private:
  std::string volume_ = "/";
};

}  // namespace dorventa::ui

#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "check/area_check.h"
#include "check/repair.h"
#include "l10n/localize.h"

namespace dorventa::check {

/// How the report is said: in which language, and whether each group names the
/// command-line option that mends it (the window has buttons instead).
struct TextStyle {
  l10n::Language language = l10n::Language::kEnglish;
  bool repair_options = true;
};

/// The report as text: per area one line per finding, grouped by kind and
/// counted, then the findings across areas, then a summary line. With repairs,
/// what each did comes before the findings that remain. Names, paths and the
/// lists' own text stand as they are in either language.
void RenderText(const CheckReport& report, const std::vector<RepairOutcome>& repairs,
                std::ostream& out, const TextStyle& style = {});

/// The same report as one JSON document (docs/check-schema.json).
void RenderJson(const CheckReport& report, const std::vector<RepairOutcome>& repairs,
                std::ostream& out);

/// One finding as a line of text, without the group heading (the window lists them so).
std::string DescribeFinding(const Finding& finding,
                            l10n::Language language = l10n::Language::kEnglish);

/// A group's heading, FindingTitle in `language`.
std::string GroupTitle(FindingKind kind, l10n::Language language);

/// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);

/// The summary line, e.g. "2 areas checked: 5 findings".
std::string SummaryLine(const CheckReport& report,
                        l10n::Language language = l10n::Language::kEnglish);

}  // namespace dorventa::check

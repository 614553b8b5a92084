#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "check/area_check.h"
#include "check/repair.h"

namespace dorventa::check {

/// The report as text: per area one line per finding, grouped by kind and
/// counted, then the findings across areas, then a summary line. With repairs,
/// what each did comes before the findings that remain.
void RenderText(const CheckReport& report, const std::vector<RepairOutcome>& repairs, std::ostream& out);

/// The same report as one JSON document (docs/check-schema.json).
void RenderJson(const CheckReport& report, const std::vector<RepairOutcome>& repairs, std::ostream& out);

/// One finding as a line of text, without the group heading (the window lists them so).
std::string DescribeFinding(const Finding& finding);

/// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);

/// The summary line, e.g. "2 areas checked: 5 findings".
std::string SummaryLine(const CheckReport& report);

}  // namespace dorventa::check

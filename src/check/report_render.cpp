/*
 * Turns a finished check report, together with what the repairs did, into text for people or into
 * one JSON document. Both renderers walk the areas in report order, look up an area's repair
 * outcome by its directory, and then go through the finding kinds in the order of their numbers,
 * leaving out kinds with a count of zero. The counts come from the report and can be higher than
 * the number of findings listed under them. A finding becomes text through DescribeFinding or an
 * object through JsonFinding. Nothing is kept between calls, and the report is only read.
 */
#include "check/report_render.h"

#include <array>
#include <cstdio>
#include <ostream>

namespace dorventa::check {

namespace {

// Only exactly 1 takes the singular: 0 gives "0 findings", 1 gives "1 finding".
std::string Plural(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Joins the places where a file lies with "; ", as in "a/X.ZIP (entry, no record); b/X.ZIP (no
// entry, no record)".
std::string Presences(const Finding& f) {
  std::string text;
  for (const Presence& p : f.areas) {
    if (!text.empty()) text += "; ";
    text += p.dir + "/" + p.name + " (" + (p.entry ? "entry" : "no entry") + ", " +
            (p.record ? "record" : "no record") + ")";
  }
  return text;
}

// The findings of one kind, in report order.
std::vector<const Finding*> OfKind(const std::vector<Finding>& findings, FindingKind kind) {
  // The pointers lead into `findings`, so that vector must neither change nor go away while the
  // result is in use.
  std::vector<const Finding*> of;
  for (const Finding& f : findings) {
    if (f.kind == kind) of.push_back(&f);
  }
  return of;
}

// `count` is the full number of findings of this kind, `listed` holds those the report kept; the
// heading shows the former.
void Group(std::ostream& out, FindingKind kind, std::uint64_t count,
           const std::vector<const Finding*>& listed) {
  out << "  " << FindingTitle(kind) << ": " << count << '\n';
  for (const Finding* f : listed) out << "    " << DescribeFinding(*f) << '\n';
  // With 120 counted and 100 listed this prints "... and 20 more". The comparison also keeps the
  // unsigned subtraction from wrapping round.
  if (count > listed.size()) out << "    ... and " << (count - listed.size()) << " more\n";
  const Repair repair = RepairFor(kind);
  if (repair != Repair::kNone) {
    std::uint64_t mendable = 0;
    // A repair for the kind is not enough for the hint below: at least one listed finding must
    // itself be mendable.
    for (const Finding* f : listed) mendable += f->mendable ? 1 : 0;
    if (mendable > 0) out << "    (mended by --repair " << RepairOption(repair) << ")\n";
  }
}

// Writes one finding as an object. Empty texts and lists and zero numbers are left out rather than
// written as null, so a reader has to cope with absent keys; "kind" and "mendable" are always
// there.
void JsonFinding(std::ostream& out, const Finding& f) {
  out << "{\"kind\":" << JsonString(FindingKey(f.kind));
  if (!f.list.empty()) out << ",\"list\":" << JsonString(f.list);
  if (!f.name.empty()) out << ",\"name\":" << JsonString(f.name);
  if (f.line != 0) out << ",\"line\":" << f.line;
  if (f.first_line != 0) out << ",\"first_line\":" << f.first_line;
  if (!f.text.empty()) out << ",\"text\":" << JsonString(f.text);
  if (f.count != 0) out << ",\"count\":" << f.count;
  if (!f.samples.empty()) {
    out << ",\"samples\":[";
    // The comma goes before each element but the first, so none trails at the end, which JSON
    // forbids.
    for (std::size_t i = 0; i < f.samples.size(); ++i) out << (i ? "," : "") << JsonString(f.samples[i]);
    out << ']';
  }
  if (!f.areas.empty()) {
    out << ",\"areas\":[";
    for (std::size_t i = 0; i < f.areas.size(); ++i) {
      const Presence& p = f.areas[i];
      out << (i ? "," : "") << "{\"dir\":" << JsonString(p.dir) << ",\"name\":" << JsonString(p.name)
          << ",\"size\":" << p.size << ",\"entry\":" << (p.entry ? "true" : "false")
          << ",\"record\":" << (p.record ? "true" : "false") << '}';
    }
    out << ']';
  }
  const Repair repair = RepairFor(f.kind);
  // A finding flagged mendable still gives false when its kind has no repair. The other way round,
  // "repair" names the option for the kind even when this one finding cannot be mended.
  out << ",\"mendable\":" << (f.mendable && repair != Repair::kNone ? "true" : "false");
  if (repair != Repair::kNone) out << ",\"repair\":" << JsonString(RepairOption(repair));
  out << '}';
}

void JsonStrings(std::ostream& out, const std::vector<std::string>& lines) {
  out << '[';
  for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? "," : "") << JsonString(lines[i]);
  out << ']';
}

// Compares the directory as plain text, so it has to be spelled the same in the report and in the
// outcome. Gives null when no repair ran for the directory; otherwise the pointer leads into
// `repairs`.
const RepairOutcome* RepairOf(const std::vector<RepairOutcome>& repairs, const std::string& dir) {
  for (const RepairOutcome& r : repairs) {
    if (r.dir == dir) return &r;
  }
  return nullptr;
}

}  // namespace

std::string DescribeFinding(const Finding& f) {
  std::string text;
  auto at_line = [&](std::string_view what) {
    if (f.line != 0) text += std::string(what) + " " + std::to_string(f.line);
  };
  switch (f.kind) {
    case FindingKind::kFileWithoutEntry:
    case FindingKind::kNameTooLongForRecord:
    case FindingKind::kStaleTemporary:
    case FindingKind::kLink:
      text = f.name;
      if (!f.text.empty()) text += " (" + f.text + ")";
      break;
    case FindingKind::kEntryWithoutFile:
      at_line("line");
      text += ": " + f.name;
      break;
    case FindingKind::kDuplicateEntry:
      at_line("line");
      text += ": " + f.name + " (first entered in line " + std::to_string(f.first_line) + ")";
      break;
    case FindingKind::kRecordWithoutFile:
      at_line("record");
      text += ": " + f.name;
      break;
    case FindingKind::kDuplicateRecord:
      at_line("record");
      text += ": " + f.name + " (first in record " + std::to_string(f.first_line) + ")";
      break;
    case FindingKind::kRecordFragment:
    case FindingKind::kBytesAfterCtrlZ:
      text = f.list + ": " + f.text;
      break;
    case FindingKind::kLeftoverList:
      text = f.name + ": " + f.text;
      // Each sample starts a line of its own, so this description can span several lines. The six
      // blanks set it two deeper than the four that the text report puts before a finding.
      for (const std::string& sample : f.samples) text += "\n      only there: " + sample;
      break;
    case FindingKind::kPrefixMismatch:
      text = "from line " + std::to_string(f.line) + ": " + f.text;
      break;
    case FindingKind::kDescriptionBeforeColumn14:
      at_line("line");
      // What `count` means depends on the kind: the column here, the length of the line for
      // kLineTooLong, the size of the file for kSameFileInAreas.
      text += ", column " + std::to_string(f.count) + ": " + f.text;
      break;
    case FindingKind::kLineTooLong:
      at_line("line");
      text += " (" + std::to_string(f.count) + " bytes): " + f.text;
      break;
    case FindingKind::kLineWithoutCrLf:
      at_line("line");
      text += ": " + f.text;
      break;
    case FindingKind::kUtf8Text:
    case FindingKind::kControlCharacters:
      at_line("line");
      text += ": " + f.text;
      break;
    case FindingKind::kSameFileInAreas:
      text = f.name + " (" + std::to_string(f.count) + " bytes): " + Presences(f);
      break;
    case FindingKind::kBrokenArchive:
    case FindingKind::kNoArchiveReader:
      // The reason is optional; without one its colon goes too, giving "X.ZIP (the placeholder was
      // used)".
      text = f.name + (f.text.empty() ? "" : ": " + f.text) + " (the placeholder was used)";
      break;
  }
  return text;
}

std::string JsonString(std::string_view utf8) {
  std::string text = "\"";
  for (char ch : utf8) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // characters below. As unsigned they reach the output unchanged, which keeps UTF-8 sequences
    // whole.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          text += escape;
        } else {
          text += ch;
        }
    }
  }
  text += '"';
  return text;
}

std::string SummaryLine(const CheckReport& report) {
  const std::uint64_t total = report.total();
  std::string line = Plural(report.areas.size(), "area", "areas") + " checked: ";
  // One area with nothing found reads "1 area checked: in order".
  line += total == 0 ? "in order" : Plural(total, "finding", "findings");
  return line;
}

void RenderText(const CheckReport& report, const std::vector<RepairOutcome>& repairs, std::ostream& out) {
  for (const AreaReport& area : report.areas) {
    out << area.dir << ": " << Plural(area.total(), "finding", "findings") << " ("
        << Plural(area.files, "file", "files") << ", " << Plural(area.entries, "entry", "entries") << ", "
        << Plural(area.records, "record", "records") << ")\n";
    // What was done and refused comes before the findings, since those describe the state that
    // remains.
    if (const RepairOutcome* repair = RepairOf(repairs, area.dir)) {
      for (const std::string& line : repair->done) out << "  done: " << line << '\n';
      for (const std::string& line : repair->refused) out << "  not done: " << line << '\n';
    }
    for (std::size_t k = 0; k < kFindingKindCount; ++k) {
      // The cast relies on the kinds being numbered from 0 without gaps, in step with the indexes
      // of `counts`.
      const FindingKind kind = static_cast<FindingKind>(k);
      if (area.counts[k] == 0) continue;
      Group(out, kind, area.counts[k], OfKind(area.findings, kind));
    }
  }
  // These findings belong to no single area, so they stand after all of them under a heading at
  // the margin, and each one is printed.
  if (!report.across.empty()) {
    out << FindingTitle(FindingKind::kSameFileInAreas) << ": " << report.across.size() << '\n';
    for (const Finding& f : report.across) out << "    " << DescribeFinding(f) << '\n';
  }
  out << SummaryLine(report) << '\n';
}

void RenderJson(const CheckReport& report, const std::vector<RepairOutcome>& repairs, std::ostream& out) {
  out << "{\"areas\":[";
  for (std::size_t a = 0; a < report.areas.size(); ++a) {
    const AreaReport& area = report.areas[a];
    out << (a ? "," : "") << "{\"dir\":" << JsonString(area.dir) << ",\"files\":" << area.files
        << ",\"entries\":" << area.entries << ",\"records\":" << area.records << ",\"lines\":" << area.lines
        << ",\"has_files_bbs\":" << (area.has_bbs ? "true" : "false")
        << ",\"has_files_rdc\":" << (area.has_rdc ? "true" : "false") << ",\"total\":" << area.total();
    // The "repair" key is present only if a repair ran for this area; the refused ones appear as
    // "not_done".
    if (const RepairOutcome* repair = RepairOf(repairs, area.dir)) {
      out << ",\"repair\":{\"done\":";
      JsonStrings(out, repair->done);
      out << ",\"not_done\":";
      JsonStrings(out, repair->refused);
      out << '}';
    }
    out << ",\"groups\":[";
    // Kinds without findings are skipped, so `k` cannot tell whether a comma is due. If the first
    // kind with findings has k = 3, it must still be written without one.
    bool first = true;
    for (std::size_t k = 0; k < kFindingKindCount; ++k) {
      if (area.counts[k] == 0) continue;
      const FindingKind kind = static_cast<FindingKind>(k);
      std::vector<const Finding*> listed = OfKind(area.findings, kind);
      // "count" is the full number and may exceed the length of "findings"; unlike the text
      // report, no extra line states the difference.
      out << (first ? "" : ",") << "{\"kind\":" << JsonString(FindingKey(kind))
          << ",\"title\":" << JsonString(FindingTitle(kind)) << ",\"count\":" << area.counts[k]
          << ",\"findings\":[";
      for (std::size_t i = 0; i < listed.size(); ++i) {
        if (i) out << ',';
        JsonFinding(out, *listed[i]);
      }
      out << "]}";
      first = false;
    }
    out << "]}";
  }
  out << "],\"across\":[";
  for (std::size_t i = 0; i < report.across.size(); ++i) {
    if (i) out << ',';
    JsonFinding(out, report.across[i]);
  }
  out << "],\"total\":" << report.total() << ",\"summary\":" << JsonString(SummaryLine(report)) << "}\n";
}

}  // namespace dorventa::check

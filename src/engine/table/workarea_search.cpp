// Work areas: visibility (the filter, hidden deleted records) and sequential search (Locate,
// LocateFields, Continue).
#include "engine/table/workarea.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/workarea_internal.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace rotu::engine {
namespace {

using platform::Trim;
using platform::UpperAscii;
using workarea_internal::AreaVisible;
using workarea_internal::FormatNumber;
using workarea_internal::FreeFilter;
using workarea_internal::PositionAtEnd;

}  // namespace

// Any previous filter is freed first. So a blank or all-space expression clears the filter and
// returns true, and a failed compile leaves the area with no filter at all. The result is false
// when there is no compile hook (an error is reported) or when the hook returns null.
bool Set_Filter_To(Engine& engine, const std::string& expression) {
  WorkArea* area = RequireArea(engine, "Set_Filter_To");
  if (area == nullptr) return false;
  FreeFilter(engine, *area);
  const std::string text = Trim(expression);
  if (text.empty()) return true;
  if (!engine.expr_hooks.compile) {
    engine.ReportError(kErrInvalidOperation, "No expression engine [Set_Filter_To]");
    return false;
  }
  area->filter = engine.expr_hooks.compile(engine, text);
  return area->filter != nullptr;
}

// Returns the setting as it was before the call, so a caller can put it back later. The new value
// takes effect before the zero-step SKIP that follows.
bool SetIgnoreDel(Engine& engine, bool on) {
  WorkArea* area = RequireArea(engine, "SetIgnoreDel");
  if (area == nullptr) return false;
  const bool previous = area->hide_deleted;
  area->hide_deleted = on;
  SKIP(engine, 0);
  return previous;
}

bool RecordVisible(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RecordVisible");
  return area != nullptr && AreaVisible(engine, *area);
}

// Returns false when there is no area or the current record is visible, and true whenever it had
// to move. It first tries the next record. If that reaches the end, it goes back to the remembered
// record and steps back one from there, so a hidden last record leads toward earlier records
// rather than leaving the area at the end.
bool RepositionIfHidden(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RepositionIfHidden");
  if (area == nullptr || AreaVisible(engine, *area)) return false;
  Unlock(engine);
  const int32_t remembered = area->dbf.current_record;
  if (!area->dbf.eof) SKIP(engine, 1);
  if (area->dbf.eof) {
    if (GoIfValid(engine, remembered)) SKIP(engine, -1);
  }
  return true;
}

namespace {

// The search text of a Locate as the field stores it.
std::string SearchText(Engine& engine, const WorkArea& area, const FieldDesc& f,
                       const LocateValue& value, bool exact) {
  std::string text;
  switch (f.type) {
    // A character field takes a string as it is, a number formatted with no width or decimals, and
    // a bool as "T" or "F".
    case 'C': {
      if (const auto* s = std::get_if<std::string>(&value)) {
        text = *s;
      } else if (const auto* d = std::get_if<double>(&value)) {
        text = FormatNumber(*d, 0, 0);
      } else {
        text = std::get<bool>(value) ? "T" : "F";
      }
      // EXACT pads with spaces to the field length, so equality can hold against the whole stored
      // field. For example, "ABC" against a 10-byte field becomes "ABC" followed by 7 spaces. A
      // text longer than the field is kept at its own length.
      if (exact) text.resize(std::max<size_t>(text.size(), f.length), ' ');
      // The stored bytes are compared untranslated: bring the search text to the file's page.
      if (area.dbf.oem) {
        engine.codepages().AnsiToOem(reinterpret_cast<uint8_t*>(text.data()), text.size());
      }
      break;
    }
    // A number is taken as a Julian day and written in DTOS form. A string passes through
    // unchanged. A bool leaves the text empty.
    case 'D':
      if (const auto* d = std::get_if<double>(&value)) {
        text = JulianToDtos(*d);
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        text = *s;
      }
      break;
    // A string counts as true when its first character is T, t, Y or y, and an empty string counts
    // as false. A number leaves the text empty.
    case 'L':
      if (const auto* b = std::get_if<bool>(&value)) {
        text = *b ? "T" : "F";
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        const char c = s->empty() ? 'F' : (*s)[0];
        text = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? "T" : "F";
      }
      break;
    // A string contributes its leading number after trimming, and a bool gives 0. The result is
    // formatted to the field's width, and a memo field gets no decimals.
    default: {  // N, F, M
      double number = 0;
      if (const auto* d = std::get_if<double>(&value)) {
        number = *d;
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        number = platform::LeadingNumber(Trim(*s));
      }
      text = FormatNumber(number, f.length, f.type == 'M' ? 0 : f.decimals);
      break;
    }
  }
  return text;
}

// Both texts are taken by value so they can be upper-cased in place. CONTAINED wins over EXACT.
// EXACT is whole equality, and otherwise the test is a prefix test: stored "SMITH     " matches
// text "SMI". An empty text matches every record in both the prefix and the CONTAINED modes.
bool Matches(std::string stored, std::string text, bool nocase, bool exact, bool contained) {
  if (nocase) {
    stored = UpperAscii(std::move(stored));
    text = UpperAscii(std::move(text));
  }
  if (contained) return stored.find(text) != std::string::npos;
  if (exact) return stored == text;
  return stored.size() >= text.size() && stored.compare(0, text.size(), text) == 0;
}

// Searches from `start` for the last Locate's field and text; the first visible match becomes
// current. Returns its number, or 0 with the area at the end.
int32_t SearchFrom(Engine& engine, WorkArea& area, int32_t start) {
  // The scan reads the stored field by record number with Peek and moves the area only on a match.
  // A match that is not visible (filter, hidden deletion) is passed over and the scan goes on. The
  // record count is refreshed before it is used as the loop bound.
  const WorkArea::LastLocate& l = area.last_locate;
  RefreshRecCount(area);
  for (int32_t n = std::max(start, 1); n <= area.dbf.record_count; ++n) {
    if (!Matches(Peek(engine, l.field, n), l.text, l.nocase, l.exact, l.contained)) continue;
    // A failed GO ends the search with 0 without positioning the area at the end.
    if (!GO(engine, n)) return 0;
    if (AreaVisible(engine, area)) return n;
  }
  // GoBottom then SKIP 1 moves past the last record. If that still does not reach the end state,
  // PositionAtEnd forces it.
  GoBottom(engine);
  if (!area.dbf.eof) SKIP(engine, 1);
  if (!area.dbf.eof) PositionAtEnd(engine, area);
  return 0;
}

// The options are split on spaces. The first word is the field name, and later words set NOCASE,
// EXACT or CONTAINED in any letter case; any other word is ignored. Returns the matched record
// number, or 0.
int32_t LocateFrom(Engine& engine, const std::string& field_options, const LocateValue& value,
                   int32_t start) {
  WorkArea* area = RequireArea(engine, "Locate");
  if (area == nullptr) return 0;
  std::vector<std::string> words;
  for (size_t i = 0; i < field_options.size();) {
    while (i < field_options.size() && field_options[i] == ' ')
      ++i;
    const size_t end = std::min(field_options.find(' ', i), field_options.size());
    if (end > i) words.push_back(field_options.substr(i, end - i));
    i = end;
  }
  // These errors return before last_locate is reset, so an earlier Locate stays active for
  // Continue.
  if (words.empty()) {
    engine.ReportError(kErrInvalidParameter, "No field name specified [Locate/Count/Sum]");
    return 0;
  }
  const int field = FieldNo(engine, words[0]);
  if (field == 0) {
    engine.ReportError(kErrInvalidParameter,
                       "Unrecognized field name [Locate/Count/Sum(" + field_options + ")]");
    return 0;
  }
  // A successful parse replaces the stored search in full. Continue then repeats exactly this
  // field, text and options.
  WorkArea::LastLocate& l = area->last_locate;
  l = WorkArea::LastLocate{};
  l.field = field;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string word = UpperAscii(words[i]);
    l.nocase = l.nocase || word == "NOCASE";
    l.exact = l.exact || word == "EXACT";
    l.contained = l.contained || word == "CONTAINED";
  }
  l.text =
      SearchText(engine, *area, area->dbf.fields[static_cast<size_t>(field - 1)], value, l.exact);
  l.active = true;
  return SearchFrom(engine, *area, start);
}

}  // namespace

bool Locate(Engine& engine, const std::string& field_options, const LocateValue& value,
            int32_t start_record) {
  return LocateFrom(engine, field_options, value, start_record) != 0;
}

// Searches from the record after the current one. Returns false when no Locate has been stored on
// this area.
bool Continue(Engine& engine) {
  WorkArea* area = RequireArea(engine, "Continue");
  if (area == nullptr || !area->last_locate.active) return false;
  return SearchFrom(engine, *area, area->dbf.current_record + 1) != 0;
}

// Finds the first record where every listed field matches its value. Only the first min(names,
// values) pairs are used, and with none of them it returns false without searching.
bool LocateFields(Engine& engine, const std::string& field_list,
                  const std::vector<LocateValue>& values, bool case_insensitive, bool exact,
                  bool restore) {
  WorkArea* area = RequireArea(engine, "LocateFields");
  if (area == nullptr) return false;
  const int32_t remembered = area->dbf.current_record;
  std::vector<std::string> names;
  // The bound is <= so that a trailing segment is kept. "A;B" yields "A" and "B", and an empty
  // list yields one empty name. An empty name fails in LocateFrom, so that pair never matches.
  for (size_t i = 0; i <= field_list.size();) {
    const size_t end = std::min(field_list.find(';', i), field_list.size());
    names.push_back(Trim(field_list.substr(i, end - i)));
    i = end + 1;
  }
  std::string options_suffix;
  if (case_insensitive) options_suffix += " NOCASE";
  if (exact) options_suffix += " EXACT";
  const size_t count = std::min(names.size(), values.size());
  int32_t start = 1;
  int32_t found = 0;
  bool restart = count > 0;
  while (restart) {
    restart = false;
    int32_t position = 0;
    for (size_t i = 0; i < count; ++i) {
      // Each call overwrites the area's stored Locate. After this loop, Continue repeats the last
      // field that was searched.
      const int32_t at =
          LocateFrom(engine, names[i] + options_suffix, values[i], i == 0 ? start : position);
      if (at == 0) {
        position = 0;
        break;
      }
      if (i == 0) {
        position = at;
      } else if (at != position) {
        start = at;
        restart = true;
        break;
      }
    }
    if (!restart) found = position;
  }
  if (found != 0) {
    GO(engine, found);
    return true;
  }
  // On failure the area is left wherever the last search put it, unless restore is set.
  if (restore) GoIfValid(engine, remembered);
  return false;
}

}  // namespace rotu::engine

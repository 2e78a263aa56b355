// Opening a dataset's table: creating a missing table from DbfFields, USE with the dataset's
// options, and the production index: opened, verified or built according to IndexList and
// CreateIndex.
#include "engine/dataset/tzdbf.h"

#include <optional>

#include "engine/index/engine_state.h"
#include "engine/index/index_engine.h"
#include "engine/index/mdx.h"
#include "engine/index/semaphore.h"
#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::dataset {
namespace {

using engine::EVerorError;
using platform::Trim;
using platform::UpperAscii;

// Engine error reporting switched off for a scope: failures are only recorded.
class ReportingOff {
 public:
  explicit ReportingOff(Engine& engine) : engine_(engine), was_(engine.SetErrorReporting(false)) {}
  ~ReportingOff() { engine_.SetErrorReporting(was_); }
  ReportingOff(const ReportingOff&) = delete;
  ReportingOff& operator=(const ReportingOff&) = delete;

 private:
  Engine& engine_;
  bool was_;
};

// The engine settings USE takes from the dataset, restored afterwards.
class OpenSettings {
 public:
  OpenSettings(Engine& engine, bool auto_fix, bool read_only, bool exclusive)
      : settings_(engine.settings),
        auto_fix_(settings_.auto_fix_rec_count),
        override_(settings_.open_mode_override) {
    settings_.auto_fix_rec_count = auto_fix;
    if (read_only) {
      settings_.open_mode_override =
          exclusive ? platform::kModeReadOnlyDenyAll : platform::kModeReadOnlyDenyNone;
    }
  }
  ~OpenSettings() {
    settings_.auto_fix_rec_count = auto_fix_;
    settings_.open_mode_override = override_;
  }
  OpenSettings(const OpenSettings&) = delete;
  OpenSettings& operator=(const OpenSettings&) = delete;

 private:
  engine::EngineSettings& settings_;
  bool auto_fix_;
  std::optional<uint8_t> override_;
};

// A whole decimal number with an optional sign ("+6" is 6).
bool ParseInteger(const std::string& text, int* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
    if (number > 100000) return false;
  }
  *value = static_cast<int>(negative ? -number : number);
  return true;
}

// The corrections a field definition gets before the table is created.
engine::FieldDef Corrected(const engine::FieldDef& given) {
  engine::FieldDef def = given;
  if (def.type == 'B' || def.type == 'G' || def.type == 'P') def.type = 'M';
  if (std::string_view("CDFLMN").find(def.type) == std::string_view::npos) def.type = 'C';
  if (def.type == 'N') {
    if (def.length > 20) def.length = 20;
    if (def.decimals > 18) def.decimals = 18;
    // At least two places before the decimals (a sign and a digit); a field too short for
    // any decimals gets none.
    if (def.decimals > 0 && def.length - def.decimals < 2)
      def.decimals = std::max(0, def.length - 2);
  }
  if (def.type == 'C' && def.length == 255) {
    def.length = 254;
    def.decimals = 0;
  }
  return def;
}

// One tag of IndexList: "NAME,D,U,EXPRESSION" then the FOR condition. The tag name runs to the
// first comma; the flags are the first and third characters after it and the expression
// starts at the fifth.
engine::TagDef ParseTagLines(const std::string& first, const std::string& condition) {
  engine::TagDef def;
  const size_t comma = first.find(',');
  def.name = Trim(first.substr(0, std::min<size_t>(comma, first.size())).substr(0, 10));
  if (comma == std::string::npos) return def;
  const auto flag = [&](size_t at) { return at < first.size() && UpperAscii(first[at]) == 'T'; };
  def.descending = flag(comma + 1);
  def.unique = flag(comma + 3);
  if (comma + 5 <= first.size()) def.expression = first.substr(comma + 5, 220);
  def.for_condition = condition.substr(0, 220);
  return def;
}

// A tag in the IndexList line form.
std::vector<std::string> TagLines(const engine::TagDef& def) {
  return {def.name + "," + (def.descending ? "T" : "F") + "," + (def.unique ? "T" : "F") + "," +
              def.expression,
          def.for_condition};
}

}  // namespace

bool TTzDbf::TziOpenTable(const std::string& file_name) {
  if (create_if_not_found_ && !platform::FileExists(file_name) && !CreateFromDbfFields(file_name)) {
    engine_.ShowEngineMessage("Could not create \"%s\"", {file_name});
  }
  std::string command = file_name;
  if (exclusive_) command += " EXCLUSIVE";
  // The component name is the area's alias: two open datasets cannot share one.
  const std::string alias = Trim(name_);
  if (!alias.empty()) command += " ALIAS " + alias;
  bool opened = false;
  {
    OpenSettings settings(engine_, auto_fix_rec_count_, read_only_, exclusive_);
    opened = engine::USE(engine_, command);
  }
  if (!opened) return false;
  area_ = engine_.current_area();
  area_identity_ = engine::CurrentWorkArea(engine_);
  OpenProductionIndex();
  return true;
}

bool TTzDbf::CreateFromDbfFields(const std::string& file_name) {
  if (dbf_fields_.empty()) {
    engine_.ShowEngineMessage("FieldList.Count is <= 0 trying to create a database");
    return false;
  }
  std::vector<engine::FieldDef> defs;
  for (const std::string& line : dbf_fields_) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
      const size_t comma = line.find(',', start);
      parts.push_back(Trim(line.substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // A line that is not a definition stops the creation: a table without one of its fields
    // is worse than none.
    if (parts.size() != 4) return false;
    const char type = parts[1].empty() ? ' ' : UpperAscii(parts[1][0]);
    if (type == 'X') continue;
    engine::FieldDef given;
    given.name = parts[0].substr(0, 10);
    given.type = type;
    if (!ParseInteger(parts[2], &given.length) || !ParseInteger(parts[3], &given.decimals)) {
      return false;
    }
    const engine::FieldDef def = Corrected(given);
    if (def.type != given.type || def.length != given.length || def.decimals != given.decimals) {
      engine_.ShowEngineMessage(
          "Invalid field definition for %s: %s,%s,%d,%d. Will use corrected definition: "
          "%s,%s,%d,%d",
          {name_, given.name, std::string(1, given.type), int64_t{given.length},
           int64_t{given.decimals}, def.name, std::string(1, def.type), int64_t{def.length},
           int64_t{def.decimals}});
    }
    defs.push_back(def);
  }
  const ReportingOff quiet(engine_);
  engine::DbfFile created;
  return engine::CreateDBF(engine_, created, file_name, defs);
}

void TTzDbf::OpenProductionIndex() {
  engine::WorkArea* area = engine::CurrentWorkArea(engine_);
  TCreateIndex policy = create_index_;
  if (!index_list_.empty()) {
    // A read-only table's header cannot be written back when it closes.
    if (!read_only_) engine::SetProductionIndexFlag(area->dbf, true);
  } else {
    policy = TCreateIndex::ciNever;
    if (!engine::HasProductionIndex(area->dbf)) return;
  }
  // The production index beside the table (lower-case "mdx" for a lower-case table name, as
  // the engine names it, so that it is found on case-sensitive file systems too).
  const std::string index_file = engine::IndexFileName(engine_, "");
  if (policy == TCreateIndex::ciNever) {
    engine::SetIndexTo(engine_, index_file);
    return;
  }

  const ReportingOff quiet(engine_);
  const auto clear_error = [this] { engine_.RecordError(0, ""); };
  const auto try_open = [&] {
    try {
      return engine::SetIndexTo(engine_, index_file);
    } catch (const EVerorError&) {
      return false;
    }
  };
  bool build = false;
  bool open = false;
  bool verify = policy == TCreateIndex::ciVerifyHeader;
  const bool exists = platform::FileExists(index_file);
  if (exists) {
    if (policy != TCreateIndex::ciNotFound && engine::IndexInUse(engine_)) {
      // Another station has it open: never rebuilt under it.
      open = true;
      verify = false;
    }
    clear_error();
  } else {
    build = true;
    verify = false;
  }

  if (verify) {
    if (!try_open()) {
      build = true;
    } else {
      std::vector<std::string> stored;
      for (const engine::TagDef& def : engine::IndexTagDefs(engine_)) {
        for (std::string& line : TagLines(def))
          stored.push_back(std::move(line));
      }
      if (index_list_.empty()) index_list_ = stored;
      const size_t tags = index_list_.size() / 2;
      bool same = tags * 2 == stored.size();
      for (size_t i = 0; same && i < stored.size(); ++i) {
        same = platform::EqualsIgnoreCase(Trim(index_list_[i]), Trim(stored[i]));
      }
      build = !same;
    }
    clear_error();
  } else if (open || (exists && policy == TCreateIndex::ciNotFound)) {
    if (!try_open()) {
      // The code of the failure (an index that raised has had its text taken already).
      const int code = engine_.ErrorCode();
      if (code == engine::kErrFileNotFound || code == engine::kErrCorruptedIndex || code == 223) {
        build = true;
        clear_error();
      }
    }
  } else if (exists && policy == TCreateIndex::ciAlways) {
    build = true;
  }
  // A read-only dataset writes nothing: without a usable index it opens without one.
  if (build && !read_only_) BuildProductionIndex(index_file);
}

bool TTzDbf::BuildProductionIndex(const std::string& index_file) {
  std::vector<engine::TagDef> tags;
  for (size_t tag = 0; tag < index_list_.size() / 2; ++tag) {
    tags.push_back(ParseTagLines(index_list_[2 * tag], index_list_[2 * tag + 1]));
  }
  bool can_make = true;
  if (OnBeforeMakeIndex) OnBeforeMakeIndex(index_file, can_make);
  engine::WorkArea* area = engine::CurrentWorkArea(engine_);
  if (!can_make) {
    engine::SetProductionIndexFlag(area->dbf, false);
    return false;
  }
  std::unique_ptr<engine::Progress100> progress;
  engine::MessageService* service = engine_.message_service();
  if (show_progress_ && service != nullptr) {
    progress = std::make_unique<engine::Progress100>(
        service->CreateProgress("Indexing " + index_file + "..."));
  }
  engine::IndexSettings& settings = engine::IndexState(engine_).index;
  const std::function<void()> saved_progress = settings.progress;
  const int saved_steps = settings.progress_steps;
  if (progress) {
    settings.progress = [&progress] { progress->Step(); };
    settings.progress_steps = 100;
  }
  bool built = false;
  try {
    built = engine::MakeIndex(engine_, tags, index_file);
  } catch (const EVerorError&) {
    built = false;
  } catch (...) {
    settings.progress = saved_progress;
    settings.progress_steps = saved_steps;
    throw;
  }
  settings.progress = saved_progress;
  settings.progress_steps = saved_steps;
  progress.reset();
  if (OnAfterMakeIndex) OnAfterMakeIndex(index_file);
  // MakeIndex opened the new file; a failed build leaves the table without an index order.
  return built;
}

}  // namespace rotu::dataset

/*
 * Puts a read-only browse of one table behind the viewer window. SetColumns supplies the
 * per-column lists, SetUp builds the grid columns and the first order once, and Key dispatches
 * each key to the moves, searches, index change and filter. Every table call goes through Guarded,
 * which skips a closed table, turns engine reporting off, and shows or swallows the exception. The
 * state the window reads lives in plain fields that these operations update.
 */
#include "shell/table_viewer.h"

#include <algorithm>

#include "engine/table/engine.h"
#include "engine/table/messages.h"
#include "platform/codepage.h"
#include "platform/text.h"
#include "shell/reporting_off.h"
#include "shell/user_messages.h"
#include "shell/xbase_text.h"

namespace rotu::shell {
namespace {

using platform::Trim;

// An engine operation that failed with error reporting off has only recorded its error: the
// dataset layer's exception for it.
[[noreturn]] void RaiseRecorded(engine::Engine& engine) {
  std::string text = engine.LastErrorText();
  if (text.empty()) text = "Undefined error";
  throw dataset::EDatasetError("Dataset error: " + text);
}

}  // namespace

// columns_ starts on the empty member lists, so before SetColumns the column count is 0 and every
// Entry lookup gives the empty string.
TableViewer::TableViewer(engine::Engine& engine)
    : Query1(engine, "Query1"), engine_(engine), columns_(&empty_columns_) {
  // The viewer's table never creates a missing file or index, and shows the progress window if
  // an index is ever built for it.
  Query1.SetCreateIfNotFound(false);
  Query1.SetCreateIndex(dataset::TCreateIndex::ciNever);
  Query1.SetShowProgress(true);
  Query1.SetAutoFixRecCount(false);
  Query1.SetTableLanguage(dataset::TTableLanguage::tlOem);
}

template <typename Operation>
bool TableViewer::Guarded(Operation operation, bool quiet) {
  // Every operation is on the table: with it closed there is nothing to do.
  if (!Query1.Active()) return false;
  // The guard lives until the function returns, so reporting stays off while the exception handler
  // shows the error too.
  const ReportingOff reporting_off(engine_);
  bool ok = true;
  try {
    operation();
  } catch (const std::exception& error) {
    ok = false;
    if (!quiet) {
      if (engine::MessageService* service = engine_.message_service()) {
        service->HandleException(error);
      }
    }
  }
  return ok;
}

const std::string& TableViewer::Entry(const std::vector<std::string>& list, int i) const {
  static const std::string kNone;
  // An index below 0 or past the list's end yields a shared empty string instead of reading out of
  // range, so lists shorter than Campos are tolerated.
  return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : kNone;
}

SearchType TableViewer::ActiveType() const {
  return SearchTypeOf(Entry(columns_->Tipos, columna_activa_));
}

std::string TableViewer::ActiveTag() const {
  return Entry(columns_->Indices, columna_activa_);
}

std::string TableViewer::AnsiKey(const std::string& search_text) const {
  return ToAnsi(engine_, Trim(search_text));
}

bool TableViewer::IndexButtonEnabled() const {
  return !columns_->Indices.empty();
}

std::string TableViewer::SearchCaption() const {
  return " Buscar " + Entry(columns_->Columnas, columna_activa_) + " :";
}

std::string TableViewer::IndexStatus() const {
  return " Indice Activo: " + Entry(columns_->Columnas, columna_activa_);
}

std::string TableViewer::FilterStatus() const {
  return filtered_ ? std::string(kFilteredStatus) : std::string();
}

std::string TableViewer::ColumnTitle(int i) const {
  const std::string& caption = Entry(columns_->Columnas, i);
  return ColumnUnderlined(i) ? "[" + caption + "]" : caption;
}

// --- Set-up ------------------------------------------------------------------------------------

bool TableViewer::SetUp() {
  if (set_up_) return true;
  set_up_ = true;
  columna_activa_ = 0;
  grid_columns_.clear();
  for (int i = 0; i < ColumnCount(); ++i) {
    GridColumn column{columns_->Campos[static_cast<size_t>(i)], -1};
    const std::string& width = Entry(columns_->LongCol, i);
    // Width text "120" gives 120 pixels, "-5" is clamped to 0, and an empty entry keeps -1 for the
    // default width.
    if (!width.empty()) {
      int pixels = 0;
      if (!StrToInt(width, &pixels)) {
        // The conversion error, as the platform reports it; the set-up goes no further.
        InformError(engine_, NotAnIntegerMessage(width));
        titles_marked_ = false;
        return false;
      }
      column.width = std::max(pixels, 0);
    }
    grid_columns_.push_back(std::move(column));
  }
  refresh_shown_ = ActiveType() == SearchType::kReference;
  // The two guarded steps are independent: a tag that fails to apply is shown, and the table is
  // still refreshed and put on its first record.
  Guarded([this] {
    if (!Query1.SetOrderToTag(ActiveTag())) RaiseRecorded(engine_);
  });
  Guarded([this] {
    Query1.Refresh();
    Query1.First();
  });
  titles_marked_ = true;
  return true;
}

// --- Keys and buttons --------------------------------------------------------------------------

ViewerOutcome TableViewer::Key(ViewerKey key, const std::string& search_text) {
  switch (key) {
    case ViewerKey::kEnter:
      Accept(search_text);
      return ViewerOutcome::kAccept;
    case ViewerKey::kEscape:
      return ViewerOutcome::kCancel;
    case ViewerKey::kPageUp:
    case ViewerKey::kUp:
      Prior();
      break;
    case ViewerKey::kPageDown:
    case ViewerKey::kDown:
      Next();
      break;
    case ViewerKey::kEnd:
      Last();
      break;
    case ViewerKey::kHome:
      First();
      break;
    case ViewerKey::kF9:
      UpdateSearch(search_text);
      break;
    case ViewerKey::kF10:
      if (IndexButtonEnabled() && NextIndex()) return ViewerOutcome::kStayClearSearch;
      break;
    case ViewerKey::kF11:
      // F11 toggles: removing a filter keeps the search box's text, while applying one empties it
      // only if the filter took hold.
      if (filtered_) {
        RemoveFilter();
      } else if (ApplyFilter(search_text)) {
        return ViewerOutcome::kStayClearSearch;
      }
      break;
    case ViewerKey::kOther:
      break;
  }
  return ViewerOutcome::kStay;
}

void TableViewer::First() {
  Guarded([this] { Query1.First(); });
}

void TableViewer::Prior() {
  Guarded([this] { Query1.Prior(); });
}

void TableViewer::Next() {
  Guarded([this] { Query1.Next(); });
}

void TableViewer::Last() {
  Guarded([this] { Query1.Last(); });
}

void TableViewer::MoveBy(int rows) {
  Guarded([this, rows] { Query1.MoveBy(rows); });
}

void TableViewer::SearchChanged(const std::string& search_text) {
  // Quiet, so a search that fails mid-typing shows nothing and leaves the table where it was.
  Guarded([this, &search_text] { Query1.FindNear(AnsiKey(search_text)); }, true);
}

void TableViewer::UpdateSearch(const std::string& search_text) {
  // The refresh runs for every column type; only the nearest-key search is kept to reference
  // columns.
  Guarded([this] { Query1.Refresh(); });
  if (ActiveType() == SearchType::kReference) {
    Guarded([this, &search_text] { Query1.FindNear(AnsiKey(search_text)); });
  }
}

bool TableViewer::NextIndex() {
  const int count = static_cast<int>(columns_->Indices.size());
  int next = columna_activa_;
  bool any = false;
  // Scans from the column after the active one, wrapping round: with tags {"A", "", "B"} and
  // column 2 active, step 0 lands on column 0. The active column is reached last, so a lone tagged
  // column is chosen again. With no tags count is 0 and the loop never runs.
  for (int step = 0; step < count; ++step) {
    next = (next + 1) % count;
    if (!Trim(columns_->Indices[static_cast<size_t>(next)]).empty()) {
      any = true;
      break;
    }
  }
  // With every tag blank there is no other order to change to.
  if (!any) return false;
  columna_activa_ = next;
  Guarded([this] {
    if (!Query1.SetOrderToTag(ActiveTag())) RaiseRecorded(engine_);
  });
  refresh_shown_ = ActiveType() == SearchType::kReference;
  titles_marked_ = true;
  return true;
}

bool TableViewer::ApplyFilter(const std::string& search_text) {
  // The field is looked up only with the table open; a closed table fails the check below and
  // shows the cannot-filter message.
  const dataset::TField* field =
      Query1.Active() ? Query1.FindField(Entry(columns_->Campos, columna_activa_)) : nullptr;
  // Only character fields can be searched for a text they contain.
  if (!Filterable(ActiveType()) || field == nullptr || field->TypeLetter() != 'C') {
    InformPlain(engine_, TwoLines(kCannotFilterTitle, kCannotFilterText));
    return false;
  }
  size_t unmappable = 0;
  const std::string ansi = platform::FromUtf8(engine_.codepages().ansi(), search_text, &unmappable);
  SearchFilter filter = MakeSearchFilter(field->FieldName(), field->Size(), ansi);
  if (filter.result == SearchFilter::Result::kNothing) return false;
  if (filter.result == SearchFilter::Result::kRefused) {
    Inform(engine_, filter.message);
    return false;
  }
  // A character the tables' code page lacks is in no record.
  if (unmappable > 0) filter.expression = ".F.";
  const bool applied = Guarded([this, &filter] {
    if (!Query1.SetFilterTo(filter.expression)) RaiseRecorded(engine_);
    Query1.First();
  });
  // filtered_ turns on only when SetFilterTo and the move to the first record both succeeded, so a
  // failed filter leaves the F11 toggle as it was.
  if (applied) filtered_ = true;
  return applied;
}

void TableViewer::RemoveFilter() {
  Guarded([this] { Query1.SetFilterTo(""); });
  // Cleared even when the table was closed or the call failed, so the next F11 tries to apply a
  // filter again.
  filtered_ = false;
}

void TableViewer::Accept(const std::string& search_text) {
  // Only reference columns with non-blank text search here; otherwise the record the cursor is on
  // stays the chosen one.
  if (ActiveType() != SearchType::kReference || Trim(search_text).empty()) return;
  Guarded([this, &search_text] {
    const dataset::TBookmark shown = Query1.GetBookmark();
    // A key that is in no record leaves the record the user was shown as the one chosen
    // (the search alone would leave the table on its last record).
    if (!Query1.Find(AnsiKey(search_text)) && shown) Query1.GotoBookmark(shown);
  });
}

}  // namespace rotu::shell

#pragma once

// Report data from the dataset layer: a report walks a table component (TTzDbf) the way the
// windows see it, with its filter, its index order and its hidden deleted records.

#include <memory>

#include "report/data_source.h"

namespace rotu::dataset {
class TTzDbf;
}

namespace rotu::report {

// A report data source over an open dataset. The dataset's cursor is the report's cursor: a
// walk moves it. Values are the dataset's, but a number, date or logical field stored blank is
// null, which a report prints as nothing (the dataset reads a blank number as 0 and a blank
// logical as false; the stored record tells them apart); text is converted from the engine's
// ANSI code page to UTF-8. Expressions are compiled against the dataset's work area and
// evaluated on its active record.
// REQUIRES: the dataset is open and outlives the source.
std::unique_ptr<ReportDataSource> MakeDatasetSource(dataset::TTzDbf& table);

}  // namespace rotu::report

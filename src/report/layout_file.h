#pragma once

// Layout files (.QRP): UTF-8 JSON, one property per line, lines ended by CR LF, so that the
// report list's table-name rewriting (rewrite.h) can treat them as lines of text. Tables are
// named by component name ("TB_ARTICULOS"), which is what the rewriting replaces.
//
//   {
//     "Format": "ROTULAN layout",          required, first: tells our files from others
//     "Version": 1,                        files of a newer version are refused
//     "Title": "...",
//     "DataSet": "TB_ARTICULOS",           the table the report walks
//     "PrintIfEmpty": false,
//     "Page": {"Width", "Height", "LeftMargin", "TopMargin", "RightMargin", "BottomMargin"},
//     "LabelSettings": {"Enabled", "LabelWidth", "LabelHeight", "Columns", "Rows", "ColumnGap",
//                       "RowGap", "Order", "FirstLabel", "LabelCount"},
//     "Bands": [{"BandType": "rbDetail", "Height": 139.8, "Controls": [{"Class": ..., ...}]}]
//   }
//
// Every control stores "Class", "Name", "Left", "Top", "Width", "Height" and "Frame", then the
// published properties of its class in a fixed order (layout_file.cpp lists them). Enumerations
// are stored by name ("btEAN13", "r10to25", "taCenter"), colours as numbers (0x00BBGGRR),
// fonts as {"Name", "Size", "Color", "Bold", "Italic", "Underline"}. A property left out takes
// its default; an unknown property, a value of the wrong type or out of range, and anything that
// is not a layout of ours is refused with a message naming the file and the line.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "report/layout.h"

namespace rotu::report {

inline constexpr const char* kLayoutFormatTag = "ROTULAN layout";

// Ranges of the numbers a layout may hold, which the reader enforces and the designer keeps its
// edits within: wide enough for any real sheet, narrow enough that the renderer's arithmetic
// stays far from overflow.
inline constexpr double kMaxCoordinate = 100000;  // design pixels, about 26 metres
inline constexpr double kMaxLineWidth = 1000;     // design pixels (frames and shape pens)
inline constexpr double kMinPageMm = 1;
inline constexpr double kMaxPageMm = 10000;
inline constexpr double kMinLabelMm = 0.1;
inline constexpr int kMaxFontSize = 1000;
inline constexpr int kMaxCharWidth = 10000;
inline constexpr int kMaxGrid = 1000;  // label columns and rows
inline constexpr int kMaxFirstLabel = 1000000;
inline constexpr int kMaxLabelCount = 1000;
inline constexpr size_t kMaxControlsPerBand = 10000;

// Class names as stored.
const char* ControlClassName(ControlClass cls);

// Parses layout text. `file_name` is used in messages only. On failure returns false and sets
// `*error` to "FILE, line N: what".
bool ParseLayout(std::string_view text, const std::string& file_name, Layout* layout,
                 std::string* error);

// The layout as file text (lines ended by CR LF).
std::string FormatLayout(const Layout& layout);

// Reads and parses a layout file; a file that cannot be read gives "FILE: reason".
bool LoadLayoutFile(const std::string& path, Layout* layout, std::string* error);

// Writes the layout to `path` through a temporary file beside it that replaces the old file
// only once it is complete.
bool SaveLayoutFile(const std::string& path, const Layout& layout, std::string* error);

}  // namespace rotu::report

#pragma once

// The catalogue of label sheets the designer offers: the common A4 sheets sold in shops, with
// their makers' product codes and published sizes, and the sheets of gLabels' template files
// when they are installed (Debian package glabels-data). Choosing a sheet sets up the page, its
// margins and the label grid of a layout.

#include <string>
#include <string_view>
#include <vector>

#include "report/layout.h"

namespace rotu::designer {

// One sheet of labels: `columns` x `rows` labels of one size, the first one `left_margin`,
// `top_margin` from the sheet's top left corner, `column_gap` and `row_gap` between them. All
// sizes in millimetres.
struct LabelSheet {
  std::string maker;  // "Avery Zweckform"
  std::string code;   // the maker's product code, "3474"
  std::string description;
  std::string paper = "A4";
  double paper_width = 210;
  double paper_height = 297;
  double label_width = 0;
  double label_height = 0;
  int columns = 1;
  int rows = 1;
  double left_margin = 0;
  double top_margin = 0;
  double column_gap = 0;
  double row_gap = 0;
  // "" for the sheets built into the program; the template file a gLabels sheet comes from.
  std::string source;

  int labels() const { return columns * rows; }
  // "Avery Zweckform 3474: 70 x 37 mm, 24 etiquetas (3 x 8)", the millimetres with
  // `decimal_separator` (display text).
  std::string Title(char decimal_separator) const;
  // Whether the labels lie on the sheet, inside the ranges a layout holds.
  bool Fits() const;
};

// The sheets built into the program, by maker and code.
const std::vector<LabelSheet>& BuiltInSheets();

// Paper sizes of gLabels' files by name ("A4", "US-Letter"): width and height in millimetres.
struct PaperSize {
  std::string id;
  double width = 0;
  double height = 0;
};
// The paper sizes of a gLabels "paper-sizes.xml" text, after the common ones built in.
std::vector<PaperSize> ParsePaperSizes(std::string_view xml);

// The sheets of one gLabels template file's text: rectangular, round and elliptic labels laid
// out in one regular grid on paper of a known size (a template that repeats another under
// another product code comes out as its own sheet). Templates of other shapes and layouts are
// passed over. False with a reason when the text is not a gLabels template file.
bool ParseGlabelsTemplates(std::string_view xml, const std::vector<PaperSize>& papers,
                           const std::string& source, std::vector<LabelSheet>* sheets,
                           std::string* error);

// The folders gLabels' template files are installed in.
std::vector<std::string> GlabelsTemplateFolders();

// The whole catalogue: the built-in sheets, then those of the template files in `folders`
// ("*-templates.xml", with the folder's "paper-sizes.xml") that are not built in, ordered by
// maker and code. Files that cannot be read are passed over.
std::vector<LabelSheet> LabelCatalogue(const std::vector<std::string>& folders);

// Sets `layout` up for printing on `sheet`: the paper, margins that put the first label where
// the sheet has it, the label grid (the first label position and the labels per record are
// kept), and a detail band of the label's height.
void ApplySheet(const LabelSheet& sheet, report::Layout* layout);

// The sheet of `catalogue` whose paper and labels `layout` has, or -1.
int FindSheet(const std::vector<LabelSheet>& catalogue, const report::Layout& layout);

}  // namespace rotu::designer

#pragma once

// Fixtures for the report tests: tables held in memory, pages kept as images, and the
// independent tools that read our output back (zbarimg decodes barcodes, pdftotext finds where
// words are on a PDF page).

#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/data_source.h"
#include "report/page_output.h"
#include "support/rotu_run.h"

namespace rotu::report::testing {

// A table of records in memory.
class MemorySource : public ReportDataSource {
 public:
  MemorySource(std::vector<FieldInfo> fields, std::vector<std::vector<FieldValue>> rows)
      : fields_(std::move(fields)), rows_(std::move(rows)) {}

  bool First() override {
    position_ = 0;
    return true;
  }
  bool Next() override {
    ++position_;
    return true;
  }
  bool GoTo(int32_t recno) override {
    position_ = static_cast<size_t>(recno - 1);
    return true;
  }
  bool Eof() const override { return position_ >= rows_.size(); }
  int32_t RecNo() const override { return static_cast<int32_t>(position_ + 1); }
  const std::vector<FieldInfo>& Fields() const override { return fields_; }
  int FieldIndex(std::string_view name) const override;
  FieldValue Value(int index) override {
    return Eof() ? FieldValue::Null() : rows_[position_][static_cast<size_t>(index)];
  }
  std::unique_ptr<ReportExpression> Compile(const std::string&, std::string* error) override {
    *error = "no expressions over tables in memory";
    return nullptr;
  }
  const std::string& LastError() const override { return error_; }

 private:
  std::vector<FieldInfo> fields_;
  std::vector<std::vector<FieldValue>> rows_;
  size_t position_ = 0;
  std::string error_;
};

// Tables in memory by component name.
class MemoryRegistry : public TableRegistry {
 public:
  void Add(const std::string& component, std::unique_ptr<ReportDataSource> source) {
    tables_[component] = std::move(source);
  }
  ReportDataSource* Find(const std::string& component, std::string* error) override {
    const auto it = tables_.find(component);
    if (it == tables_.end()) {
      *error = "there is no table component named " + component;
      return nullptr;
    }
    it->second->First();
    return it->second.get();
  }

 private:
  std::map<std::string, std::unique_ptr<ReportDataSource>> tables_;
};

// Pages kept in memory as images, at 96 dots per inch: one device pixel per design pixel.
class ImagePages : public PageOutput {
 public:
  QPainter* BeginPage(const PageSetup& page, std::string* error) override;
  bool EndPage(std::string*) override {
    painter_.end();
    return true;
  }
  bool Finish(std::string*) override {
    finished_ = true;
    return true;
  }
  double dpi() const override { return 96; }
  int pages() const override { return static_cast<int>(images_.size()); }

  const std::vector<QImage>& images() const { return images_; }
  bool finished() const { return finished_; }

 private:
  std::vector<QImage> images_;
  QPainter painter_;
  bool finished_ = false;
};

// `rotu` run: its exit status and what it printed (support/rotu_run.h says where it runs).
using RotuRun = ::rotu::testing::RotuResult;
inline RotuRun Rotu(const std::vector<std::string>& args) {
  return ::rotu::testing::RunRotu(args);
}

// The full path of a program on PATH, or "".
std::string FindOnPath(const std::string& program);

// Runs a shell command; its standard output.
std::string Capture(const std::string& command);

// zbarimg's reading of each image file, in the order given: the decoded symbols as "TYPE:data"
// lines (empty when nothing was found).
std::vector<std::vector<std::string>> DecodeImages(const std::vector<std::string>& files);

// A word pdftotext found, with its box in points from the page's top left corner.
struct PdfWord {
  int page = 0;  // from 1
  double x_min = 0;
  double y_min = 0;
  double x_max = 0;
  double y_max = 0;
  std::string text;
};
std::vector<PdfWord> PdfWords(const std::string& pdf);

}  // namespace rotu::report::testing

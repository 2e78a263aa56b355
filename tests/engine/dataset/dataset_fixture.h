#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/dataset/tzdbf.h"
#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/dbf_fixture.h"
#include "engine/table/engine.h"
#include "engine/table/messages.h"
#include "support/temp_dir.h"

namespace rotu::dataset {

// Values in test failures as their kind and text.
inline void PrintTo(const FieldValue& value, std::ostream* out) {
  static constexpr const char* kKinds[] = {"null", "text", "integer", "double", "bool", "date"};
  *out << kKinds[static_cast<int>(value.kind())];
  if (!value.is_null()) *out << " \"" << value.ToString() << "\"";
}

}  // namespace rotu::dataset

namespace rotu::dataset::testing {

// The messages the dataset layer shows, the progress windows it opens and the terminations it
// asks for, recorded.
class RecordingMessages : public engine::MessageService {
 public:
  class View : public engine::ProgressView {
   public:
    explicit View(std::vector<std::string>* shown) : shown_(shown) {}
    void ShowText(const std::string& text) override { shown_->push_back(text); }

   private:
    std::vector<std::string>* shown_;
  };
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::unique_ptr<engine::ProgressView> CreateProgress(const std::string& caption) override {
    captions.push_back(caption);
    return std::make_unique<View>(&shown);
  }
  void RequestTermination() override { ++terminations; }

  std::vector<std::string> messages;
  std::vector<std::string> captions;
  std::vector<std::string> shown;
  int terminations = 0;
};

// An engine as the program starts one (expression and index engines installed) with error
// reporting off, so failures come back as the dataset layer's exceptions; a temporary folder.
class DatasetTest : public ::testing::Test {
 protected:
  DatasetTest() {
    engine::InstallExpressionEngine(engine);
    engine::InstallIndexEngine(engine);
    engine.SetMessageService(&messages);
    engine.ErrorReportingOff();
    engine.today = [] { return platform::LocalDate{2026, 3, 31}; };
  }

  // A table file written byte by byte (records given with their deletion flag).
  std::string WriteTable(const std::string& name,
                         const std::vector<engine::testing::RawField>& fields,
                         const std::vector<std::string>& records, uint8_t version = 0x03) {
    const std::string path = dir.File(name);
    rotu::testing::WriteAll(path, engine::testing::BuildTable(version, fields, records));
    return path;
  }

  std::unique_ptr<TTzDbf> Dataset(const std::string& file, const std::string& name = "") {
    auto ds = std::make_unique<TTzDbf>(engine, name);
    ds->SetDbfFileName(file);
    return ds;
  }

  // Record numbers of a First / Next walk.
  static std::vector<int32_t> Walk(TTzDbf& ds) {
    std::vector<int32_t> seen;
    for (ds.First(); !ds.Eof(); ds.Next())
      seen.push_back(ds.RecNo());
    return seen;
  }

  // The bytes of record n (deletion flag included) as stored.
  static std::string StoredRecord(const std::string& path, int n) {
    const std::vector<uint8_t> bytes = rotu::testing::ReadAll(path);
    const size_t header = bytes[8] | (bytes[9] << 8);
    const size_t length = bytes[10] | (bytes[11] << 8);
    const size_t at = header + (static_cast<size_t>(n) - 1) * length;
    if (at + length > bytes.size()) return "";
    return std::string(bytes.begin() + static_cast<long>(at),
                       bytes.begin() + static_cast<long>(at + length));
  }

  rotu::testing::TempDir dir;
  RecordingMessages messages;
  engine::Engine engine;
};

}  // namespace rotu::dataset::testing

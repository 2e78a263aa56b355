#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/tzdbf.h"
#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "engine/table/messages.h"
#include "platform/codepage.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace rotu::shell::testing {

using rotu::testing::RecordingMessages;

// An engine as the program starts one, with error reporting off so that failures come back as
// the dataset layer's exceptions; an application folder "app/" with its data folder
// "app/datos/" (not created).
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    engine::InstallExpressionEngine(engine);
    engine::InstallIndexEngine(engine);
    engine.SetMessageService(&messages);
    engine.ErrorReportingOff();
    engine.today = [] { return platform::LocalDate{2026, 3, 31}; };
    std::filesystem::create_directory(app_folder);
  }

  void MakeDataFolder() { std::filesystem::create_directories(data_folder); }
  static void WriteText(const std::string& path, const std::string& text) {
    rotu::testing::WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
  }
  static std::string ReadText(const std::string& path) {
    const auto bytes = rotu::testing::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  // A main window linked to the articles of the data folder (created), as at start-up.
  std::unique_ptr<MainWindow> LinkedMain(const std::vector<std::string>& args = {}) {
    MakeDataFolder();
    auto main = std::make_unique<MainWindow>(engine, app_folder);
    main->FormCreate(args);
    return main;
  }

  // Appends a record to an open table: field name and text value (the dataset converts).
  static void AddRecord(dataset::TTzDbf& table,
                        const std::vector<std::pair<std::string, std::string>>& values) {
    table.Append();
    for (const auto& [field, value] : values)
      table.FieldByName(field).SetAsString(value);
    ASSERT_TRUE(table.Post());
  }

  // Values of one field over a First / Next walk.
  static std::vector<std::string> Column(dataset::TTzDbf& table, const std::string& field) {
    std::vector<std::string> values;
    for (table.First(); !table.Eof(); table.Next())
      values.push_back(table.FieldByName(field).AsString());
    return values;
  }

  rotu::testing::TempDir dir;
  const std::string app_folder = dir.File("app/");
  const std::string data_folder = dir.File("app/datos");
  RecordingMessages messages;
  engine::Engine engine;
};

}  // namespace rotu::shell::testing

#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rotu::shell {

// "ROTU.INI" in the application folder: section "Datos", keys "Ubicacion Datos" (the POS data
// folder) and "Ubicacion Externa_1" to "Ubicacion Externa_8" (the independent files). Written
// as plain INI text (keys contain blanks; other programs read the file), with CR LF lines.
struct RotuIni {
  std::string data_folder;
  std::array<std::string, 8> external{};
};

inline constexpr const char* kIniFileName = "ROTU.INI";

// Reads the file; a missing file, section or key reads as empty text.
RotuIni ReadRotuIni(const std::string& path);
// Writes all nine keys (values trimmed), keeping every other line of the file as it was.
// Returns false when the file cannot be written.
bool WriteRotuIni(const std::string& path, const RotuIni& ini);

// How the program was started (its command-line argument).
enum class StartMode { kArticleFile, kPurchaseModule, kCustomerFile, kSupplierFile, kNothing };

struct CommandLine {
  StartMode mode = StartMode::kArticleFile;
  std::string mode_code;   // characters 1..3 of the argument, untrimmed
  std::string table_code;  // characters 5..7, untrimmed
};

// No argument: the articles; one argument "KTB" with table code "", "CLI" or "PRV" (codes
// trimmed, compared exactly): the purchase module, the customers or the suppliers; anything
// else, or two or more arguments: nothing linked.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The main window's status text for a local date and time: " Hoy es lunes, 31 de marzo del
// 2014, y son las 03:05 PM" with the weekday and month names of `locale` (an installed locale
// name such as "es_ES.UTF-8"; Spanish names when it is empty or not installed).
struct LocalDateTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;  // 0..23
  int minute = 0;
  int weekday = 0;  // 0 = Sunday
};
std::string StatusText(const LocalDateTime& when, std::string_view locale);
LocalDateTime Now();

}  // namespace rotu::shell

/*
 * Reads and rewrites the [Datos] section of ROTU.INI, turns the command-line argument into a start
 * mode, and builds the main window's date status text. ReadLines feeds both INI functions with
 * lines stripped of their CR. IsSection and KeyOf classify each line, and KeyName maps indexes
 * 0..8 to the nine key names. Writing keeps every other line, replaces matching keys in place, and
 * inserts missing keys before the section's trailing blank lines. The whole file is then replaced,
 * with CR LF line endings.
 */
#include "shell/config.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/regional.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace rotu::shell {
namespace {

// What is trimmed off names and values: lines end with CR LF, and a stray CR goes with the
// blanks.
constexpr std::string_view kIniBlanks = " \t\r";

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // If the file is missing or unreadable the stream fails, getline reads nothing, and the result
  // is an empty list.
  std::ifstream in(platform::ResolveExistingPath(path), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsSection(std::string_view line, std::string* name) {
  const std::string t = platform::Trim(line, kIniBlanks);
  // "[ Datos ]" gives the name "Datos"; "[]" is a section with an empty name.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *name = platform::Trim(std::string_view(t).substr(1, t.size() - 2), kIniBlanks);
  return true;
}

// "key=value" lines, keys compared without regard to case as Windows does.
bool KeyOf(std::string_view line, std::string* key, std::string* value) {
  // The line is split at the first '=', so "a=b=c" gives key "a" and value "b=c". A key that is
  // empty or starts with ';' marks a comment or junk line.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  *key = platform::Trim(line.substr(0, eq), kIniBlanks);
  *value = platform::Trim(line.substr(eq + 1), kIniBlanks);
  return !key->empty() && key->front() != ';';
}

std::string KeyName(int index) {
  // 0 gives "Ubicacion Datos" and 3 gives "Ubicacion Externa_3".
  return index == 0 ? "Ubicacion Datos" : "Ubicacion Externa_" + std::to_string(index);
}

// Indexed by weekday with 0 as Sunday, and by month minus one.
constexpr const char* kSpanishWeekdays[] = {"domingo", "lunes",   "martes", "miércoles",
                                            "jueves",  "viernes", "sábado"};
constexpr const char* kSpanishMonths[] = {"enero",      "febrero", "marzo",     "abril",
                                          "mayo",       "junio",   "julio",     "agosto",
                                          "septiembre", "octubre", "noviembre", "diciembre"};

}  // namespace

RotuIni ReadRotuIni(const std::string& path) {
  RotuIni ini;
  std::string section;
  // Every [Datos] section is read, and each matching line assigns, so the last occurrence of a key
  // wins.
  for (const std::string& line : ReadLines(path)) {
    std::string name;
    if (IsSection(line, &name)) {
      section = name;
      continue;
    }
    std::string key;
    std::string value;
    if (!platform::EqualsIgnoreCase(section, "Datos") || !KeyOf(line, &key, &value)) continue;
    // i = 0 is the data folder, and i = 1..8 fill external[0..7].
    for (int i = 0; i <= 8; ++i) {
      if (!platform::EqualsIgnoreCase(key, KeyName(i))) continue;
      (i == 0 ? ini.data_folder : ini.external[static_cast<size_t>(i - 1)]) = value;
    }
  }
  return ini;
}

bool WriteRotuIni(const std::string& path, const RotuIni& ini) {
  std::vector<std::string> lines = ReadLines(path);
  std::vector<std::string> values = {platform::Trim(ini.data_folder, kIniBlanks)};
  for (const std::string& e : ini.external)
    values.push_back(platform::Trim(e, kIniBlanks));
  std::vector<bool> written(9, false);
  // Replace the keys where they are; add the missing ones at the end of the section.
  std::string section;
  size_t section_end = lines.size();
  bool have_section = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (IsSection(lines[i], &name)) {
      // A header that follows a [Datos] section ends that section. A later [Datos] header resets
      // the end, so missing keys go into the last [Datos] section.
      if (have_section && section_end == lines.size()) section_end = i;
      section = name;
      if (platform::EqualsIgnoreCase(name, "Datos")) {
        have_section = true;
        section_end = lines.size();
      }
      continue;
    }
    std::string key;
    std::string value;
    if (!platform::EqualsIgnoreCase(section, "Datos") || !KeyOf(lines[i], &key, &value)) continue;
    for (int k = 0; k <= 8; ++k) {
      if (platform::EqualsIgnoreCase(key, KeyName(k))) {
        // Written back with the canonical spelling of the key and no blanks around '='. Duplicate
        // keys are each rewritten.
        lines[i] = KeyName(k) + "=" + values[static_cast<size_t>(k)];
        written[static_cast<size_t>(k)] = true;
      }
    }
  }
  std::vector<std::string> missing;
  for (int k = 0; k <= 8; ++k) {
    if (!written[static_cast<size_t>(k)])
      missing.push_back(KeyName(k) + "=" + values[static_cast<size_t>(k)]);
  }
  // With no [Datos] section, a header is appended at the end and the missing keys follow it.
  if (!have_section) {
    lines.push_back("[Datos]");
    section_end = lines.size();
  }
  // Before trailing blank lines of the section.
  while (section_end > 0 && platform::Trim(lines[section_end - 1], kIniBlanks).empty())
    --section_end;
  // When nothing is missing, an empty range is inserted and the lines stay unchanged.
  lines.insert(lines.begin() + static_cast<long>(section_end), missing.begin(), missing.end());
  std::ostringstream text;
  for (const std::string& line : lines)
    text << line << "\r\n";
  // Replaced whole: a failure leaves the old file as it was (Windows cannot rename over it).
  return platform::ReplaceFileContents(platform::ResolveExistingPath(path), text.str()) ==
         platform::kOk;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  if (args.empty()) return line;
  line.mode = StartMode::kNothing;
  if (args.size() != 1) return line;
  const std::string& argument = args[0];
  // Example: "KTB CLI" gives mode_code "KTB" and table_code "CLI", which means customers. The
  // fourth character is never checked.
  line.mode_code = argument.substr(0, 3);
  // For "KTB", or any argument of four characters or fewer, table_code is "", which means the
  // purchase module.
  line.table_code = argument.size() > 4 ? argument.substr(4, 3) : "";
  if (platform::Trim(line.mode_code, kIniBlanks) != "KTB") return line;
  const std::string table = platform::Trim(line.table_code, kIniBlanks);
  if (table.empty()) line.mode = StartMode::kPurchaseModule;
  if (table == "CLI") line.mode = StartMode::kCustomerFile;
  // Any other table code after "KTB" leaves kNothing in place.
  if (table == "PRV") line.mode = StartMode::kSupplierFile;
  return line;
}

std::string StatusText(const LocalDateTime& when, std::string_view locale) {
  std::string weekday = kSpanishWeekdays[when.weekday % 7];
  // (month + 11) % 12 maps months 1..12 to indexes 0..11, so 12 becomes 11.
  std::string month = kSpanishMonths[(when.month + 11) % 12];
  if (!locale.empty()) {
    std::string local_weekday = platform::WeekdayName(std::string(locale), when.weekday);
    std::string local_month = platform::MonthName(std::string(locale), when.month);
    // Localized names are used only if both the weekday and the month are found; otherwise both
    // stay Spanish.
    if (!local_weekday.empty() && !local_month.empty()) {
      weekday = std::move(local_weekday);
      month = std::move(local_month);
    }
  }
  // Hour 0 shows as 12 AM and hour 15 as 03 PM, so 15:05 becomes "03:05 PM".
  const int hour12 = when.hour % 12 == 0 ? 12 : when.hour % 12;
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d %s", hour12, when.minute,
                when.hour < 12 ? "AM" : "PM");
  // The format "\" Hoy es \" dddd, d \" de\" mmmm \" del\" yyyy, \" y son las \" hh:mm AM/PM":
  // literal parts copied, the blanks and commas between them kept.
  return " Hoy es  " + weekday + ", " + std::to_string(when.day) + "  de " + month + "  del " +
         std::to_string(when.year) + ",  y son las  " + time;
}

LocalDateTime Now() {
  const platform::LocalTime now = platform::Now();
  return LocalDateTime{now.date.year, now.date.month, now.date.day,
                       now.hour,      now.minute,     now.weekday};
}

}  // namespace rotu::shell

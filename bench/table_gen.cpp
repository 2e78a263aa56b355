/*
 * Generates benchmark dBASE tables of made-up shop articles and offers timing and memory probes
 * for the benchmarks. GenerateArticles lets the engine create an empty table and read back its
 * header. It then writes the records itself with stdio, right after the header. Last it writes the
 * end marker and the record count into the prolog. All values come from a seeded xorshift
 * generator, so the same seed and field list always give the same file. PrintedMessages sends
 * engine messages to stderr instead of showing them.
 */
#include "table_gen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

#include "engine/table/engine.h"
#include "platform/codepage.h"
#include "platform/coding.h"

namespace rotu::bench {
namespace {

// A small, fast, deterministic generator (xorshift).
class Random {
 public:
  // Multiplying and adding 1 spreads nearby seeds apart and turns seed 0 into state 1; a zero
  // state would make xorshift return 0 forever.
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // n must be positive, since n of 0 divides by zero; the result runs from 0 to n-1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

const char* const kNouns[] = {"Aceite",    "Azúcar",   "Café",    "Jamón",  "Turrón",
                              "Piña",      "Galletas", "Atún",    "Leche",  "Queso",
                              "Chorizo",   "Vino",     "Cerveza", "Arroz",  "Lentejas",
                              "Garbanzos", "Miel",     "Limón",   "Champú", "Jabón"};
const char* const kAdjectives[] = {"ecológico",  "de oliva",   "en almíbar", "integral", "añejo",
                                   "serrano",    "desnatada",  "tostado",    "ibérico",  "extra",
                                   "de montaña", "sin gluten", "con sal",    "natural"};
const char* const kSizes[] = {"250 g", "500 g", "1 kg", "1 l", "75 cl", "6 uds", "330 ml", "2 kg"};

// Pads the last twelve decimal digits of body with zeros and appends the check digit. Digits get
// weights 1 and 3 in turn. For example, body 841000000007 sums to 8+12+1+21=42, so the check digit
// is (10-2)%10=8, giving "8410000000078".
std::string Ean13(uint64_t body) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%012llu",
                static_cast<unsigned long long>(body % 1000000000000ull));
  int sum = 0;
  for (int i = 0; i < 12; ++i)
    sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  digits[12] = static_cast<char>('0' + (10 - sum % 10) % 10);
  digits[13] = '\0';
  return digits;
}

// Text longer than the field is cut at f.length. Right-aligned values get spaces in front.
// Left-aligned ones rely on the record already being blank after them. The offset and length must
// lie inside record.
void Put(std::vector<uint8_t>& record, const engine::FieldDesc& f, const std::string& text,
         bool right_align) {
  std::string value = text.substr(0, f.length);
  if (right_align) value.insert(0, f.length - value.size(), ' ');
  std::copy(value.begin(), value.end(), record.begin() + f.offset);
}

// The width is the field length and the precision its decimals. For example, 12.25 in N(8,2) gives
// "   12.25". A wider result is cut by Put.
std::string Number(double value, const engine::FieldDesc& f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", f.length, f.decimals, value);
  return buf;
}

}  // namespace

std::vector<engine::FieldDef> ArticleFields() {
  return {{"codigo", 'N', 6, 0},     {"r_codigo", 'C', 6, 0},    {"referencia", 'C', 13, 0},
          {"ref_secun", 'C', 13, 0}, {"descripcio", 'C', 80, 0}, {"familia", 'N', 3, 0},
          {"d_fam", 'C', 50, 0},     {"iva", 'N', 1, 0},         {"costo_eu", 'N', 9, 2},
          {"costoi_eu", 'N', 9, 2},  {"pvp_eu", 'N', 9, 2},      {"pvp0_eu", 'N', 9, 2},
          {"pvp1_eu", 'N', 9, 2},    {"pvp2_eu", 'N', 9, 2},     {"pvp3_eu", 'N', 9, 2},
          {"pvp4_eu", 'N', 9, 2},    {"pvp5_eu", 'N', 9, 2},     {"pvpn1_eu", 'N', 9, 2},
          {"pvpn2_eu", 'N', 9, 2},   {"pvpn3_eu", 'N', 9, 2},    {"pvpn4_eu", 'N', 9, 2},
          {"pvpn5_eu", 'N', 9, 2},   {"stock_m", 'N', 7, 2},     {"existencia", 'N', 8, 2},
          {"stock_i", 'N', 8, 2},    {"proveedor", 'N', 6, 0},   {"proveedor1", 'N', 6, 0},
          {"proveedor2", 'N', 6, 0}, {"ult_c", 'D', 10, 0},      {"ult_v", 'D', 10, 0},
          {"talla", 'C', 7, 0},      {"color", 'C', 15, 0},      {"medida", 'C', 1, 0},
          {"tara", 'N', 8, 3},       {"etiqueta", 'C', 30, 0},   {"foto", 'C', 50, 0},
          {"notas", 'M', 10, 0},     {"of_inicio", 'D', 10, 0},  {"of_final", 'D', 10, 0},
          {"of_pvp", 'N', 9, 2},     {"of_pvpi", 'N', 9, 2},     {"tipo", 'C', 2, 0},
          {"comision", 'N', 2, 0},   {"ct_1", 'N', 9, 2},        {"ct_1i", 'N', 9, 2},
          {"ct_2", 'N', 9, 2},       {"ct_2i", 'N', 9, 2},       {"ct_3", 'N', 9, 2},
          {"ct_3i", 'N', 9, 2},      {"act_stock", 'C', 1, 0},   {"diseno", 'C', 2, 0}};
}

std::vector<engine::FieldDef> ShortArticleFields() {
  return {{"codigo", 'N', 6, 0},  {"referencia", 'C', 13, 0}, {"descripcio", 'C', 80, 0},
          {"familia", 'N', 3, 0}, {"existencia", 'N', 8, 2},  {"pvp_eu", 'N', 9, 2}};
}

// Returns false if the table cannot be created or reopened, or if a record write or the final
// flush fails.
bool GenerateArticles(const std::string& path, const std::vector<engine::FieldDef>& fields,
                      int32_t count, uint32_t seed) {
  engine::Engine engine;
  engine.ErrorReportingOff();
  engine::DbfFile dbf;
  if (!engine::CreateDBF(engine, dbf, path, fields)) return false;
  // The header as created, then the records written straight after it in large blocks.
  engine::DbfFile header;
  header.file_name = path;
  // Reopening gives the field offsets, header length and record length that the engine actually
  // laid out, which the raw writes below need.
  if (!engine::OpenDbf(engine, header)) return false;
  const std::vector<engine::FieldDesc> descs = header.fields;
  const uint16_t header_length = static_cast<uint16_t>(header.header_length);
  const uint16_t record_length = header.record_length;
  engine::CloseDbf(engine, header);

  // Opened for update without truncation, so the header the engine wrote stays in place.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "r+b"),
                                                      &std::fclose);
  if (!out) return false;
  std::fseek(out.get(), header_length, SEEK_SET);
  Random random(seed);
  // Every description the generator makes, encoded once.
  std::vector<std::string> descriptions;
  // All 20×14×8 = 2240 combinations, converted to code page 850 once rather than for every record.
  for (const char* noun : kNouns) {
    for (const char* adjective : kAdjectives) {
      for (const char* size : kSizes) {
        descriptions.push_back(
            platform::FromUtf8(850, std::string(noun) + " " + adjective + " " + size));
      }
    }
  }
  std::vector<uint8_t> record(record_length, ' ');
  // Random values are drawn in field order, so a different field list gives a different table even
  // with the same seed.
  for (int32_t n = 1; n <= count; ++n) {
    // Clears the previous record, since Put leaves the bytes after a left-aligned value untouched.
    std::fill(record.begin(), record.end(), ' ');
    // The first byte of a record is its deletion flag; about one record in a hundred is marked
    // deleted.
    record[0] = random.Below(100) == 0 ? '*' : ' ';
    const std::string& description =
        descriptions[static_cast<size_t>(random.Below(static_cast<int>(descriptions.size())))];
    const int family = 1 + random.Below(99);
    // Base price from 0.50 to 200.49, drawn once per record and shared by every two-decimal price
    // field.
    const double price = (50 + random.Below(20000)) / 100.0;
    for (const engine::FieldDesc& f : descs) {
      const std::string& name = f.name;
      // Names are matched in upper case; a field matched by none of these branches stays blank.
      if (name == "CODIGO")
        Put(record, f, std::to_string(n), true);
      else if (name == "REFERENCIA")
        Put(record, f, Ean13(8410000000000ull / 10 + static_cast<uint64_t>(n) * 7), false);
      else if (name == "DESCRIPCIO")
        Put(record, f, description, false);
      else if (name == "FAMILIA")
        Put(record, f, std::to_string(family), true);
      else if (name == "D_FAM")
        Put(record, f, "FAMILIA " + std::to_string(family), false);
      else if (name == "IVA")
        Put(record, f, std::to_string(random.Below(3)), true);
      else if (name == "EXISTENCIA")
        Put(record, f, Number(random.Below(60) - 10 + random.Below(4) * 0.25, f), true);
      else if (name == "STOCK_M")
        Put(record, f, Number(random.Below(20), f), true);
      else if (f.type == 'N' && f.decimals == 2)
        Put(record, f, Number(price * (1 + random.Below(30) / 100.0), f), true);
      else if (name == "PROVEEDOR")
        Put(record, f, std::to_string(1 + random.Below(500)), true);
      else if (name == "ULT_C" || name == "ULT_V") {
        char date[40];
        // YYYYMMDD with years 2010 to 2024 and days only up to 28, so every date exists; for
        // example, a draw of 3 for the year gives "2013".
        std::snprintf(date, sizeof date, "20%02d%02d%02d", 10 + random.Below(15),
                      1 + random.Below(12), 1 + random.Below(28));
        Put(record, f, date, false);
      } else if (name == "ACT_STOCK")
        Put(record, f, random.Below(2) ? "S" : "N", false);
    }
    if (std::fwrite(record.data(), 1, record.size(), out.get()) != record.size()) return false;
  }
  // dBASE end-of-file marker after the last record.
  std::fputc(0x1A, out.get());
  // The record count in the prolog.
  uint8_t count_bytes[4];
  platform::StoreLE32(count_bytes, static_cast<uint32_t>(count));
  // The record count sits at offset 4 of the header as a little-endian 32-bit number; it is
  // written last, once all records are out.
  std::fseek(out.get(), 4, SEEK_SET);
  std::fwrite(count_bytes, 1, 4, out.get());
  return std::fflush(out.get()) == 0;
}

// Returns the number after "VmRSS:"; atol skips the spaces and stops at " kB". Gives 0 where the
// file or the line is absent.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void PrintedMessages::ShowMessage(const std::string& ansi_text) {
  // Message text is taken as code page 1252 and converted to UTF-8.
  std::fprintf(stderr, "%s\n", platform::ToUtf8(1252, ansi_text).c_str());
}

double Now() {
  // The steady clock's epoch has no fixed meaning, so only differences between two calls count.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuNow() {
  // Process CPU time from std::clock, which does not grow while the process waits.
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace rotu::bench

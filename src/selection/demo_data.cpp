/*
 * Builds a demo data folder: article, reference, customer and supplier tables created from the
 * shell's table definitions, filled with values drawn from a seeded xorshift generator, then
 * indexed, followed by a sample scanner file. Each table goes through the same order: CreateTable
 * deletes the old files, creates the table and opens it exclusively; a loop of ClearRecord, Record
 * setters and Append fills it; Finish builds its tags and closes it. One `ok` flag is shared by
 * every step, so the first failure skips all later steps and leaves its engine text in `*error`.
 * Engine error reporting is off from the seed onward and is restored before any return.
 */
#include "selection/demo_data.h"

#include <cstdio>

#include "engine/index/index_engine.h"
#include "engine/table/dates.h"
#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/memo.h"
#include "engine/table/workarea.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "selection/scanner_file.h"
#include "shell/pos_tables.h"

namespace rotu::selection {
namespace {

using engine::Engine;
using shell::FindTable;
using shell::TableDefinition;

// Deterministic choices (xorshift), so the demo folder is the same on every machine.
class Random {
 public:
  // For seed 0 the state starts at 7 rather than 0; a xorshift state of zero would stay zero
  // forever.
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 7) {}
  // Each call changes the state in place, so every value depends on the seed and on how many calls
  // came before. Adding or reordering a draw in MakeDemoData changes every later record.
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Maps the next value into 0 to n-1 by remainder, so n must be positive. Example: Next() gives
  // 17 and n is 6, so the result is 5.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

// The product index also picks the family (1 + product % 8) and the reference's third and fourth
// digits (10 + product, 10 to 33).
const char* const kProducts[] = {"Aceite de oliva virgen extra",
                                 "Azúcar moreno de caña",
                                 "Café molido natural",
                                 "Jamón serrano loncheado",
                                 "Turrón de Jijona",
                                 "Piña en almíbar",
                                 "Galletas María",
                                 "Atún en aceite",
                                 "Leche semidesnatada",
                                 "Queso manchego curado",
                                 "Chorizo ibérico",
                                 "Vino tinto crianza",
                                 "Cerveza sin alcohol",
                                 "Arroz bomba",
                                 "Lentejas pardinas",
                                 "Garbanzos cocidos",
                                 "Miel de azahar",
                                 "Limón de Murcia",
                                 "Champú anticaspa",
                                 "Jabón de Castilla",
                                 "Espárragos blancos",
                                 "Mermelada de melocotón",
                                 "Pimentón de la Vera",
                                 "Ñoras secas"};
const char* const kSizes[] = {"250 g", "500 g", "1 kg", "1 l", "75 cl", "6 uds", "330 ml", "2 kg"};
const char* const kFamilies[] = {"Alimentación", "Bebidas",     "Droguería", "Conservas",
                                 "Lácteos",      "Charcutería", "Dulces",    "Frutería"};
// Two empty entries leave the colour blank for about a third of the articles.
const char* const kColors[] = {"", "", "Rojo", "Azul", "Blanco", "Negro"};
const char* const kNames[] = {
    "Bar La Esquina",       "Restaurante El Olivo", "Ana Martínez Peña",  "José Luis Ibáñez",
    "Comercial Núñez S.L.", "Farmacia Ortega",      "Panadería San José", "Frutas Hermanos López",
    "Café Central",         "María Ángeles Muñoz",  "Hotel Las Dunas",    "Supermercado Álvarez"};
const char* const kSupplierNames[] = {"Distribuciones Gómez S.A.", "Aceites del Sur S.L.",
                                      "Bodegas Rioja Alta",        "Lácteos Asturianos",
                                      "Conservas Cantábricas",     "Droguería Industrial Pérez"};
const char* const kStreets[] = {"C/ Mayor", "Avda. de la Constitución", "Pza. de España",
                                "C/ Real",  "Ronda de Triana",          "C/ Alcalá"};
const char* const kTowns[][2] = {{"Sevilla", "Sevilla"},   {"Madrid", "Madrid"},
                                 {"Valencia", "Valencia"}, {"Córdoba", "Córdoba"},
                                 {"Málaga", "Málaga"},     {"A Coruña", "A Coruña"}};

// Each definition line is "NAME, T, length, decimals". A line that does not yield all four values
// is skipped without notice. Example: "CODIGO, N, 7, 0" gives {CODIGO, 'N', 7, 0}. The name stops
// at the first comma and takes at most 31 characters.
std::vector<engine::FieldDef> FieldDefs(const TableDefinition& table) {
  std::vector<engine::FieldDef> defs;
  for (const std::string& line : table.fields) {
    char name[32] = {};
    char type = 'C';
    int length = 0;
    int decimals = 0;
    if (std::sscanf(line.c_str(), "%31[^,], %c, %d, %d", name, &type, &length, &decimals) == 4) {
      defs.push_back({name, type, length, decimals});
    }
  }
  return defs;
}

// index_list holds pairs: a tag header line, then that tag's FOR condition; a lone last line is
// ignored. The header is read at fixed offsets after the name. Example: "CODIGO,F,T,CODIGO" gives
// the name CODIGO, not descending (F at name+1), unique (T at name+3) and the expression CODIGO
// (from name+5). The format therefore allows no spaces.
std::vector<engine::TagDef> TagDefs(const TableDefinition& table) {
  std::vector<engine::TagDef> tags;
  for (size_t i = 0; i + 1 < table.index_list.size(); i += 2) {
    const std::string& line = table.index_list[i];
    engine::TagDef tag;
    tag.name = line.substr(0, line.find(','));
    tag.descending = line[tag.name.size() + 1] == 'T';
    tag.unique = line[tag.name.size() + 3] == 'T';
    tag.expression = line.substr(tag.name.size() + 5);
    tag.for_condition = table.index_list[i + 1];
    tags.push_back(tag);
  }
  return tags;
}

// Typed values into the current record by field name (text given as UTF-8).
class Record {
 public:
  // Binds to the work area that is current when it is built, so build it after the table is open
  // and ClearRecord has run.
  explicit Record(Engine& engine) : engine_(engine), area_(*engine::CurrentWorkArea(engine)) {}

  // A field the table lacks (FieldNo 0) is ignored. The text is converted from UTF-8 to the
  // engine's ANSI code page.
  void Text(const char* field, const std::string& utf8) {
    if (const int n = engine::FieldNo(engine_, field)) {
      area_.typed.SetText(n, platform::FromUtf8(engine_.codepages().ansi(), utf8), 255);
    }
  }
  // A field with decimals takes the double. Any other field takes it truncated to int32, so 2.5
  // becomes 2.
  void Number(const char* field, double value) {
    const int n = engine::FieldNo(engine_, field);
    if (n == 0) return;
    if (engine::FieldDec(engine_, n) > 0) {
      area_.typed.SetDouble(n, value);
    } else {
      area_.typed.SetInteger(n, static_cast<int32_t>(value));
    }
  }
  // Turns YYYYMMDD into the date text the engine's date settings call for.
  void Date(const char* field, const std::string& yyyymmdd) {
    if (const int n = engine::FieldNo(engine_, field)) {
      area_.typed.SetText(n, engine::DtosToDtoc(engine_.settings.dates, yyyymmdd), 10);
    }
  }
  void Logical(const char* field, bool value) {
    if (const int n = engine::FieldNo(engine_, field)) area_.typed.SetLogical(n, value);
  }
  // A missing field counts as success. The text is written starting from the block number the
  // field already holds, and the block WriteMemo returns is stored back into the field. False only
  // when the write fails.
  bool Memo(const char* field, const std::string& utf8) {
    const int n = engine::FieldNo(engine_, field);
    if (n == 0) return true;
    int32_t block = 0;
    const std::string text = platform::FromUtf8(engine_.codepages().ansi(), utf8);
    if (!engine::WriteMemo(engine_, area_.typed.Integer(n), text, engine::WantedTextState(engine_),
                           &block)) {
      return false;
    }
    area_.typed.SetInteger(n, block);
    return true;
  }

 private:
  Engine& engine_;
  engine::WorkArea& area_;
};

// Creates the table of a component in the folder and opens it for exclusive use in area 1.
bool CreateTable(Engine& engine, const std::string& folder, const TableDefinition& table,
                 std::string* error) {
  // The .dbt and .mdx files are deleted with the .dbf so that the new table does not pick up an
  // old memo or index file.
  const std::string path = platform::JoinPath(folder, table.file);
  for (const char* ext : {"dbf", "dbt", "mdx"}) {
    platform::DeleteFile(platform::ChangeExtension(path, ext));
  }
  engine.settings.memo_type = 0x8B;
  engine::DbfFile created;
  if (!engine::CreateDBF(engine, created, path, FieldDefs(table)) ||
      !engine::USE(engine, path + " EXCLUSIVE")) {
    *error = engine.LastErrorText();
    return false;
  }
  return true;
}

bool Finish(Engine& engine, const TableDefinition& table, std::string* error) {
  // Builds every tag of the definition, then USE "" closes the table. If either step fails, the
  // engine's error text goes into `*error`.
  const bool ok = engine::MakeIndex(engine, TagDefs(table), "") && engine::USE(engine, "");
  if (!ok) *error = engine.LastErrorText();
  return ok;
}

// Year from_year to from_year+11, month 1 to 12, day 1 to 28, so no month check is needed.
// Example: from 2012 with draws 0, 4 and 9 gives "20120510".
std::string Date(Random& random, int from_year) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d", from_year + random.Below(12),
                1 + random.Below(12), 1 + random.Below(28));
  return text;
}

}  // namespace

// Weights digits 1, 3, 1, 3… from the left, then appends (10 - sum % 10) % 10. The outer % 10
// turns a sum ending in 0 into 0. Example: "840000000000" sums to 8 + 12 = 20, so the check digit
// is 0. Shorter input sums only what it has, and non-digits are not checked.
std::string Ean13(const std::string& twelve_digits) {
  int sum = 0;
  for (size_t i = 0; i < 12 && i < twelve_digits.size(); ++i) {
    sum += (twelve_digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  }
  return twelve_digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

bool MakeDemoData(Engine& engine, const std::string& folder, int articles, std::string* error) {
  // The result of MakeDirectory is not used; checking existence instead also accepts a folder that
  // already exists.
  platform::MakeDirectory(folder);
  if (!platform::DirectoryExists(folder)) {
    *error = "cannot create the folder " + folder;
    return false;
  }
  // Keeps engine failures from showing messages while tables are built; the previous setting
  // returns at the SetErrorReporting call near the end.
  const bool reporting = engine.SetErrorReporting(false);
  // A fixed seed makes every run write the same records.
  Random random(2014);
  std::vector<std::string> references;
  bool ok = true;

  // Articles, with their references in the reference file.
  const TableDefinition& article_table = *FindTable(shell::kArticles);
  ok = CreateTable(engine, folder, article_table, error);
  for (int code = 1; ok && code <= articles; ++code) {
    engine::ClearRecord(engine);
    Record r(engine);
    const int product = random.Below(static_cast<int>(std::size(kProducts)));
    const int family = 1 + product % static_cast<int>(std::size(kFamilies));
    char body[48];
    // Twelve digits: 84, then 10 + product, then the code modulo 10^8 in eight digits. Example:
    // product 0 and code 5 give "841000000005". Ean13 then sums 8 + 12 + 1 + 15 = 36 and appends
    // the check digit 4.
    std::snprintf(body, sizeof body, "84%02d%08d", 10 + product, code % 100000000);
    const std::string reference = Ean13(body);
    // Kept in article order, so reference row i+1 below carries the reference of article code i+1.
    references.push_back(reference);
    r.Number("CODIGO", code);
    r.Text("R_CODIGO", std::to_string(code));
    r.Text("REFERENCIA", reference);
    r.Text("DESCRIPCIO", std::string(kProducts[product]) + " " + kSizes[random.Below(8)]);
    r.Number("FAMILIA", family);
    r.Text("D_FAM", kFamilies[family - 1]);
    r.Number("IVA", random.Below(3));
    // Cost ranges from 0.80 to 30.79; the other prices are fixed multiples of it.
    const double cost = (80 + random.Below(3000)) / 100.0;
    r.Number("COSTO_EU", cost);
    r.Number("COSTOI_EU", cost * 1.21);
    r.Number("PVP_EU", cost * 1.35);
    r.Number("PVP1_EU", cost * 1.30);
    r.Number("PVP2_EU", cost * 1.25);
    r.Number("STOCK_M", random.Below(10));
    // Stock: mostly positive, some zero, a few negative and a few with fractions.
    const int kind = random.Below(20);
    r.Number("EXISTENCIA", kind == 0  ? -random.Below(5) - 1
                           : kind < 3 ? 0
                           : kind < 5 ? random.Below(20) + 0.5
                                      : random.Below(60));
    // 1 to 6, matching the six supplier codes written below.
    r.Number("PROVEEDOR", 1 + random.Below(6));
    r.Date("ULT_C", Date(random, 2012));
    r.Date("ULT_V", Date(random, 2013));
    r.Text("COLOR", kColors[random.Below(6)]);
    r.Text("MEDIDA", "U");
    r.Text("ETIQUETA", "S");
    r.Text("TIPO", "N");
    // Every 17th article gets a memo. A memo failure clears `ok`, so the `ok &&` on the next line
    // skips the Append.
    if (code % 17 == 0)
      ok = r.Memo("NOTAS", "Oferta válida hasta fin de existencias.\r\nAlmacén 2, estantería " +
                               std::to_string(code % 9));
    ok = ok && engine::Append(engine);
    // Every 97th article is appended, then marked deleted, so it stays in the file as a deleted
    // record.
    if (ok && code % 97 == 0) ok = engine::DeleteRec(engine);
  }
  if (ok) ok = Finish(engine, article_table, error);

  const TableDefinition& reference_table = *FindTable(shell::kReferences);
  if (ok) ok = CreateTable(engine, folder, reference_table, error);
  // One reference row per article, including deleted articles, with CODIGO as text.
  for (size_t i = 0; ok && i < references.size(); ++i) {
    engine::ClearRecord(engine);
    Record r(engine);
    r.Text("CODIGO", std::to_string(i + 1));
    r.Text("REFERENCIA", references[i]);
    r.Text("DESCRIPCIO", "Referencia del artículo " + std::to_string(i + 1));
    // The family here cycles with the row number and does not follow the article's own family.
    r.Text("FAMILIA", kFamilies[i % std::size(kFamilies)]);
    ok = engine::Append(engine);
  }
  if (ok) ok = Finish(engine, reference_table, error);

  const TableDefinition& customer_table = *FindTable(shell::kCustomers);
  if (ok) ok = CreateTable(engine, folder, customer_table, error);
  for (int code = 1; ok && code <= 40; ++code) {
    engine::ClearRecord(engine);
    Record r(engine);
    const auto& town = kTowns[random.Below(6)];
    r.Number("CODIGO", code);
    // Codes above 12 reuse the names with the code added, so code 13 becomes "Bar La Esquina 13".
    r.Text("NOMBRE", kNames[(code - 1) % std::size(kNames)] +
                         std::string(code > 12 ? " " + std::to_string(code) : ""));
    r.Text("DOMICILIO",
           std::string(kStreets[random.Below(6)]) + ", " + std::to_string(1 + random.Below(120)));
    r.Text("LOCALIDAD", town[0]);
    r.Text("PROVINCIA", town[1]);
    r.Number("CODPOSTAL", 1000 + random.Below(50000));
    r.Number("TELEFONO", 600000000 + random.Below(99999999));
    char nif[48];
    // Eight digits from 10000000 to 99999999, then a letter drawn from the list at random,
    // independent of the digits.
    std::snprintf(nif, sizeof nif, "%08d%c", 10000000 + random.Below(89999999),
                  "TRWAGMYFPDXBNJZSQVHLCKE"[random.Below(23)]);
    r.Text("NIF", nif);
    r.Number("TARIFA", 1 + random.Below(3));
    r.Date("ULT_COMPRA", Date(random, 2013));
    r.Logical("RUTA_1", random.Below(2) == 0);
    if (code % 9 == 0) ok = r.Memo("NOTAS", "Entregar por la mañana.");
    ok = ok && engine::Append(engine);
  }
  if (ok) ok = Finish(engine, customer_table, error);

  const TableDefinition& supplier_table = *FindTable(shell::kSuppliers);
  if (ok) ok = CreateTable(engine, folder, supplier_table, error);
  for (int code = 1; ok && code <= static_cast<int>(std::size(kSupplierNames)); ++code) {
    engine::ClearRecord(engine);
    Record r(engine);
    // Town and street follow code % 6, so supplier 6 gets the first entry of each list.
    const auto& town = kTowns[code % 6];
    r.Number("CODIGO", code);
    r.Text("NOMBRE", kSupplierNames[code - 1]);
    r.Text("DOMICILIO", std::string(kStreets[code % 6]) + ", " + std::to_string(10 + code));
    r.Text("LOCALIDAD", town[0]);
    r.Text("PROVINCIA", town[1]);
    r.Number("CODPOSTAL", 28000 + code * 11);
    r.Text("NIF", "B" + std::to_string(12345670 + code));
    ok = engine::Append(engine);
  }
  if (ok) ok = Finish(engine, supplier_table, error);
  // Closes whichever table is still open, including one left open by a failed step.
  engine::USE(engine, "");
  engine.SetErrorReporting(reporting);
  if (!ok) return false;

  // The scanner collector's file: three known references with 3, 0, 0.4 and 2.5 units, one
  // repeated, and a reference the reference file does not know. None where this installation
  // has no SQLite to write it with.
  if (!selection::ScannerFilesUnavailable().empty()) return true;
  std::vector<selection::ScannerRow> rows;
  // With fewer than four articles, min clamps the positions to the last reference. With one
  // article, all five rows name reference 0.
  if (!references.empty()) {
    rows.push_back({references[0], 3});
    rows.push_back({references[std::min<size_t>(1, references.size() - 1)], 0});
    rows.push_back({references[std::min<size_t>(2, references.size() - 1)], 0.4});
    rows.push_back({references[std::min<size_t>(3, references.size() - 1)], 2.5});
    rows.push_back({references[0], 1});
  }
  // Article references have 10 to 33 in their third and fourth digits, so this one, with 00,
  // matches no reference row.
  rows.push_back({"8400000000000", 2});
  return selection::WriteScannerFile(platform::JoinPath(folder, selection::kScannerFileName), rows,
                                     error);
}

}  // namespace rotu::selection

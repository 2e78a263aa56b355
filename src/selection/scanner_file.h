#pragma once

#include <string>
#include <vector>

namespace rotu::selection {

// The scanner collector's file: "Recogedor.sql" beside the program, an SQLite 3 database with
// a table TB_SCANNER whose columns REFERENCIA (text) and UNIDADES (a number) the import reads.
inline constexpr const char* kScannerFileName = "Recogedor.sql";

struct ScannerRow {
  std::string reference;  // as stored
  double units = 0;
};

// Reads every row of TB_SCANNER, in the order the database returns them, opening the file
// read-only (a missing file is not created). False, with `*error` set, when the file is missing,
// not a database, or lacks the table or a column.
bool ReadScannerFile(const std::string& path, std::vector<ScannerRow>* rows, std::string* error);

// The number of labels a row stands for: its units rounded to the nearest whole number, a half
// going to the even neighbour (2.5 gives 2, 3.5 gives 4); none below 1.
int ScannedUnits(double units);

// Why scanner files cannot be read or written by this installation ("" when they can): where
// SQLite is loaded at run time, its library may be missing.
std::string ScannerFilesUnavailable();

// Writes a scanner file with these rows (for demo data and tests).
bool WriteScannerFile(const std::string& path, const std::vector<ScannerRow>& rows,
                      std::string* error);

}  // namespace rotu::selection

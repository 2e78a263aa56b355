/*
 * Turns engine error codes into display text. The row table is built by expanding the shared
 * error-code list: each error with a description becomes one row, and bare named codes add none.
 * Lookups scan the rows in order.
 */
#include "engine/table/errors.h"

namespace rotu::engine {
namespace {

struct ErrorRow {
  uint32_t code;
  const char* description;
};

constexpr ErrorRow kErrorRows[] = {
#define ROTU_ERROR(code, description) {code, description},
#define ROTU_NAMED_ERROR(name, code, description) {code, description},
#define ROTU_NAMED_CODE(name, code)
#include "platform/error_codes.def"
#undef ROTU_NAMED_CODE
#undef ROTU_NAMED_ERROR
#undef ROTU_ERROR
};

}  // namespace

const char* ErrorDescription(uint32_t code) {
  if (code == 0) return "";
  for (const ErrorRow& row : kErrorRows) {
    if (row.code == code) return row.description;
  }
  // This range is reached only after the row scan, so a code in 1203..1299 that has its own row
  // keeps that row's description.
  if (code >= 1203 && code <= 1299) return "Network Error";
  return "Undefined error";
}

std::string ErrorText(uint32_t code) {
  if (code == 0) return "";
  return "Error # " + std::to_string(code) + " (" + ErrorDescription(code) + ")";
}

std::string HaltBoxText(const std::string& text, const std::string& detail) {
  return (text + "\r\n" + detail).substr(0, 255);
}

}  // namespace rotu::engine

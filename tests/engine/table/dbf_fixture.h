/*
 * Builds the exact bytes of a small table file for the tests: a 32-byte prolog, 32-byte field
 * descriptors, a terminator, space-padded records and 0x1A.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/coding.h"

namespace rotu::engine::testing {

struct RawField {
  std::string name;
  char type;
  uint8_t length;
  uint8_t decimals = 0;
};

// The bytes of a dBase III/IV table (32-byte descriptors) written the plain way: prolog dated
// 1999-01-02, descriptors, terminator, the records (each given with its deletion flag), 0x1A.
inline std::vector<uint8_t> BuildTable(uint8_t version, const std::vector<RawField>& fields,
                                       const std::vector<std::string>& records) {
  // The prolog, one descriptor per field and the terminator: two fields give 32 + 64 + 1 = 97.
  const size_t header_length = 32 + 32 * fields.size() + 1;
  // One byte for the deletion flag ahead of the fields.
  size_t record_length = 1;
  for (const RawField& f : fields)
    record_length += f.length;
  std::vector<uint8_t> bytes(header_length, 0);
  bytes[0] = version;
  bytes[1] = 99;
  bytes[2] = 1;
  bytes[3] = 2;
  platform::StoreLE32(&bytes[4], static_cast<uint32_t>(records.size()));
  platform::StoreLE16(&bytes[8], static_cast<uint16_t>(header_length));
  platform::StoreLE16(&bytes[10], static_cast<uint16_t>(record_length));
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = &bytes[32 + 32 * i];
    // Names longer than 11 bytes are cut; shorter ones keep the zero fill.
    for (size_t k = 0; k < fields[i].name.size() && k < 11; ++k)
      d[k] = fields[i].name[k];
    d[11] = static_cast<uint8_t>(fields[i].type);
    d[16] = fields[i].length;
    d[17] = fields[i].decimals;
  }
  bytes[header_length - 1] = 0x0D;
  for (const std::string& r : records) {
    std::string padded = r;
    // Each record string starts with its flag byte; a short string is padded with spaces and a
    // long one cut.
    padded.resize(record_length, ' ');
    bytes.insert(bytes.end(), padded.begin(), padded.end());
  }
  bytes.push_back(0x1A);
  return bytes;
}

}  // namespace rotu::engine::testing

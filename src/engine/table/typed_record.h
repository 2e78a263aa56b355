#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/dbf.h"

namespace rotu::engine {

// The current record decoded field by field. Layout: byte 0 is the deletion mark (1 when the
// record is deleted), then each field in order:
//   C          one length byte, then the characters (field length + 1 bytes)
//   D          one length byte, then the date text in the engine's date format (11 bytes)
//   N, F       with decimals: an 8-byte double; without: a signed 32-bit integer
//   L          one byte, 1 for true
//   M          the memo block number as a signed 32-bit integer, 0 for none
// `FieldAddress(n)` is the offset of field n in this layout (0 for n = 0).
class TypedRecord {
 public:
  // Sizes the layout for a field table; the contents become zero.
  void Layout(const std::vector<FieldDesc>& fields);

  size_t size() const { return bytes_.size(); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  // Offset of field n (1-based) in the layout; 0 for n = 0.
  uint16_t FieldAddress(int n) const { return addresses_[static_cast<size_t>(n)]; }
  // Size in the layout of a field of this type, length and decimal count.
  static size_t FieldSize(const FieldDesc& field);

  bool deleted() const { return bytes_[0] != 0; }
  void set_deleted(bool on) { bytes_[0] = on ? 1 : 0; }

  // Accessors by field number (1-based); the caller uses the one matching the field's type.
  std::string_view Text(int n) const;  // C and D
  void SetText(int n, std::string_view text, size_t room);
  double Double(int n) const { return Load<double>(n); }
  void SetDouble(int n, double value) { Store(n, value); }
  int32_t Integer(int n) const { return Load<int32_t>(n); }
  void SetInteger(int n, int32_t value) { Store(n, value); }
  bool Logical(int n) const { return bytes_[FieldAddress(n)] != 0; }
  void SetLogical(int n, bool value) { bytes_[FieldAddress(n)] = value ? 1 : 0; }

 private:
  template <typename T>
  T Load(int n) const {
    T value;
    std::memcpy(&value, bytes_.data() + FieldAddress(n), sizeof value);
    return value;
  }
  template <typename T>
  void Store(int n, T value) {
    std::memcpy(bytes_.data() + FieldAddress(n), &value, sizeof value);
  }

  std::vector<uint8_t> bytes_;
  std::vector<uint16_t> addresses_;
};

}  // namespace rotu::engine

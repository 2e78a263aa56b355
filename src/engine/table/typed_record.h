#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/dates.h"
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
//
// Decoding is deferred: Assign keeps a copy of the raw record and each field is decoded from
// that copy the first time it is read (a scan that only tests a filter, or a copy that reads a
// few fields, decodes nothing else). What a field reads is what decoding the whole record at
// Assign would have given, dates in the date format of that moment included. A field that is
// written is no longer decoded. `data()` decodes every field still pending.
class TypedRecord {
 public:
  // Sizes the layout for a field table; the contents become zero.
  void Layout(const std::vector<FieldDesc>& fields);

  // Shows the raw record `raw` (`length` bytes, the deletion flag first, text already in the
  // engine's code page): the deletion mark at once, the fields when they are first read.
  void Assign(const uint8_t* raw, size_t length, const DateSettings& dates);

  size_t size() const { return bytes_.size(); }
  // The whole layout, every field decoded.
  uint8_t* data() {
    DecodeAll();
    return bytes_.data();
  }
  const uint8_t* data() const {
    DecodeAll();
    return bytes_.data();
  }
  // Offset of field n (1-based) in the layout; 0 for n = 0.
  uint16_t FieldAddress(int n) const { return layout_->addresses[static_cast<size_t>(n)]; }
  // Size in the layout of a field of this type, length and decimal count.
  static size_t FieldSize(const FieldDesc& field);
  // The raw record given to the last Assign (empty before one).
  const std::vector<uint8_t>& assigned_raw() const { return raw_; }

  bool deleted() const { return bytes_[0] != 0; }
  void set_deleted(bool on) { bytes_[0] = on ? 1 : 0; }

  // Accessors by field number (1-based); the caller uses the one matching the field's type.
  std::string_view Text(int n) const;  // C and D
  void SetText(int n, std::string_view text, size_t room);
  double Double(int n) const { return Load<double>(n); }
  void SetDouble(int n, double value) { Store(n, value); }
  int32_t Integer(int n) const { return Load<int32_t>(n); }
  void SetInteger(int n, int32_t value) { Store(n, value); }
  bool Logical(int n) const {
    Ready(n);
    return bytes_[FieldAddress(n)] != 0;
  }
  void SetLogical(int n, bool value) {
    Written(n);
    bytes_[FieldAddress(n)] = value ? 1 : 0;
  }

 private:
  struct FieldLayout {
    std::vector<uint16_t> addresses;  // index n: field n's offset; [0] = 0
    std::vector<FieldDesc> fields;    // index n - 1: field n
    size_t raw_length = 1;            // the raw record bytes the fields cover
  };

  template <typename T>
  T Load(int n) const {
    Ready(n);
    T value;
    std::memcpy(&value, bytes_.data() + FieldAddress(n), sizeof value);
    return value;
  }
  template <typename T>
  void Store(int n, T value) {
    Written(n);
    std::memcpy(bytes_.data() + FieldAddress(n), &value, sizeof value);
  }
  void Ready(int n) const {
    if (pending_count_ != 0 && pending_[static_cast<size_t>(n)] != 0) Decode(n);
  }
  void Written(int n) {
    if (pending_count_ != 0 && pending_[static_cast<size_t>(n)] != 0) {
      pending_[static_cast<size_t>(n)] = 0;
      --pending_count_;
    }
  }
  void Decode(int n) const;
  void DecodeAll() const;

  // Shared by copies: one layout per table.
  std::shared_ptr<const FieldLayout> layout_ =
      std::make_shared<FieldLayout>(FieldLayout{{0}, {}, 1});
  mutable std::vector<uint8_t> bytes_;
  std::vector<uint8_t> raw_;
  DateSettings dates_;
  mutable std::vector<uint8_t> pending_;  // index n: field n still to decode from raw_
  mutable size_t pending_count_ = 0;
};

// The leading whole number of a trimmed text, as many digits as fit in 32 bits (how N fields
// without decimals and memo block numbers decode).
int32_t LeadingInt32(std::string_view text);

}  // namespace rotu::engine

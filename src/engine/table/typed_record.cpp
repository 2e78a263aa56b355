#include "engine/table/typed_record.h"

#include <algorithm>

namespace rotu::engine {

size_t TypedRecord::FieldSize(const FieldDesc& field) {
  switch (field.type) {
    case 'C':
      return field.length + 1u;
    case 'D':
      return 11;
    case 'N':
    case 'F':
      return field.decimals > 0 ? 8 : 4;
    case 'L':
      return 1;
    default:
      return 4;  // M
  }
}

void TypedRecord::Layout(const std::vector<FieldDesc>& fields) {
  addresses_.assign(fields.size() + 1, 0);
  size_t offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    addresses_[i + 1] = static_cast<uint16_t>(offset);
    offset += FieldSize(fields[i]);
  }
  bytes_.assign(offset, 0);
}

std::string_view TypedRecord::Text(int n) const {
  const uint8_t* p = bytes_.data() + FieldAddress(n);
  return std::string_view(reinterpret_cast<const char*>(p + 1), p[0]);
}

void TypedRecord::SetText(int n, std::string_view text, size_t room) {
  uint8_t* p = bytes_.data() + FieldAddress(n);
  const size_t length = std::min({text.size(), room, size_t{255}});
  p[0] = static_cast<uint8_t>(length);
  std::copy_n(text.data(), length, p + 1);
}

}  // namespace rotu::engine

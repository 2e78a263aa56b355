/*
 * Decodes a fixed-width raw table record lazily into a compact typed layout, and parses leading
 * integers. Layout computes each field's offset into a layout shared by copies and sizes the
 * buffers. Assign copies the raw bytes, sets the deletion byte at once and marks every field
 * pending. Reads go through Ready, which calls Decode on first access. Writes go through Written,
 * which clears the pending mark so a later read never decodes over the written value. Layout must
 * run before Assign.
 */
#include "engine/table/typed_record.h"

#include <algorithm>

#include "platform/number_text.h"
#include "platform/text.h"

namespace rotu::engine {

int32_t LeadingInt32(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  // The limit is one larger for negatives so that "-2147483648" fits. The digit that would pass
  // the limit ends the number, so "99999999999" gives 999999999.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    const int64_t next = value * 10 + (text[i] - '0');
    if (next > limit) break;
    value = next;
    ++i;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

size_t TypedRecord::FieldSize(const FieldDesc& field) {
  switch (field.type) {
    case 'C':
      // A length byte plus the characters: a C field of length 10 takes 11 bytes.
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
  auto layout = std::make_shared<FieldLayout>();
  layout->addresses.assign(fields.size() + 1, 0);
  layout->fields = fields;
  // Offset 1 leaves byte 0 for the deletion mark. For example, fields C(10), N(5,0) and L get
  // addresses 1, 12 and 16, for 17 bytes in all.
  size_t offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    layout->addresses[i + 1] = static_cast<uint16_t>(offset);
    offset += FieldSize(fields[i]);
    // raw_length is the furthest byte any field reaches, so Assign copies and pads exactly that
    // much.
    layout->raw_length =
        std::max<size_t>(layout->raw_length, size_t{fields[i].offset} + fields[i].length);
  }
  layout_ = std::move(layout);
  bytes_.assign(offset, 0);
  raw_.clear();
  pending_.assign(fields.size() + 1, 0);
  pending_count_ = 0;
}

void TypedRecord::Assign(const uint8_t* raw, size_t length, const DateSettings& dates) {
  // Shorter input is padded with blanks, so Decode never reads past raw_ for any field.
  raw_.assign(raw, raw + std::min(length, layout_->raw_length));
  raw_.resize(layout_->raw_length, ' ');
  dates_ = dates;
  bytes_[0] = raw_[0] == kRecordDeleted ? 1 : 0;
  // Entry 0 stays 0, because the deletion mark was set just above and is never deferred.
  std::fill(pending_.begin() + 1, pending_.end(), uint8_t{1});
  pending_count_ = layout_->fields.size();
}

void TypedRecord::Decode(int n) const {
  const FieldDesc& f = layout_->fields[static_cast<size_t>(n - 1)];
  pending_[static_cast<size_t>(n)] = 0;
  --pending_count_;
  const std::string_view raw(reinterpret_cast<const char*>(raw_.data()) + f.offset, f.length);
  uint8_t* p = bytes_.data() + FieldAddress(n);
  switch (f.type) {
    case 'C': {
      // The length byte holds at most 255, so longer C fields are cut to 255 characters.
      const size_t length = std::min<size_t>({raw.size(), f.length, 255});
      p[0] = static_cast<uint8_t>(length);
      std::copy_n(raw.data(), length, p + 1);
      break;
    }
    case 'D': {
      // Dates convert with the settings captured at Assign, not those in force when the field is
      // first read.
      const std::string text = DtosToDtoc(dates_, raw.substr(0, 8));
      const size_t length = std::min<size_t>(text.size(), 10);
      p[0] = static_cast<uint8_t>(length);
      std::copy_n(text.data(), length, p + 1);
      break;
    }
    case 'N':
    case 'F':
      if (f.decimals > 0) {
        const double value = platform::LeadingNumber(platform::TrimView(raw));
        std::memcpy(p, &value, sizeof value);
      } else {
        const int32_t value = LeadingInt32(platform::TrimView(raw));
        std::memcpy(p, &value, sizeof value);
      }
      break;
    case 'L': {
      const char c = raw.empty() ? ' ' : raw[0];
      p[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
      break;
    }
    default: {  // M
      const int32_t value = LeadingInt32(platform::TrimView(raw));
      std::memcpy(p, &value, sizeof value);
      break;
    }
  }
}

void TypedRecord::DecodeAll() const {
  // Stops as soon as nothing is pending, so a fully decoded record costs one test.
  for (size_t n = 1; pending_count_ != 0 && n < pending_.size(); ++n) {
    if (pending_[n] != 0) Decode(static_cast<int>(n));
  }
}

std::string_view TypedRecord::Text(int n) const {
  Ready(n);
  const uint8_t* p = bytes_.data() + FieldAddress(n);
  return std::string_view(reinterpret_cast<const char*>(p + 1), p[0]);
}

void TypedRecord::SetText(int n, std::string_view text, size_t room) {
  // Marks the field as written first, so a later read does not decode the raw text over it. `room`
  // limits the stored length, as does the 255 cap.
  Written(n);
  uint8_t* p = bytes_.data() + FieldAddress(n);
  const size_t length = std::min({text.size(), room, size_t{255}});
  p[0] = static_cast<uint8_t>(length);
  std::copy_n(text.data(), length, p + 1);
}

}  // namespace rotu::engine

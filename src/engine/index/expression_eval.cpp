// The expression evaluator: one loop over the code items that fetches fields straight from the
// work area's raw record buffer, pushes constants, applies the operators and comparisons (and the
// fused "field, constant, comparison" items) in place, and calls the function library for the
// functions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/index/expression_internal.h"
#include "engine/table/workarea.h"
#include "platform/text.h"

namespace rotu::engine::expression_internal {
namespace {

using platform::UpperAscii;

// Unsigned byte order; a string that is a prefix of the other is the smaller.
int CompareBytes(const char* a, size_t a_length, const char* b, size_t b_length) {
  // memcmp orders bytes as unsigned char; on a tie over the shorter length the lengths decide, so
  // "AB" against "ABC" gives -1 and equal texts give 0.
  const int c = std::memcmp(a, b, std::min(a_length, b_length));
  if (c != 0) return c;
  return a_length < b_length ? -1 : (a_length > b_length ? 1 : 0);
}

// 255 blanks and a terminator: a C field that reads blank.
constexpr char kBlanks[] =
    "                                                                                          "
    "                                                                                          "
    "                                                                           ";
// The table holds kMaxCharValue blanks plus the terminator, so a blank C field of any compiled
// length up to 255 can be read from it, as the fused text comparison does.
static_assert(sizeof kBlanks == kMaxCharValue + 1);

// Only the fused kFieldCompareNumber items call this, and FuseComparisons fuses only ops from
// kEqualNumber to kGreaterEqualNumber, so the default case is ">=". The bool result becomes the
// 1/0 of an L slot.
int32_t CompareNumbers(Op op, double l, double r) {
  switch (op) {
    case Op::kEqualNumber:
      return l == r;
    case Op::kNotEqualNumber:
      return l != r;
    case Op::kLessNumber:
      return l < r;
    case Op::kGreaterNumber:
      return l > r;
    case Op::kLessEqualNumber:
      return l <= r;
    default:
      return l >= r;
  }
}

// The character comparisons: "=" is a prefix test (the right side, not empty, begins the left
// side), "==" and "<>" exact (in)equality, the order unsigned bytes; "$" a search.
bool CompareTexts(Op op, const char* a, size_t a_length, const char* b, size_t b_length) {
  // `a` is the left operand and `b` the right one.
  switch (op) {
    case Op::kEqualText:
      // Prefix test: "SMITH" = "SM" is true, "SM" = "SMITH" is false, and any text = "" is false
      // because the right side must not be empty.
      return b_length > 0 && a_length >= b_length && std::memcmp(a, b, b_length) == 0;
    case Op::kExactText:
      return a_length == b_length && std::memcmp(a, b, a_length) == 0;
    case Op::kNotEqualText:
      return a_length != b_length || std::memcmp(a, b, a_length) != 0;
    case Op::kContains:
      // Here the left text is searched for in the right one: "SM" $ "SMITH" is true. An empty left
      // text is never found.
      return a_length > 0 && std::string_view(b, b_length).find(std::string_view(a, a_length)) !=
                                 std::string_view::npos;
    case Op::kLessText:
      return CompareBytes(a, a_length, b, b_length) < 0;
    case Op::kGreaterText:
      return CompareBytes(a, a_length, b, b_length) > 0;
    case Op::kLessEqualText:
      return CompareBytes(a, a_length, b, b_length) <= 0;
    // The default case is ">=" (kGreaterEqualText), the only text comparison left.
    default:
      return CompareBytes(a, a_length, b, b_length) >= 0;
  }
}

// Where field fetches read: the raw record buffer of one work area, as the table layer holds
// it (text already translated to ANSI for OEM tables).
struct FieldSource {
  const WorkArea* area = nullptr;
  const char* record = nullptr;
  const FieldDesc* fields = nullptr;
  size_t field_count = 0;
  size_t record_size = 0;
  bool blank = true;  // no table, or a table without records: every field reads blank
};

// A null area gives the default source, whose `blank` flag makes every field fetch read blank.
FieldSource SourceOf(const WorkArea* area) {
  FieldSource s;
  if (area == nullptr) return s;
  s.area = area;
  s.record = reinterpret_cast<const char*>(area->dbf.record.data());
  s.fields = area->dbf.fields.data();
  s.field_count = area->dbf.fields.size();
  s.record_size = area->dbf.record.size();
  // A table with no records still has a record buffer, but its bytes are not a record, so fields
  // read blank.
  s.blank = area->dbf.record_count == 0;
  return s;
}

// The stored bytes of field `ordinal`, or nullptr when it reads blank (also when the table no
// longer has the field the code was compiled for).
const char* FieldBytes(const FieldSource& s, uint32_t ordinal, size_t* length) {
  // Ordinals are 1-based. An ordinal of 0 or past the field count reads blank.
  if (s.blank || ordinal == 0 || ordinal > s.field_count) return nullptr;
  const FieldDesc& f = s.fields[ordinal - 1];
  // A field whose offset and length reach past the record buffer reads blank instead of being read
  // out of bounds.
  if (static_cast<size_t>(f.offset) + f.length > s.record_size) return nullptr;
  *length = f.length;
  return s.record + f.offset;
}

// Collects memo lines into the working pool.
struct MemoSink {
  char* out;
  size_t length;
  size_t limit;
};

// Copies as much of the line as still fits. It returns false, which ends the reading, once a line
// was cut or the limit is reached. With limit 10, after 7 bytes a 5-byte line copies 3 bytes and
// returns false.
bool AppendMemoLine(void* context, const char* line, size_t length) {
  auto* sink = static_cast<MemoSink*>(context);
  const size_t n = std::min(length, sink->limit - sink->length);
  std::memcpy(sink->out + sink->length, line, n);
  sink->length += n;
  return n == length && sink->length < sink->limit;
}

// Restores the current work area when a memo read for an aliased field is done.
class AreaSwitch {
 public:
  // Area 0 means the current area, which stays as it is. The destructor restores the saved area at
  // the end of the scope either way.
  AreaSwitch(Engine& engine, int area) : engine_(engine), saved_(engine.current_area()) {
    if (area != 0) engine.set_current_area(area);
  }
  ~AreaSwitch() { engine_.set_current_area(saved_); }
  AreaSwitch(const AreaSwitch&) = delete;
  AreaSwitch& operator=(const AreaSwitch&) = delete;

 private:
  Engine& engine_;
  int saved_;
};

}  // namespace

// Character values are laid out in the working pool from `ev.top` on. `sp` starts at the stack
// base, and after kEnd the one remaining value is `x.stack[0]`, which the entry points read.
void Run(Engine& engine, CompiledExpr& x) {
  // The current area is resolved once per run. Fields of aliased areas (area not 0) look up their
  // area slot on each fetch.
  const FieldSource current = SourceOf(CurrentWorkArea(engine));
  Evaluation ev{engine, engine.settings.dates, current.area, x.pool.data(), x.pool_size};
  char* const pool = ev.pool;
  const uint32_t pool_size = ev.pool_size;
  const char* const literals = x.literals.data();
  Slot* sp = x.stack.data();  // the next free slot of the W stack

  const auto source_of = [&](uint16_t area) {
    return area == 0 ? current : SourceOf(engine.area_slot(area).get());
  };

  for (const CodeItem* ip = x.code.data();; ++ip) {
    switch (ip->op) {
      case Op::kEnd:
        // Terminates the result text in the pool, so EvaluateExpr can hand out a zero-terminated
        // pointer. The pool is allocated one byte larger than pool_size.
        if (x.type == 'C' || x.type == 'M') pool[x.stack[0].offset + x.stack[0].length] = '\0';
        return;

      // --- Constants and fields -------------------------------------------------------------
      case Op::kPushNumber:
        sp->number = ip->number;
        ++sp;
        break;
      case Op::kPushLogical:
        // Any non-zero constant becomes 1, so logical slots hold only 1 or 0.
        sp->logical = ip->number != 0 ? 1 : 0;
        ++sp;
        break;
      case Op::kPushText:
        ev.PutText(*sp, literals + ip->a, ip->b);
        ++sp;
        break;
      case Op::kFieldC: {
        size_t n = 0;
        // The stored bytes are cut to the length compiled for the field, ip->b. A blank field
        // pushes ip->b blanks.
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        if (p == nullptr) {
          ev.PutBlanks(*sp, ip->b);
        } else {
          ev.PutText(*sp, p, std::min<size_t>(n, ip->b));
        }
        ++sp;
        break;
      }
      case Op::kFieldN: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        // A blank numeric field reads as 0.
        sp->number = p == nullptr ? 0.0 : LeadingNumber(p, n);
        ++sp;
        break;
      }
      case Op::kFieldD: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        // A blank date field reads as kBlankDate. At most the first 8 bytes (the DTOS form) are
        // converted.
        sp->number =
            p == nullptr ? kBlankDate : DtosToJulian(std::string_view(p, std::min<size_t>(n, 8)));
        ++sp;
        break;
      }
      case Op::kFieldL: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        // Only the first byte counts. Y, y, T and t are true; any other byte, and a blank field,
        // is false.
        const char c = (p == nullptr || n == 0) ? ' ' : UpperAscii(p[0]);
        sp->logical = (c == 'Y' || c == 'T') ? 1 : 0;
        ++sp;
        break;
      }
      case Op::kFieldM: {
        const uint32_t at = ev.top;
        // The memo text goes at the pool top and may use all but 2 of the remaining pool bytes.
        // For example, pool_size 300 with top 40 gives a limit of 258, and top 299 gives 0.
        MemoSink sink{pool + at, 0, pool_size > at + 2 ? pool_size - at - 2 : 0};
        size_t n = 0;
        // The reader is called only when one is installed, room remains and the field does not
        // read blank. Otherwise the value is an empty text at `at`.
        if (engine.memo_text_reader && sink.limit > 0 &&
            FieldBytes(source_of(ip->area), ip->a, &n) != nullptr) {
          // An aliased memo field is read with its own area made current. The reader gets the
          // field ordinal.
          AreaSwitch area(engine, ip->area);
          engine.memo_text_reader(engine, static_cast<int>(ip->a), &AppendMemoLine, &sink);
        }
        sp->offset = at;
        sp->length = static_cast<uint32_t>(sink.length);
        // Moves the pool top past the memo text so later values do not overwrite it.
        ev.top = at + sp->length;
        ++sp;
        break;
      }

      case Op::kFieldCompareNumber: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        // Same value as the unfused sequence: a blank field compares as 0.
        sp->logical =
            CompareNumbers(ip->compare, p == nullptr ? 0.0 : LeadingNumber(p, n), ip->number);
        ++sp;
        break;
      }
      case Op::kFieldCompareText: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        if (p == nullptr) {
          // A blank field compares as ip->b blanks, just as the unfused kFieldC would push it.
          p = kBlanks;
          n = ip->b;
        }
        // The field is compared over at most its compiled length, matching what kFieldC would have
        // pushed.
        sp->logical = CompareTexts(ip->compare, p, std::min<size_t>(n, ip->b),
                                   literals + ip->literal, ip->literal_length);
        ++sp;
        break;
      }

      // --- Operators ------------------------------------------------------------------------
      case Op::kNegate:
        // Unary operators change the top slot in place and leave the stack depth unchanged.
        sp[-1].number = -sp[-1].number;
        break;
      case Op::kNot:
        sp[-1].logical = sp[-1].logical == 0 ? 1 : 0;
        break;
      case Op::kAdd:
        sp[-2].number += sp[-1].number;
        --sp;
        break;
      case Op::kSubtract:
        sp[-2].number -= sp[-1].number;
        --sp;
        break;
      case Op::kMultiply:
        sp[-2].number *= sp[-1].number;
        --sp;
        break;
      case Op::kDivide:
        // Division by zero does not stop the evaluation: 5/0 leaves 1e250 on the stack and reports
        // kErrDivideByZero through the engine.
        if (sp[-1].number == 0) {
          --sp;
          sp[-1].number = 1e250;
          engine.ReportError(kErrDivideByZero,
                             "Error during evaluation: Divide by 0 [Evaluate/Engine]");
        } else {
          sp[-2].number /= sp[-1].number;
          --sp;
        }
        break;
      case Op::kPower:
        sp[-2].number = std::pow(sp[-2].number, sp[-1].number);
        --sp;
        break;
      case Op::kConcat: {
        Slot& l = sp[-2];
        // The new length takes in the right operand's bytes, treating them as lying right after
        // the left text in the pool, so no bytes are moved.
        ev.SetText(l, l.offset, static_cast<size_t>(l.length) + sp[-1].length);
        --sp;
        break;
      }
      case Op::kConcatMoveBlanks: {
        // The left operand's trailing blanks move to the end of the result.
        Slot& l = sp[-2];
        const Slot& r = sp[-1];
        // Example: "AB  " - "CD" keeps 2 bytes, moves "CD" to the left offset plus 2, then writes
        // 2 blanks, giving "ABCD  " of length 6.
        uint32_t kept = l.length;
        while (kept > 0 && pool[l.offset + kept - 1] == ' ')
          --kept;
        const uint32_t blanks = l.length - kept;
        // memmove because the right text is shifted back over pool bytes that overlap it.
        std::memmove(pool + l.offset + kept, pool + r.offset, r.length);
        std::memset(pool + l.offset + kept + r.length, ' ', blanks);
        ev.SetText(l, l.offset, static_cast<size_t>(l.length) + r.length);
        --sp;
        break;
      }
      case Op::kEqualNumber:
        sp[-2].logical = sp[-2].number == sp[-1].number;
        --sp;
        break;
      case Op::kNotEqualNumber:
        sp[-2].logical = sp[-2].number != sp[-1].number;
        --sp;
        break;
      case Op::kLessNumber:
        sp[-2].logical = sp[-2].number < sp[-1].number;
        --sp;
        break;
      case Op::kGreaterNumber:
        sp[-2].logical = sp[-2].number > sp[-1].number;
        --sp;
        break;
      case Op::kLessEqualNumber:
        sp[-2].logical = sp[-2].number <= sp[-1].number;
        --sp;
        break;
      case Op::kGreaterEqualNumber:
        sp[-2].logical = sp[-2].number >= sp[-1].number;
        --sp;
        break;
      case Op::kEqualText:
      case Op::kExactText:
      case Op::kNotEqualText:
      case Op::kLessText:
      case Op::kGreaterText:
      case Op::kLessEqualText:
      case Op::kGreaterEqualText:
      case Op::kContains: {
        Slot& l = sp[-2];
        const Slot& r = sp[-1];
        const bool result =
            CompareTexts(ip->op, pool + l.offset, l.length, pool + r.offset, r.length);
        // Both operand texts are dead after the comparison, so the pool top returns to the left
        // text's offset and their space is reused.
        ev.top = l.offset;
        l.logical = result ? 1 : 0;
        --sp;
        break;
      }
      case Op::kEqualLogical:
        sp[-2].logical = sp[-2].logical == sp[-1].logical;
        --sp;
        break;
      case Op::kNotEqualLogical:
        sp[-2].logical = sp[-2].logical != sp[-1].logical;
        --sp;
        break;
      case Op::kAnd:
        // There is no short-circuit: both operands are always evaluated before the operator runs.
        sp[-2].logical = (sp[-2].logical != 0 && sp[-1].logical != 0) ? 1 : 0;
        --sp;
        break;
      case Op::kOr:
        sp[-2].logical = (sp[-2].logical != 0 || sp[-1].logical != 0) ? 1 : 0;
        --sp;
        break;

      // --- The function library (expression_functions.cpp) --------------------------------
      case Op::kAbs:
        // Each library function pops its arguments, pushes its result and returns the new stack
        // pointer.
        sp = FnAbs(ev, *ip, sp);
        break;
      case Op::kInt:
        sp = FnInt(ev, *ip, sp);
        break;
      case Op::kMax:
        sp = FnMax(ev, *ip, sp);
        break;
      case Op::kMin:
        sp = FnMin(ev, *ip, sp);
        break;
      case Op::kMod:
        sp = FnMod(ev, *ip, sp);
        break;
      case Op::kRound:
        sp = FnRound(ev, *ip, sp);
        break;
      case Op::kRecno:
        sp = FnRecno(ev, *ip, sp);
        break;
      case Op::kDeleted:
        sp = FnDeleted(ev, *ip, sp);
        break;
      case Op::kAsc:
        sp = FnAsc(ev, *ip, sp);
        break;
      case Op::kLen:
        sp = FnLen(ev, *ip, sp);
        break;
      case Op::kAt:
        sp = FnAt(ev, *ip, sp);
        break;
      case Op::kVal:
        sp = FnVal(ev, *ip, sp);
        break;
      case Op::kLeft:
        sp = FnLeft(ev, *ip, sp);
        break;
      case Op::kRight:
        sp = FnRight(ev, *ip, sp);
        break;
      case Op::kSubstr:
        sp = FnSubstr(ev, *ip, sp);
        break;
      case Op::kStuff:
        sp = FnStuff(ev, *ip, sp);
        break;
      case Op::kUpper:
      case Op::kLower:
        // UPPER and LOWER share one handler, which receives the code item.
        sp = FnUpperLower(ev, *ip, sp);
        break;
      case Op::kLtrim:
        sp = FnLtrim(ev, *ip, sp);
        break;
      case Op::kRtrim:
        sp = FnRtrim(ev, *ip, sp);
        break;
      case Op::kReplicate:
        sp = FnReplicate(ev, *ip, sp);
        break;
      case Op::kSoundex:
        sp = FnSoundex(ev, *ip, sp);
        break;
      case Op::kIif:
        sp = FnIif(ev, *ip, sp);
        break;
      case Op::kSpace:
        sp = FnSpace(ev, *ip, sp);
        break;
      case Op::kChr:
        sp = FnChr(ev, *ip, sp);
        break;
      case Op::kStr:
        sp = FnStr(ev, *ip, sp);
        break;
      case Op::kDate:
        sp = FnDate(ev, *ip, sp);
        break;
      case Op::kCtod:
        sp = FnCtod(ev, *ip, sp);
        break;
      case Op::kDtos:
        sp = FnDtos(ev, *ip, sp);
        break;
      case Op::kDtoc:
        sp = FnDtoc(ev, *ip, sp);
        break;
      case Op::kCdow:
      case Op::kCmonth:
        sp = FnDateName(ev, *ip, sp);
        break;
      case Op::kDay:
      case Op::kMonth:
      case Op::kYear:
      case Op::kDow:
        sp = FnDatePart(ev, *ip, sp);
        break;
    }
  }
}

}  // namespace rotu::engine::expression_internal

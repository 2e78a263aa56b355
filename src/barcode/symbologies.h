#pragma once

// Encoding tables of the supported symbologies, as the published standards give them, and the
// assembly of each symbology's data string (check characters included) from a code's prefix,
// text and add-on.
//
// Working storage: an assembled data string holds at most kMaxAssembled characters and a Code 128
// symbol list at most kMaxCode128Symbols values (start, data, check and stop included). Longer
// input is truncated as each Assemble function says; nothing beyond those limits is ever read
// from the tables or written to the picture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rotu::barcode {

inline constexpr size_t kMaxAssembled = 127;
inline constexpr size_t kMaxCode128Symbols = 128;

inline constexpr bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// ---------------------------------------------------------------------------------------------
// Code 39
// ---------------------------------------------------------------------------------------------

// The character set in check-value order: a character's position (0 to 42) is its check value;
// "*" (43) is the start and stop character.
inline constexpr std::string_view kCode39Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
inline constexpr int kCode39StartStop = 43;

// Nine elements per character, bar first and alternating bar/space; bit 8 is the first element,
// a set bit a wide element. Every pattern has three wide elements.
inline constexpr std::array<uint16_t, 44> kCode39Patterns = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064,  // 0-9
    0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C,  // A-J
    0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,  // K-T
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0, 0x085, 0x184, 0x0C4,         // U-Z - . space
    0x0A8, 0x0A2, 0x08A, 0x02A, 0x094,                                     // $ / + % *
};
static_assert(kCode39Alphabet.size() == kCode39Patterns.size());

// The check value of a data character, or -1 for a character the symbol cannot carry. "*" is
// not a data character: inside the data it would read as a stop and cut the code short.
int Code39Value(char ch);

// "*" + prefix + text in upper case, then the modulo-43 check character when `check`, then "*".
// Characters outside the set stay in the string (the drawing skips them) but add nothing to the
// check. Prefix + text beyond what fits in kMaxAssembled with the check and stop is dropped.
std::string AssembleCode39(std::string_view prefix, std::string_view text, bool check);

// ---------------------------------------------------------------------------------------------
// EAN-13, UPC-A, EAN-8 and the EAN add-on
// ---------------------------------------------------------------------------------------------

// Number sets A (odd parity), B (even parity) and C (right half), seven modules per digit,
// "1" a bar module.
inline constexpr std::array<std::string_view, 10> kEanSetA = {
    "0001101", "0011001", "0010011", "0111101", "0100011",
    "0110001", "0101111", "0111011", "0110111", "0001011"};
inline constexpr std::array<std::string_view, 10> kEanSetB = {
    "0100111", "0110011", "0011011", "0100001", "0011101",
    "0111001", "0000101", "0010001", "0001001", "0010111"};
inline constexpr std::array<std::string_view, 10> kEanSetC = {
    "1110010", "1100110", "1101100", "1000010", "1011100",
    "1001110", "1010000", "1000100", "1001000", "1110100"};
// The number set of left-half digits 1 to 6, by the EAN-13 digit 0.
inline constexpr std::array<std::string_view, 10> kEan13Parity = {
    "AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
    "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// The number sets of a 5-digit add-on, by its checksum.
inline constexpr std::array<std::string_view, 10> kAddOn5Parity = {
    "BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA", "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};
// The number sets of a 2-digit add-on, by (10 x first + second) mod 4.
inline constexpr std::array<std::string_view, 4> kAddOn2Parity = {"AA", "AB", "BA", "BB"};

// Thirteen digits (prefix left-aligned, at most 7 characters; text right-aligned before the
// check digit; non-digits as "0"; the check digit recomputed), followed by the add-on: 2 digits
// for an add-on of 1 or 2 characters, 5 digits for 3 to 5 characters (padded with leading
// zeros), none otherwise. Non-digit add-on characters are encoded as "0" like the main data.
std::string AssembleEan13(std::string_view prefix, std::string_view text, std::string_view addon);

// Eight digits: prefix left-aligned (at most 4), text right-aligned before the check digit.
std::string AssembleEan8(std::string_view prefix, std::string_view text);

// The EAN/UPC modulo-10 check digit of `digits`: the last digit and every second one before it
// weigh 3, the others 1.
char Mod10CheckDigit(std::string_view digits);

// ---------------------------------------------------------------------------------------------
// Interleaved 2 of 5
// ---------------------------------------------------------------------------------------------

// Five narrow/wide flags per digit, bit 4 the first element, a set bit wide.
inline constexpr std::array<uint8_t, 10> kItfPatterns = {0x06, 0x11, 0x09, 0x18, 0x05,
                                                         0x14, 0x0C, 0x03, 0x12, 0x0A};

// Prefix + text (non-digits as "0"), led by "0" when the digit count with the check digit would
// be odd, then the modulo-10 check digit when `check`. Prefix + text beyond 126 digits in all
// (check included) is dropped, keeping the count even.
std::string AssembleItf(std::string_view prefix, std::string_view text, bool check);

// ---------------------------------------------------------------------------------------------
// POSTNET
// ---------------------------------------------------------------------------------------------

// Five tall/short flags per digit, bit 4 the first bar, a set bit tall.
inline constexpr std::array<uint8_t, 10> kPostnetPatterns = {0x18, 0x03, 0x05, 0x06, 0x09,
                                                             0x0A, 0x0C, 0x11, 0x12, 0x14};

// The digits of `text` in order (other characters dropped, digits after the 126th too), then the
// check digit that brings the sum to a multiple of 10.
std::string AssemblePostnet(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Code 128
// ---------------------------------------------------------------------------------------------

// The first five element widths (bar, space, bar, space, bar) of symbol values 0 to 106; the
// sixth element makes up 11 modules. The stop (106) goes on with a 1-module space and a 2-module
// bar, 13 modules in all.
inline constexpr std::array<std::array<uint8_t, 5>, 107> kCode128Patterns = {{
    {2, 1, 2, 2, 2}, {2, 2, 2, 1, 2}, {2, 2, 2, 2, 2}, {1, 2, 1, 2, 2}, {1, 2, 1, 3, 2},  // 0
    {1, 3, 1, 2, 2}, {1, 2, 2, 2, 1}, {1, 2, 2, 3, 1}, {1, 3, 2, 2, 1}, {2, 2, 1, 2, 1},  // 5
    {2, 2, 1, 3, 1}, {2, 3, 1, 2, 1}, {1, 1, 2, 2, 3}, {1, 2, 2, 1, 3}, {1, 2, 2, 2, 3},  // 10
    {1, 1, 3, 2, 2}, {1, 2, 3, 1, 2}, {1, 2, 3, 2, 2}, {2, 2, 3, 2, 1}, {2, 2, 1, 1, 3},  // 15
    {2, 2, 1, 2, 3}, {2, 1, 3, 2, 1}, {2, 2, 3, 1, 1}, {3, 1, 2, 1, 3}, {3, 1, 1, 2, 2},  // 20
    {3, 2, 1, 1, 2}, {3, 2, 1, 2, 2}, {3, 1, 2, 2, 1}, {3, 2, 2, 1, 1}, {3, 2, 2, 2, 1},  // 25
    {2, 1, 2, 1, 2}, {2, 1, 2, 3, 2}, {2, 3, 2, 1, 2}, {1, 1, 1, 3, 2}, {1, 3, 1, 1, 2},  // 30
    {1, 3, 1, 3, 2}, {1, 1, 2, 3, 1}, {1, 3, 2, 1, 1}, {1, 3, 2, 3, 1}, {2, 1, 1, 3, 1},  // 35
    {2, 3, 1, 1, 1}, {2, 3, 1, 3, 1}, {1, 1, 2, 1, 3}, {1, 1, 2, 3, 3}, {1, 3, 2, 1, 3},  // 40
    {1, 1, 3, 1, 2}, {1, 1, 3, 3, 2}, {1, 3, 3, 1, 2}, {3, 1, 3, 1, 2}, {2, 1, 1, 3, 3},  // 45
    {2, 3, 1, 1, 3}, {2, 1, 3, 1, 1}, {2, 1, 3, 3, 1}, {2, 1, 3, 1, 3}, {3, 1, 1, 1, 2},  // 50
    {3, 1, 1, 3, 2}, {3, 3, 1, 1, 2}, {3, 1, 2, 1, 1}, {3, 1, 2, 3, 1}, {3, 3, 2, 1, 1},  // 55
    {3, 1, 4, 1, 1}, {2, 2, 1, 4, 1}, {4, 3, 1, 1, 1}, {1, 1, 1, 2, 2}, {1, 1, 1, 4, 2},  // 60
    {1, 2, 1, 1, 2}, {1, 2, 1, 4, 2}, {1, 4, 1, 1, 2}, {1, 4, 1, 2, 2}, {1, 1, 2, 2, 1},  // 65
    {1, 1, 2, 4, 1}, {1, 2, 2, 1, 1}, {1, 2, 2, 4, 1}, {1, 4, 2, 1, 1}, {1, 4, 2, 2, 1},  // 70
    {2, 4, 1, 2, 1}, {2, 2, 1, 1, 1}, {4, 1, 3, 1, 1}, {2, 4, 1, 1, 1}, {1, 3, 4, 1, 1},  // 75
    {1, 1, 1, 2, 4}, {1, 2, 1, 1, 4}, {1, 2, 1, 2, 4}, {1, 1, 4, 2, 1}, {1, 2, 4, 1, 1},  // 80
    {1, 2, 4, 2, 1}, {4, 1, 1, 2, 1}, {4, 2, 1, 1, 1}, {4, 2, 1, 2, 1}, {2, 1, 2, 1, 4},  // 85
    {2, 1, 4, 1, 2}, {4, 1, 2, 1, 2}, {1, 1, 1, 1, 4}, {1, 1, 1, 3, 4}, {1, 3, 1, 1, 4},  // 90
    {1, 1, 4, 1, 1}, {1, 1, 4, 3, 1}, {4, 1, 1, 1, 1}, {4, 1, 1, 3, 1}, {1, 1, 3, 1, 4},  // 95
    {1, 1, 4, 1, 3}, {3, 1, 1, 1, 4}, {4, 1, 1, 1, 3}, {2, 1, 1, 4, 1}, {2, 1, 1, 2, 1},  // 100
    {2, 1, 1, 2, 3}, {2, 3, 3, 1, 1},                                                     // 105
}};

inline constexpr int kCode128Shift = 98;
inline constexpr int kCode128CodeC = 99;
inline constexpr int kCode128CodeB = 100;
inline constexpr int kCode128CodeA = 101;
inline constexpr int kCode128StartA = 103;
inline constexpr int kCode128StartB = 104;
inline constexpr int kCode128StartC = 105;
inline constexpr int kCode128Stop = 106;

// The data and symbol values of a Code 128 symbol.
struct Code128Symbol {
  std::string data;              // the characters encoded
  std::vector<uint8_t> symbols;  // START, data symbols, check, STOP
};

// Encodes prefix + text with the automatic choice of code sets. Characters of code 128 and above
// are outside every set and are dropped. Data beyond kMaxAssembled characters is dropped, and so
// is any character whose symbols would take the list past kMaxCode128Symbols; `data` says what
// was encoded.
Code128Symbol EncodeCode128(std::string_view prefix, std::string_view text);

}  // namespace rotu::barcode

#pragma once

// Bar patterns as the symbology standards publish them, written out independently of the
// encoder's tables, and helpers that spell a symbol as a module string ("1" bar, "0" space).

#include <map>
#include <string>

namespace rotu::barcode::testing {

// Code 39, nine elements per character: "b" a bar, "s" a space, upper case when wide.
inline const std::map<char, std::string> kCode39Published = {
    {'*', "bSbsBsBsb"}, {'0', "bsbSBsBsb"}, {'1', "BsbSbsbsB"}, {'A', "BsbsbSbsB"},
    {'B', "bsBsbSbsB"}, {'C', "BsBsbSbsb"}, {'L', "bsBsbsbSB"}, {'X', "bSbsBsbsB"},
    {'Y', "BSbsBsbsb"}, {'-', "bSbsbsBsB"},
};

// EAN/UPC: the L (odd), G (even) and R code of each digit.
inline const char* const kEanL[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
inline const char* const kEanG[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                    "0111001", "0000101", "0010001", "0001001", "0010111"};
inline const char* const kEanR[] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                    "1001110", "1010000", "1000100", "1001000", "1110100"};
// Which of the six left digits of an EAN-13 are G-coded, by the leading digit.
inline const char* const kEanLeadingParity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

inline std::string EanDigit(char code, char digit) {
  const int d = digit - '0';
  return code == 'L' ? kEanL[d] : code == 'G' ? kEanG[d] : kEanR[d];
}

// Interleaved 2 of 5: narrow/wide of the five elements of each digit.
inline const char* const kItfPublished[] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                            "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
// POSTNET: full (F) and half (H) bars of each digit.
inline const char* const kPostnetPublished[] = {"FFHHH", "HHHFF", "HHFHF", "HHFFH", "HFHHF",
                                                "HFHFH", "HFFHH", "FHHHF", "FHHFH", "FHFHH"};

// Code 128: the published module strings of the values the tests use.
inline const std::map<int, std::string> kCode128Published = {
    {12, "10110011100"},  {34, "10001011000"},    {82, "10010011110"},
    {105, "11010011100"}, {106, "1100011101011"},
};

}  // namespace rotu::barcode::testing

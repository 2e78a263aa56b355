#pragma once

#include <string>
#include <string_view>

namespace rotu::shell {

// Text a user typed, made into a string literal of an xBase filter expression. A literal runs
// from its quote character to the next one of the same kind, with no escape, so text holding a
// single quote is enclosed in double quotes and the other way round. Text holding both cannot
// be written as one literal: false, and the filter must be refused (kBothQuotesMessage).
bool XbaseStringLiteral(std::string_view text, std::string* literal);

// The refusal shown when a bound holds both quote characters.
inline constexpr std::string_view kBothQuotesMessage =
    "El texto no puede contener a la vez comillas simples (') y dobles (\").";

// The text followed by blanks and cut to exactly `width` characters, as a bound is compared
// with a character field of that width.
std::string FixedWidth(std::string_view text, size_t width);

// The platform's string-to-integer conversion, kept to what an xBase expression reads as a
// number: optional leading blanks, an optional sign, decimal digits, within 32 bits. False for
// anything else (hexadecimal forms included, which the expression language would not read).
bool StrToInt(std::string_view text, int* value);
// The conversion error the platform reports for such a text.
std::string NotAnIntegerMessage(std::string_view text);

}  // namespace rotu::shell

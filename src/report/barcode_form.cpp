/*
 * Moves barcode properties between a layout control and the flat form of the properties dialog,
 * and checks what a control will print. FillBarcodeForm maps the properties onto list indexes and
 * text, and WriteBarcodeForm writes them back after validating the character width.
 * BarcodeAutoWidth and BarcodePrintedCode work on the control's design text, through a temporary
 * TBarCode or the assembler. BarcodeWarnings relies on them to describe characters a symbology
 * cannot carry, check digits that are cut or corrected, and add-ons of the wrong length.
 */
#include "report/barcode_form.h"

#include <charconv>

#include "barcode/symbologies.h"
#include "report/barcode_control.h"
#include "report/control_painter.h"

namespace rotu::report {
namespace {

using barcode::TBarType;

bool IsBarcode(const Control& control) {
  return control.cls == ControlClass::kBarcode || control.cls == ControlClass::kDBBarcode;
}

// Names used in the warnings. A type outside the switch gives an empty name, which BarcodeWarnings
// treats as an invalid type.
const char* SymbologyName(TBarType type) {
  switch (type) {
    case barcode::btCode39:
    case barcode::btCode39wCheck:
      return "Code 39";
    case barcode::btEAN13:
      return "EAN-13";
    case barcode::btEAN8:
      return "EAN-8";
    case barcode::btCode128:
      return "Code 128";
    case barcode::btITF:
    case barcode::btITFwCheck:
      return "Interleaved 2-5";
    case barcode::btPostnet:
      return "POSTNET";
    case barcode::btUPCA:
      return "UPC-A";
  }
  return "";
}

// The characters of `text` (UTF-8) the symbology cannot carry, each once, as "«A», «ñ»".
std::string Uncarried(TBarType type, const std::string& text) {
  std::vector<std::string> seen;
  for (size_t i = 0; i < text.size();) {
    // One character: its lead byte and continuation bytes.
    size_t n = 1;
    // UTF-8 walk: a byte of the form 10xxxxxx continues the current character, so "Añ" splits into
    // "A" and the two bytes of "ñ". Each character is tested alone and kept once, in order of
    // first appearance.
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
      ++n;
    const std::string ch = text.substr(i, n);
    i += n;
    if (barcode::UncarriedCharacters(type, ch).empty()) continue;
    bool again = false;
    for (const std::string& s : seen)
      again |= s == ch;
    if (!again) seen.push_back(ch);
  }
  std::string out;
  for (size_t k = 0; k < seen.size(); ++k) {
    if (k > 0) out += ", ";
    // A space would be invisible between the quotes, so it is written as «espacio».
    out += "«" + (seen[k] == " " ? std::string("espacio") : seen[k]) + "»";
  }
  return out;
}

// Counts the digit characters; BarcodeWarnings compares this count with the length to tell whether
// a code is all digits.
size_t Digits(const std::string& text) {
  size_t n = 0;
  for (char ch : text)
    n += barcode::IsDigit(ch);
  return n;
}

}  // namespace

const std::vector<BarTypeItem>& BarTypeItems() {
  // The order here is the order of the type list. POSTNET and UPC-A are not in it, so
  // BarTypeItemIndex gives -1 for them.
  static const std::vector<BarTypeItem> items = {
      {"Code 128", barcode::btCode128},
      {"Code 39", barcode::btCode39},
      {"Code 39 con dígito chequeo", barcode::btCode39wCheck},
      {"EAN-13", barcode::btEAN13},
      {"EAN-8", barcode::btEAN8},
      {"Interleaved 2-5", barcode::btITF},
      {"Interl. 2-5 con dígito chequeo", barcode::btITFwCheck},
  };
  return items;
}

int BarTypeItemIndex(TBarType type) {
  const auto& items = BarTypeItems();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].type == type) return static_cast<int>(i);
  }
  return -1;
}

const std::vector<const char*>& RatioItems() {
  // The position of each item is the numeric value of the TRatio it stands for; FillBarcodeForm
  // and WriteBarcodeForm convert between the two directly.
  static const std::vector<const char*> items = {"1:2", "1:2.5", "1:3"};
  return items;
}

BarcodeForm FillBarcodeForm(const Control& control) {
  const BarcodeProperties& b = control.barcode;
  BarcodeForm form;
  form.text = b.text;
  form.auto_width = b.auto_width;
  form.transparent = b.transparent;
  form.font = b.font;
  form.color = b.color;
  form.char_width = std::to_string(b.char_width);
  form.type_item = BarTypeItemIndex(b.bar_type);
  form.addon = b.addon;
  form.prefix = b.prefix;
  const int ratio = static_cast<int>(b.ratio);
  // A ratio outside the list shows as no selection (-1).
  form.ratio_item = ratio >= 0 && ratio < static_cast<int>(RatioItems().size()) ? ratio : -1;
  form.fg_color = b.fg_color;
  form.data_field = control.data_field;
  return form;
}

std::optional<int> ParseCharWidth(const std::string& text) {
  // Only spaces are trimmed. The first character must be a digit, which refuses signs, and
  // from_chars must consume all the rest: " 12 " gives 12, while "1 2" and a value beyond int's
  // range give nothing.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const size_t last = text.find_last_not_of(' ');
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  if (*begin < '0' || *begin > '9') return std::nullopt;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

bool WriteBarcodeForm(const BarcodeForm& form, Control* control, std::string* error) {
  BarcodeProperties& b = control->barcode;
  // A bound control takes the data field, and the data set only when the form carries one; a plain
  // control takes the text instead.
  if (control->cls == ControlClass::kDBBarcode) {
    if (form.data_set) control->data_set = *form.data_set;
    b.auto_width = form.auto_width;
    control->data_field = form.data_field;
  } else {
    b.text = form.text;
    b.auto_width = form.auto_width;
  }
  b.transparent = form.transparent;
  b.font = form.font;
  b.color = form.color;
  // When the width fails, the properties above are already written and those below are left as
  // they were, which is the list the message gives.
  const std::optional<int> width = ParseCharWidth(form.char_width);
  if (!width) {
    *error = "El ancho de carácter \"" + form.char_width +
             "\" no es un número entero válido. No se han cambiado el ancho de carácter, el "
             "tipo de código, el suplemento, el prefijo, la proporción ni el color de las barras.";
    return false;
  }
  b.char_width = *width;
  const auto& types = BarTypeItems();
  // An index outside the list, such as -1 for an unlisted type, leaves the type unchanged; the
  // ratio below works the same way.
  if (form.type_item >= 0 && form.type_item < static_cast<int>(types.size())) {
    b.bar_type = types[static_cast<size_t>(form.type_item)].type;
  }
  b.addon = form.addon;
  b.prefix = form.prefix;
  if (form.ratio_item >= 0 && form.ratio_item < static_cast<int>(RatioItems().size())) {
    b.ratio = static_cast<barcode::TRatio>(form.ratio_item);
  }
  b.fg_color = form.fg_color;
  return true;
}

std::optional<double> BarcodeAutoWidth(const Control& control) {
  if (!IsBarcode(control) || !control.barcode.auto_width) return std::nullopt;
  TBarCode code;
  code.Assign(control);
  // The design text replaces Text, so the width follows the code the designer shows.
  code.SetText(DesignBarcodeText(control));
  code.ApplyAutoWidth();
  return code.Width();
}

std::string BarcodePrintedCode(const Control& control) {
  const BarcodeProperties& b = control.barcode;
  const std::string text = DesignBarcodeText(control);
  const barcode::Assembled assembled = barcode::Assemble(b.bar_type, b.prefix, text, b.addon);
  const std::string& data = assembled.data;
  switch (b.bar_type) {
    case barcode::btEAN13:
    case barcode::btUPCA: {
      // For EAN-13 and UPC-A, the first 13 characters are the main code and anything after them is
      // the add-on, joined by a space; UPC-A drops the first of the 13. A 15-character EAN-13
      // assembly prints as 13 characters, a space and 2 more.
      std::string main = data.substr(0, 13);
      if (b.bar_type == barcode::btUPCA && !main.empty()) main.erase(0, 1);
      return data.size() > 13 ? main + " " + data.substr(13) : main;
    }
    case barcode::btCode39:
    case barcode::btCode39wCheck: {
      // Between the start and stop characters, what the symbol carries.
      std::string out;
      for (size_t i = 1; i + 1 < data.size(); ++i) {
        // Characters whose Code39Value is negative are left out as well.
        if (barcode::Code39Value(data[i]) >= 0) out += data[i];
      }
      return out;
    }
    default:
      return data;
  }
}

std::vector<std::string> BarcodeWarnings(const Control& control) {
  std::vector<std::string> out;
  const BarcodeProperties& b = control.barcode;
  const TBarType type = b.bar_type;
  const std::string name = SymbologyName(type);
  if (name.empty()) {
    out.push_back("El tipo de código no es válido: no se imprime nada.");
    return out;
  }
  // A bound control's text comes from a field at print time, so only its prefix is checked.
  const bool bound = control.cls == ControlClass::kDBBarcode;
  // POSTNET takes its digits from the text alone.
  std::string code = type == barcode::btPostnet ? "" : b.prefix;
  if (!bound) code += b.text;
  if (const std::string bad = Uncarried(type, code); !bad.empty()) {
    if (type == barcode::btCode39 || type == barcode::btCode39wCheck ||
        type == barcode::btCode128 || type == barcode::btPostnet) {
      // The plural ending depends on whether the list has a comma. Symbologies that take letters
      // refuse the whole code; the digit-only ones print each bad character as 0.
      out.push_back(name + " no puede codificar " + bad + ": no se imprime" +
                    (bad.find(',') != std::string::npos ? "n." : "."));
    } else {
      out.push_back(name + " solo codifica dígitos: " + bad + " se imprime" +
                    (bad.find(',') != std::string::npos ? "n" : "") + " como 0.");
    }
  }
  // The fixed-length symbologies: what does not fit is left out, and the check digit is always
  // computed (a full code typed with its check digit prints as typed when that digit is right).
  size_t data_digits = 0;
  size_t prefix_max = 0;
  // The data digits before the check digit, and the longest prefix, that each fixed-length
  // symbology takes.
  if (type == barcode::btEAN13) data_digits = 12, prefix_max = 7;
  if (type == barcode::btUPCA) data_digits = 11, prefix_max = 7;
  if (type == barcode::btEAN8) data_digits = 7, prefix_max = 4;
  if (data_digits > 0) {
    if (b.prefix.size() > prefix_max) {
      out.push_back("El prefijo de " + name + " lleva como mucho " + std::to_string(prefix_max) +
                    " dígitos: el resto no se imprime.");
    }
    if (!bound) {
      std::string printed = BarcodePrintedCode(control);
      // Only the main code, before any add-on.
      printed = printed.substr(0, printed.find(' '));
      const std::string typed = b.prefix + b.text;
      // EAN codes are often typed whole, check digit included.
      const bool full_code = type != barcode::btUPCA && typed.size() == data_digits + 1 &&
                             Digits(typed) == typed.size();
      if (full_code && printed != typed) {
        out.push_back(std::string("El dígito de control escrito (") + typed.back() +
                      ") no es el de este código: se imprime " + printed + ".");
      } else if (!full_code && typed.size() > data_digits) {
        out.push_back(name + " lleva " + std::to_string(data_digits) +
                      " dígitos y el de control: se imprime " + printed + ".");
      }
    }
  }
  // The add-on of EAN-13 and UPC-A: two or five digits.
  if (!b.addon.empty()) {
    if (type != barcode::btEAN13 && type != barcode::btUPCA) {
      out.push_back(name + " no lleva suplemento: el suplemento no se imprime.");
    } else if (b.addon.size() > 5) {
      out.push_back("El suplemento lleva 2 o 5 dígitos: uno de " + std::to_string(b.addon.size()) +
                    " caracteres no se imprime.");
    } else {
      if (const std::string bad = Uncarried(type, b.addon); !bad.empty()) {
        out.push_back("El suplemento solo lleva dígitos: " + bad + " se imprime" +
                      (bad.find(',') != std::string::npos ? "n" : "") + " como 0.");
      }
      // For a 3- or 4-character add-on, the warning shows what the assembler made of it: the part
      // of the printed code after the space.
      if (b.addon.size() != 2 && b.addon.size() != 5) {
        const std::string printed = BarcodePrintedCode(control);
        const size_t space = printed.find(' ');
        out.push_back("El suplemento lleva 2 o 5 dígitos: " + b.addon + " se imprime como " +
                      (space == std::string::npos ? "" : printed.substr(space + 1)) + ".");
      }
    }
  }
  return out;
}

}  // namespace rotu::report

#pragma once

// Layouts name the fonts of the shop stations (Arial above all). Printing them with a font of
// the same measures on every machine keeps text where the layout puts it: Arial is printed with
// Liberation Sans (and Arial Narrow, Times New Roman and Courier New with their Liberation
// counterparts), which have the same character widths.

#include <string>

namespace rotu::report {

// Installs the substitutions once per process and checks that Liberation Sans can be had
// (installed, or loaded from the fonts-liberation folder). False with a reason otherwise.
// Needs a QGuiApplication.
bool PrepareReportFonts(std::string* error);

}  // namespace rotu::report

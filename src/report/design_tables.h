#pragma once

// What the report designer needs to know of the tables a layout can name: their component
// names, their fields, and whether an xBase expression compiles against one of them. The
// program answers from the main window's table components; tests answer from files.

#include <string>
#include <vector>

#include "report/data_source.h"

namespace rotu::report {

class DesignTables {
 public:
  virtual ~DesignTables() = default;

  // The component names a layout can print from, in the order they are offered.
  virtual std::vector<std::string> Components() = 0;
  // The fields of `component`, as its table has them; false with a reason when they cannot be
  // had.
  virtual bool Fields(const std::string& component, std::vector<FieldInfo>* fields,
                      std::string* error) = 0;

  enum class Check { kValid, kInvalid, kUnchecked };
  // Compiles `expression` against `component`'s table with the engine's expression compiler:
  // kInvalid with the compiler's reason, kUnchecked (with the reason) when the table cannot be
  // had to compile against.
  virtual Check CheckExpression(const std::string& component, const std::string& expression,
                                std::string* error) = 0;

  // The folder picture file names are taken relative to.
  virtual std::string PictureFolder() { return ""; }
};

}  // namespace rotu::report

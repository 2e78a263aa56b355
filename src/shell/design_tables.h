#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/design_tables.h"

namespace rotu::shell {

class MainWindow;
class ComponentTableRegistry;

// The designer's view of the main window's table components. A table that is open, or whose
// file exists, is opened for reading and answers with its own fields and compiles expressions
// against its work area (the engine's error reporting off meanwhile, so that a table that cannot
// be opened is a reason, never the end of the program). A table without a file is never created
// for a look at its fields: its definition's field list answers, and a label work table answers
// with the table whose structure it copies.
class ComponentDesignTables : public report::DesignTables {
 public:
  // REQUIRES: `main` outlives the object.
  explicit ComponentDesignTables(MainWindow& main);
  ~ComponentDesignTables() override;

  std::vector<std::string> Components() override;
  bool Fields(const std::string& component, std::vector<report::FieldInfo>* fields,
              std::string* error) override;
  Check CheckExpression(const std::string& component, const std::string& expression,
                        std::string* error) override;
  std::string PictureFolder() override;

 private:
  // The open table of `component` (or of the table a work table copies), or nullptr with the
  // reason.
  report::ReportDataSource* Source(const std::string& component, std::string* error);
  // The file `component` is bound to now, "" when none can be named.
  std::string FileOf(const std::string& component) const;

  MainWindow& main_;
  std::unique_ptr<ComponentTableRegistry> registry_;
};

}  // namespace rotu::shell

#include "shell/search_component.h"

#include "engine/table/engine.h"
#include "engine/table/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shell/reporting_off.h"
#include "shell/user_messages.h"

namespace rotu::shell {
namespace {

void ShowException(engine::Engine& engine, const std::exception& error) {
  if (engine::MessageService* service = engine.message_service()) service->HandleException(error);
}

}  // namespace

std::string ListCountsMessage(const SearchColumns& columns) {
  const auto count = [](const std::vector<std::string>& list) {
    return std::to_string(list.size());
  };
  return " Hay un error en el componente: \nNº Lineas en la Propiedad Campo   :" +
         count(columns.Campos) + "\nNº Lineas en la Propiedad Columnas:" + count(columns.Columnas) +
         "\nNº Lineas en la Propiedad Tipos   :" + count(columns.Tipos) +
         "\nNº Lineas en la Propiedad Indices :" + count(columns.Indices) +
         "\nNº Lineas en la Propiedad Longitud:" + count(columns.LongCol);
}

void TFBusca1::Ejecutar() {
  if (platform::Trim(Tabla).empty()) {
    InformPlain(engine_, kNoTableNamedMessage);
    return;
  }
  const size_t n = columns.Campos.size();
  // The viewer needs at least one column: a search without any is an error of the component
  // like lists of unequal length.
  if (n == 0 || columns.Tipos.size() != n || columns.Columnas.size() != n ||
      columns.LongCol.size() != n || columns.Indices.size() != n) {
    InformPlain(engine_, ListCountsMessage(columns));
    return;
  }

  TableViewer viewer(engine_);
  viewer.SetColumns(columns);
  dataset::TTzDbf& table = viewer.Query1;
  const ReportingOff reporting_off(engine_);
  try {
    table.SetDbfFileName(platform::JoinPath(Path, Tabla));
    table.SetHideDeletedRecs(true);
    table.Open();
    // An index file named without a folder lies beside the table.
    const std::string index = platform::Trim(Indice);
    const bool bare = !index.empty() && platform::BaseName(index) == index;
    if (table.SetIndexTo(bare ? platform::JoinPath(Path, index) : index) != dataset::kTziOk) {
      std::string text = engine_.LastErrorText();
      throw dataset::EDatasetError("Dataset error: " + (text.empty() ? "Undefined error" : text));
    }
  } catch (const std::exception& error) {
    // The viewer is destroyed without being shown; Registro stays as it was.
    ShowException(engine_, error);
    return;
  }
  viewer.Caption = Titulo;

  const bool accepted = ShowViewer ? ShowViewer(viewer) : false;
  Registro.clear();
  if (accepted) {
    try {
      // A view left without a record (a filter nobody passes) has nothing to return.
      if (table.RecordCount() > 0 && !table.IsEmpty()) {
        if (!platform::Trim(Retorno).empty()) {
          Registro.push_back(
              FromAnsi(engine_, table.FieldByName(platform::Trim(Retorno)).AsString()));
        } else {
          Registro.push_back(std::to_string(table.RecNo()));
        }
      }
    } catch (const std::exception& error) {
      ShowException(engine_, error);
    }
  }
  try {
    table.Close();
  } catch (const std::exception& error) {
    ShowException(engine_, error);
  }
}

}  // namespace rotu::shell

/*
 * Installs the expression and index engines into the engine, then sets its date settings from
 * regional settings and today's year.
 */
#include "shell/startup.h"

#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "platform/regional.h"

namespace rotu::shell {

void StartEngine(engine::Engine& engine) {
  engine::InstallExpressionEngine(engine);
  engine::InstallIndexEngine(engine);
  engine.settings.dates =
      engine::StartupDateSettings(platform::ReadRegionalSettings(), engine.today().year);
}

}  // namespace rotu::shell

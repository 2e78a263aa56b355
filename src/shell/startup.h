#pragma once

namespace rotu::engine {
class Engine;
}

namespace rotu::shell {

// The engine as the programs start it: the expression and index engines installed, and the date
// format, century and separators chosen from the user's regional settings.
void StartEngine(engine::Engine& engine);

}  // namespace rotu::shell

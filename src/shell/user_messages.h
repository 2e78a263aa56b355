#pragma once

#include <string>
#include <string_view>

#include "engine/table/messages.h"

namespace rotu::engine {
class Engine;
}

namespace rotu::shell {

// The application's own messages. Their texts are written in the source as UTF-8; every one
// reaches the user through the engine's message service (a modal box in the program, stderr in
// `rotu`, a recorder in tests), converted to the ANSI code page the service takes. Without a
// message service nothing is shown (and a question is answered No).

// An information box with one OK button.
void Inform(engine::Engine& engine, std::string_view utf8_text);
// A plain box, without an icon, with one OK button.
void InformPlain(engine::Engine& engine, std::string_view utf8_text);
// An error box with one OK button.
void InformError(engine::Engine& engine, std::string_view utf8_text);
// A question with the buttons Yes and No; true for Yes.
bool AskYesNo(engine::Engine& engine, std::string_view utf8_text);

// A question with the buttons Yes, No and Cancel (Cancel where nobody can answer).
engine::MessageService::Answer AskYesNoCancel(engine::Engine& engine, std::string_view utf8_text);

// Two lines of one message box: the lines joined by one carriage return.
std::string TwoLines(std::string_view first, std::string_view second);

// UTF-8 text in the engine's ANSI code page, and back (the windows and `rotu` convert at their
// boundary; the selection logic, like the dataset layer, works in ANSI text).
std::string ToAnsi(const engine::Engine& engine, std::string_view utf8_text);
std::string FromAnsi(const engine::Engine& engine, std::string_view ansi_text);

}  // namespace rotu::shell

/*
 * Thin wrappers that route UTF-8 texts to the engine's message service after converting them to
 * its ANSI code page. Each checks for a missing service first, so with none the Inform calls show
 * nothing and the questions return their fallback answer.
 */
#include "shell/user_messages.h"

#include "engine/table/engine.h"
#include "engine/table/messages.h"
#include "platform/codepage.h"

namespace rotu::shell {

void Inform(engine::Engine& engine, std::string_view utf8_text) {
  if (engine::MessageService* service = engine.message_service())
    service->ShowMessage(ToAnsi(engine, utf8_text));
}

void InformPlain(engine::Engine& engine, std::string_view utf8_text) {
  if (engine::MessageService* service = engine.message_service())
    service->ShowPlainMessage(ToAnsi(engine, utf8_text));
}

void InformError(engine::Engine& engine, std::string_view utf8_text) {
  if (engine::MessageService* service = engine.message_service())
    service->ShowError(ToAnsi(engine, utf8_text));
}

bool AskYesNo(engine::Engine& engine, std::string_view utf8_text) {
  engine::MessageService* service = engine.message_service();
  // Short-circuits to false without a service, so callers see No.
  return service != nullptr && service->AskYesNo(ToAnsi(engine, utf8_text));
}

engine::MessageService::Answer AskYesNoCancel(engine::Engine& engine, std::string_view utf8_text) {
  engine::MessageService* service = engine.message_service();
  // Without a service the answer is kCancel, not No.
  if (service == nullptr) return engine::MessageService::Answer::kCancel;
  return service->AskYesNoCancel(ToAnsi(engine, utf8_text));
}

std::string TwoLines(std::string_view first, std::string_view second) {
  std::string text(first);
  // TwoLines("a", "b") gives "a\rb": a lone carriage return with no line feed.
  text += '\r';
  text += second;
  return text;
}

std::string ToAnsi(const engine::Engine& engine, std::string_view utf8_text) {
  return platform::FromUtf8(engine.codepages().ansi(), utf8_text);
}

std::string FromAnsi(const engine::Engine& engine, std::string_view ansi_text) {
  return platform::ToUtf8(engine.codepages().ansi(), ansi_text);
}

}  // namespace rotu::shell

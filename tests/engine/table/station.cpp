/*
 * Runs its own table engine in a child process as a second station, reading one request per line
 * from standard input and writing one answer line for each. Tests drive it to share a table with
 * their own engine.
 */
#include "station.h"

#include <iostream>
#include <sstream>

#include "engine/table/engine.h"
#include "engine/table/workarea.h"

namespace rotu::engine::testing {

ROTU_CHILD_ENTRY(EngineStationChild, "engine-station") {
  Engine engine;
  // Failures only change the answer to "fail"; reporting them would add output the parent does not
  // expect.
  engine.ErrorReportingOff();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::string rest;
    std::getline(in >> std::ws, rest);
    bool ok = false;
    std::string answer;
    if (verb == "use") {
      ok = USE(engine, rest);
    } else if (verb == "go") {
      ok = GO(engine, std::stoi(rest));
    } else if (verb == "rlock") {
      ok = RLock(engine);
    } else if (verb == "alock") {
      ok = ALock(engine);
    } else if (verb == "unlock") {
      Unlock(engine);
      ok = true;
    } else if (verb == "append") {
      // The record is cleared before the code is set, so the appended record carries only field 1.
      ClearRecord(engine);
      if (WorkArea* area = CurrentWorkArea(engine)) area->typed.SetInteger(1, std::stoi(rest));
      ok = Append(engine);
    } else if (verb == "replace") {
      if (WorkArea* area = CurrentWorkArea(engine)) area->typed.SetInteger(1, std::stoi(rest));
      ok = Replace(engine);
    } else if (verb == "count") {
      answer = std::to_string(RecCount(engine));
    } else {
      // An unknown verb ends the loop and the child; end of input does the same.
      break;
    }
    // Only "count" fills the answer. The flush from endl lets the parent read each reply at once.
    std::cout << (answer.empty() ? (ok ? "ok" : "fail") : answer) << std::endl;
  }
  return 0;
}

}  // namespace rotu::engine::testing

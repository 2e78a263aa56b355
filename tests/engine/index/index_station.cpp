/*
 * Serves one engine to a parent test process over standard input and output: each request line
 * starts with a verb, the rest of the line is its argument, and each answer is one line. The
 * engine and its open table persist from request to request, so requests act on whatever table
 * "use" last opened. Engine exceptions become "error" answers, and an unknown or empty verb ends
 * the loop and the process.
 */
#include "index_station.h"

#include <iostream>
#include <sstream>

#include "engine/index/index_engine.h"
#include "engine/index/semaphore.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/clock.h"

namespace rotu::engine::testing {

ROTU_CHILD_ENTRY(IndexStationChild, "index-station") {
  Engine engine;
  engine.ErrorReportingOff();
  InstallIndexEngine(engine);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::string rest;
    std::getline(in >> std::ws, rest);
    std::string answer;
    try {
      bool ok = false;
      if (verb == "use") {
        ok = USE(engine, rest);
      } else if (verb == "setindex") {
        ok = SetIndexTo(engine, rest);
      } else if (verb == "order") {
        ok = SetOrderToTag(engine, rest);
      } else if (verb == "append" || verb == "replace") {
        std::istringstream args(rest);
        int number = 0;
        std::string name;
        args >> number >> name;
        WorkArea* area = CurrentWorkArea(engine);
        if (verb == "append") {
          ok = ALock(engine);
          ClearRecord(engine);
          area->typed.SetInteger(1, number);
        } else {
          ok = GO(engine, number) && RLock(engine);
        }
        area->typed.SetText(2, name, 255);
        ok = ok && (verb == "append" ? Append(engine) : Replace(engine));
        Unlock(engine);
      } else if (verb == "find") {
        ok = Find(engine, rest);
        if (ok) answer = std::to_string(RecNo(engine));
      } else if (verb == "read" || verb == "unread") {
        ok = SetReadSemaphoreProc(engine, verb == "read");
      } else if (verb == "write" || verb == "unwrite") {
        ok = SetLockSemaphoreProc(engine, verb == "write");
      } else if (verb == "churn") {
        std::istringstream args(rest);
        std::string which;
        uint32_t hold_ms = 0;
        args >> which >> hold_ms;
        const auto semaphore = which == "write" ? SetLockSemaphoreProc : SetReadSemaphoreProc;
        long taken = 0;
        // Takes and releases the semaphore until the parent sends another line, announcing
        // "churning" after the first take.
        for (; !::rotu::testing::InputWaiting(); ++taken) {
          if (!semaphore(engine, true)) break;
          if (taken == 0) std::cout << "churning" << std::endl;
          platform::SleepMs(hold_ms);
          semaphore(engine, false);
        }
        // Consumes the line that ended the loop.
        std::getline(std::cin, line);
        // answer is already set here, so even when ok is false the reply is "ok" with the count.
        ok = taken > 0;
        answer = "ok " + std::to_string(taken);
      } else if (verb == "close") {
        ok = USE(engine, "");
      } else if (verb == "check") {
        const auto faults = CheckIndex(engine);
        answer = faults.empty() ? "clean" : faults.front();
      } else {
        break;
      }
      if (answer.empty()) answer = ok ? "ok" : "fail";
    } catch (const EVerorError& e) {
      answer = std::string("error ") + e.what();
      // Error text may hold CR LF; replacing those characters keeps the answer on one line for the
      // parent.
      for (char& c : answer) {
        if (c == '\r' || c == '\n') c = ' ';
      }
    }
    std::cout << answer << std::endl;
  }
  return 0;
}

}  // namespace rotu::engine::testing

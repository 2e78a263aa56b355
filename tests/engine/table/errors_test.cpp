/*
 * Tests for the engine's error text table, its error reporter and its message output. Each test
 * builds a fresh Engine and drives ReportError under one of three settings. With reporting off,
 * the formatted text is kept for a single LastErrorText read. In raise mode, an EVerorError
 * carries the text. With a halt handler set, the handler is called once and the engine is marked
 * halted. A RecordingService takes the place of the message service, so formatted messages and
 * progress-bar redraws can be read back as plain strings.
 */
#include "engine/table/errors.h"

#include <gtest/gtest.h>

#include "engine/table/engine.h"
#include "engine/table/messages.h"

namespace rotu::engine {
namespace {

// Codes that share one description, such as 1203 to 1299, are checked at both ends. Codes 351 and
// 1401 expect "Undefined error" but keep their own number in the text. Code 0 yields an empty
// string.
TEST(ErrorTextTest, CodesAndDescriptions) {
  const std::pair<uint32_t, std::string> cases[] = {
      {0, ""},
      {2, "Error # 2 (File not found)"},
      {32, "Error # 32 (File sharing violation)"},
      {101, "Error # 101 (Disk write error (probable cause: Disk Full).)"},
      {227, "Error # 227 (Insufficient disk space )"},
      {351, "Error # 351 (Undefined error)"},
      {1103, "Error # 1103 (Invalid Operation )"},
      {1202,
       "Error # 1202 (Semaphore file error. Possible solutions: log into network or load "
       "SHARE.EXE before running Windows)"},
      {1203, "Error # 1203 (Network Error)"},
      {1250, "Error # 1250 (Network Error)"},
      {1299, "Error # 1299 (Network Error)"},
      {1300, "Error # 1300 (File format not supported)"},
      {1401, "Error # 1401 (Undefined error)"},
  };
  for (const auto& [code, text] : cases)
    EXPECT_EQ(ErrorText(code), text) << code;
}

TEST(ErrorReporterTest, ReportingOffRecordsTheErrorForOneReading) {
  Engine engine;
  // The setters return the previous state. Reporting starts on, so turning it off yields true
  // here, and turning it back on at the end yields false.
  EXPECT_TRUE(engine.ErrorReportingOff());
  engine.ReportError(2, "Failure to open x.DBF [USE/OpenDbf]");
  EXPECT_EQ(engine.ErrorCode(), 2);
  // The full text joins the description and the detail with CRLF.
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 2 (File not found)\r\nFailure to open x.DBF [USE/OpenDbf]");
  EXPECT_EQ(engine.LastErrorText(), "");
  EXPECT_EQ(engine.ErrorCode(), 2);  // the current code stays until overwritten
  EXPECT_FALSE(engine.SetErrorReporting(true));
}

TEST(ErrorReporterTest, RaiseModeThrowsTheTextAndDetail) {
  Engine engine;
  // Raise mode starts off, so the setter returns false. With it on, ReportError throws instead of
  // halting, and halted() stays false.
  EXPECT_FALSE(engine.SetRaiseMode(true));
  try {
    engine.ReportError(212, "detail");
    FAIL() << "no exception";
  } catch (const EVerorError& e) {
    EXPECT_STREQ(e.what(), "Error # 212 (Request beyond range)\r\ndetail");
  }
  EXPECT_FALSE(engine.halted());
  EXPECT_EQ(engine.LastErrorText(), "");  // HandleError took the detail
}

TEST(ErrorReporterTest, HaltHandlerRunsOnceAndLaterReportsAreIgnored) {
  Engine engine;
  int calls = 0;
  uint16_t seen = 0;
  std::string box;
  // The handler checks halted() from inside, so the flag must be set before the callback runs.
  engine.SetHaltHandler([&](uint16_t code, const std::string& text, const std::string& detail) {
    ++calls;
    seen = code;
    box = HaltBoxText(text, detail);
    EXPECT_TRUE(engine.halted());
  });
  engine.ReportError(2, "Failure to open /x/y.DBF [USE/OpenDbf]");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(box, "Error # 2 (File not found)\r\nFailure to open /x/y.DBF [USE/OpenDbf]");
  // Reports made after the halt do not reach the handler, so calls stays at 1.
  engine.ReportError(215, "during shutdown");
  EXPECT_EQ(calls, 1);
}

TEST(ErrorReporterTest, WithoutHandlerAnErrorIsNeverSilent) {
  Engine engine;
  // With reporting on, no raise mode and no halt handler set, ReportError still throws rather than
  // returning quietly.
  EXPECT_THROW(engine.ReportError(5, "x"), EVerorError);
}

TEST(ErrorReporterTest, LongDetailIsCutOnlyInTheBox) {
  Engine engine;
  engine.ErrorReportingOff();
  // The stored text and the exception message keep all 400 characters. HaltBoxText cuts the
  // combined string to its first 255 characters.
  const std::string detail(400, 'd');
  engine.ReportError(100, detail);
  const std::string full = engine.LastErrorText();
  EXPECT_EQ(full, "Error # 100 (Disk read error)\r\n" + detail);
  EXPECT_EQ(HaltBoxText("Error # 100 (Disk read error)", detail), full.substr(0, 255));
  engine.SetRaiseMode(true);
  engine.ErrorReportingOn();
  try {
    engine.ReportError(100, detail);
  } catch (const EVerorError& e) {
    EXPECT_EQ(std::string(e.what()), full);
  }
}

TEST(ErrorReporterTest, HandleErrorWithCodeZeroDoesNothing) {
  Engine engine;
  // With a code of 0 nothing is pending, so HandleError neither throws, although reporting is on
  // and no handler is set, nor halts.
  engine.SetIoResult(0);
  engine.HandleError();
  EXPECT_FALSE(engine.halted());
}

// Appends each message, progress caption and progress redraw to public vectors. Every View writes
// into this service's shown vector, so a view must not outlive the service.
class RecordingService : public MessageService {
 public:
  class View : public ProgressView {
   public:
    explicit View(std::vector<std::string>* shown) : shown_(shown) {}
    void ShowText(const std::string& text) override { shown_->push_back(text); }
    std::vector<std::string>* shown_;
  };
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::unique_ptr<ProgressView> CreateProgress(const std::string& caption) override {
    captions.push_back(caption);
    return std::make_unique<View>(&shown);
  }
  std::vector<std::string> messages;
  std::vector<std::string> captions;
  std::vector<std::string> shown;
};

TEST(EngineMessageTest, MessagesAreFormattedAndConvertedToAnsi) {
  Engine engine;
  RecordingService service;
  engine.SetMessageService(&service);
  // Arguments are strings and 64-bit integers, matched in order to %s and %d. The sequence %%
  // becomes a single percent sign.
  engine.ShowEngineMessage("Lock failed [%s]", {std::string("Post")});
  engine.ShowEngineMessage(
      "Invalid field definition for %s: %s,%s,%d,%d. 100%%",
      {std::string("x.dbf"), std::string("PVP"), std::string("N"), int64_t{25}, int64_t{2}});
  engine.ShowEngineMessage(
      "Ca\xA4"
      "a");  // OEM "Caña"
  ASSERT_EQ(service.messages.size(), 3u);
  EXPECT_EQ(service.messages[0], "Lock failed [Post]");
  EXPECT_EQ(service.messages[1], "Invalid field definition for x.dbf: PVP,N,25,2. 100%");
  EXPECT_EQ(service.messages[2],
            "Ca\xF1"
            "a");  // ANSI "Caña"
}

TEST(EngineMessageTest, ProgressBarEmptiesInOneHundredStepsThenRefills) {
  RecordingService service;
  // Progress100 takes ownership of the view. Each Step redraws the bar one character shorter: 100
  // steps go from 99 bars down to empty, and the 101st step redraws a full bar of 100.
  Progress100 progress(service.CreateProgress("Indexing DATOS_A.MDX..."));
  for (int i = 0; i < 100; ++i)
    progress.Step();
  ASSERT_EQ(service.shown.size(), 100u);
  EXPECT_EQ(service.shown.front(), std::string(99, '|'));
  EXPECT_EQ(service.shown.back(), "");
  progress.Step();
  EXPECT_EQ(service.shown.back(), std::string(100, '|'));
  EXPECT_EQ(service.captions, std::vector<std::string>{"Indexing DATOS_A.MDX..."});
}

}  // namespace
}  // namespace rotu::engine

// Several programs share one article table with its five index tags, as POS stations do, and
// for a while append, replace (changing keys), delete and recall at random. Each record carries
// a checksum of its own fields in ETIQUETA. Afterwards the table must hold every appended
// record, none torn, the index must be sound, and the semaphore file must be gone.
//
// Reader programs meanwhile browse the description order forwards and backwards, as a window
// showing the articles does, while the writers change the keys under them: no step may fail,
// and every step goes from the key its record has now to a key on the right side of it.
//
// Protocol-only stations (--pos) keep the semaphore file as the POS programs do, one lock
// attempt every 100 ms, now reading and now writing (without touching the data): they must get
// their turns beside the others too.
//
// Every process reports the longest it waited for one operation (writers: an operation with
// its locks and semaphores; readers: one step; protocol-only stations: taking the read or write
// semaphore), so a station that was kept waiting shows even when it did not give up.
//
// With --kill one writer is killed (SIGKILL) in the middle of its work: the table data stays
// intact, the others finish or give up with the semaphore timeout message, the next login resets
// the left-behind semaphore file, and after a rebuild the index is sound again.
//
//   stress_index [--processes K] [--readers R] [--pos P] [--seconds S | --minutes M] [--kill]
//                [--dir DIR] [--timeout SECONDS]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/index/engine_state.h"
#include "engine/index/index_engine.h"
#include "engine/index/semaphore.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "support/protocol_station.h"

namespace {

using namespace rotu;
using engine::Engine;
using engine::WorkArea;

const std::vector<engine::FieldDef> kFields = {
    {"CODIGO", 'N', 6, 0},   {"REFERENCIA", 'C', 13, 0}, {"DESCRIPCIO", 'C', 80, 0},
    {"FAMILIA", 'N', 3, 0},  {"EXISTENCIA", 'N', 8, 2},  {"PVP_EU", 'N', 9, 2},
    {"ETIQUETA", 'C', 30, 0}};
const std::vector<engine::TagDef> kTags = {
    {"DATOS_A1", "codigo", "", false, false},
    {"DATOS_A2", "descripcio", "", false, false},
    {"DATOS_A3", "familia", "", false, false},
    {"DATOS_A4", "referencia", "", false, false},
    {"DATOS_A5", "str(familia) + descripcio", "", false, false}};

struct Options {
  int processes = 4;
  int readers = 2;
  int pos = 0;
  double seconds = 10;
  bool kill = false;
  std::string dir;
  uint32_t timeout = 10;
};

// FNV-1a over the stored bytes of every field but ETIQUETA.
uint32_t Checksum(const WorkArea& area) {
  uint32_t h = 2166136261u;
  for (const engine::FieldDesc& f : area.dbf.fields) {
    if (f.name == "ETIQUETA") continue;
    for (int i = 0; i < f.length; ++i) {
      h ^= area.dbf.record[f.offset + static_cast<size_t>(i)];
      h *= 16777619u;
    }
  }
  return h;
}

// Stores random values in the typed record; the checksum follows after the raw record is made.
void Fill(WorkArea& area, std::mt19937& random, int code) {
  static const char* const kWords[] = {"Aceite", "Azúcar", "Café",  "Jamón",
                                       "Turrón", "Piña",   "Queso", "Miel"};
  area.typed.SetInteger(1, code);
  char reference[16];
  std::snprintf(reference, sizeof reference, "84%011u",
                static_cast<unsigned>(random() % 100000000000u));
  area.typed.SetText(2, reference, 13);
  std::string text = std::string(kWords[random() % 8]) + " " + std::to_string(random() % 1000);
  area.typed.SetText(3, text, 80);
  area.typed.SetInteger(4, static_cast<int32_t>(random() % 99));
  area.typed.SetDouble(5, static_cast<int>(random() % 2000) / 4.0 - 50);
  area.typed.SetDouble(6, static_cast<int>(random() % 100000) / 100.0);
}

// Makes the raw record from the typed one, computes the checksum and puts it in ETIQUETA.
void Seal(Engine& engine, WorkArea& area) {
  engine::TypedToRaw(engine, area);
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08X", Checksum(area));
  area.typed.SetText(7, sum, 30);
}

// The longest of the timed stretches, in milliseconds.
class Longest {
 public:
  void Start() { start_ = platform::TickCountMs(); }
  void Stop() {
    if (start_ != 0) longest_ms_ = std::max(longest_ms_, platform::TickCountMs() - start_);
    start_ = 0;
  }
  uint64_t ms() const { return longest_ms_; }

 private:
  uint64_t start_ = 0;
  uint64_t longest_ms_ = 0;
};

// Writes a process's line for the parent (its kind, two counts, its longest wait, then why it
// gave up, if it did) and gives its exit status.
int Report(int write_fd, const std::string& kind, uint64_t a, uint64_t b, const Longest& longest,
           std::string failure) {
  for (char& c : failure) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  const std::string line = kind + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                           std::to_string(longest.ms()) + " " + failure + "\n";
  [[maybe_unused]] const ssize_t written = ::write(write_fd, line.data(), line.size());
  return failure.empty() ? 0 : 3;
}

int Worker(const Options& options, int id, int write_fd) {
  Engine engine;
  engine.ErrorReportingOff();
  engine::InstallIndexEngine(engine);
  engine::IndexState(engine).semaphore.write_timeout_seconds = options.timeout;
  std::mt19937 random(static_cast<unsigned>(id * 7919 + 1));
  uint64_t appends = 0;
  uint64_t operations = 0;
  Longest longest;
  std::string failure;
  try {
    if (!engine::USE(engine, options.dir + "/articulos.dbf") || !engine::SetIndexTo(engine, "")) {
      failure = engine.LastErrorText();
    }
    WorkArea* area = engine::CurrentWorkArea(engine);
    const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(options.seconds * 1000);
    while (failure.empty() && platform::TickCountMs() < end) {
      longest.Stop();
      longest.Start();
      const int action = static_cast<int>(random() % 10);
      const int32_t count = engine::RecCount(engine);
      if (action < 4 || count == 0) {
        if (!engine::ALock(engine)) continue;
        engine::ClearRecord(engine);
        Fill(*area, random, id * 100000 + static_cast<int>(appends % 100000));
        Seal(engine, *area);
        const bool ok = engine::Append(engine);
        engine::Unlock(engine);
        if (!ok) failure = engine.LastErrorText();
        ++appends;
      } else {
        const int32_t n = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(count));
        if (!engine::GO(engine, n)) continue;
        if (!engine::RLock(engine)) continue;
        engine::SKIP(engine, 0);  // the record as it is now, under the lock
        bool ok = true;
        if (action < 8) {
          Fill(*area, random, area->typed.Integer(1));
          Seal(engine, *area);
          ok = engine::Replace(engine);
        } else {
          ok = random() % 2 ? engine::DeleteRec(engine) : engine::RecallRec(engine);
        }
        engine::Unlock(engine);
        if (!ok) failure = engine.LastErrorText();
      }
      ++operations;
    }
    engine::USE(engine, "");
  } catch (const engine::EVerorError& e) {
    failure = e.what();
  }
  longest.Stop();  // the last operation, or the one that gave up
  return Report(write_fd, "writer", appends, operations, longest, failure);
}

// Browses the description order, forwards from the top and backwards from the bottom in turn.
// Each step runs inside the index read semaphore together with a look at the key of the record
// it starts from, as that record is on disk then: no writer changes anything in between, so the
// record it lands on must not lie on the wrong side of that key.
int Reader(const Options& options, int write_fd) {
  Engine engine;
  engine.ErrorReportingOff();
  engine::InstallIndexEngine(engine);
  engine::IndexState(engine).semaphore.write_timeout_seconds = options.timeout;
  uint64_t steps = 0;
  uint64_t walks = 0;
  Longest longest;
  std::string failure;
  try {
    if (!engine::USE(engine, options.dir + "/articulos.dbf") || !engine::SetIndexTo(engine, "") ||
        !engine::SetOrderToTag(engine, "DATOS_A2")) {
      failure = engine.LastErrorText();
    }
    const int field = engine::FieldNo(engine, "DESCRIPCIO");
    const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(options.seconds * 1000);
    while (failure.empty() && platform::TickCountMs() < end) {
      const bool forward = walks % 2 == 0;
      forward ? engine::GoTop(engine) : engine::GoBottom(engine);
      failure = engine.LastErrorText();
      while (failure.empty() && !(forward ? engine::dEOF(engine) : engine::dBOF(engine)) &&
             platform::TickCountMs() < end) {
        longest.Start();
        engine::SetReadSemaphoreProc(engine, true);
        const int32_t from = engine::RecNo(engine);
        const std::string key = engine::Peek(engine, field, from);
        const bool stepped = engine::SKIP(engine, forward ? 1 : -1);
        const int32_t to = engine::RecNo(engine);
        // At the end the record number is the count this area knew plus one, which may be a
        // record another station has appended since.
        const bool on_record = !engine::dEOF(engine) && to >= 1;
        const std::string landed = on_record ? engine::Peek(engine, field, to) : std::string();
        engine::SetReadSemaphoreProc(engine, false);
        longest.Stop();
        failure = engine.LastErrorText();
        if (failure.empty() && !stepped) failure = "a step failed without a message";
        if (failure.empty() && on_record && (forward ? landed < key : landed > key)) {
          failure = "lost position: from record " + std::to_string(from) + " \"" + key +
                    "\" to record " + std::to_string(to) + " \"" + landed + "\"";
        }
        ++steps;
      }
      ++walks;
    }
    engine::USE(engine, "");
  } catch (const engine::EVerorError& e) {
    failure = e.what();
  }
  longest.Stop();
  return Report(write_fd, "reader", steps, walks, longest, failure);
}

// A station that keeps the semaphore file the POS way: now and then (every 0 to 20 ms) it takes
// the read semaphore or, one time in four, the write semaphore, and holds it for a millisecond.
int PosStation(const Options& options, int id, int write_fd) {
  std::mt19937 random(static_cast<unsigned>(id * 104729 + 3));
  testing::ProtocolStation station;
  uint64_t writes = 0;
  uint64_t reads = 0;
  Longest longest;
  std::string failure = station.Login(options.dir + "/articulos.dbf");
  const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(options.seconds * 1000);
  while (failure.empty() && platform::TickCountMs() < end) {
    platform::SleepMs(static_cast<uint32_t>(random() % 21));
    const bool write = random() % 4 == 0;
    longest.Start();
    failure = write ? station.TakeWrite(options.timeout) : station.EnterRead();
    longest.Stop();
    if (!failure.empty()) break;
    platform::SleepMs(1);
    failure = write ? station.ReleaseWrite() : station.LeaveRead();
    ++(write ? writes : reads);
  }
  const std::string logout = station.Logout();
  if (failure.empty()) failure = logout;
  return Report(write_fd, "pos", writes, reads, longest, failure);
}

std::vector<std::string> VerifyTable(const Options& options, int32_t expected_count) {
  std::vector<std::string> faults;
  Engine engine;
  engine.ErrorReportingOff();
  engine::InstallIndexEngine(engine);
  if (!engine::USE(engine, options.dir + "/articulos.dbf")) return {engine.LastErrorText()};
  WorkArea& area = *engine::CurrentWorkArea(engine);
  const int32_t count = engine::RecCount(engine);
  if (expected_count >= 0 && count != expected_count) {
    faults.push_back("record count " + std::to_string(count) + ", expected " +
                     std::to_string(expected_count));
  }
  for (int32_t n = 1; n <= count; ++n) {
    engine::GO(engine, n);
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08X", Checksum(area));
    if (std::string(area.typed.Text(7)).substr(0, 8) != sum) {
      faults.push_back("record " + std::to_string(n) + " is torn (checksum)");
    }
  }
  return faults;
}

std::vector<std::string> CheckIndexOf(const Options& options) {
  Engine engine;
  engine.ErrorReportingOff();
  engine::InstallIndexEngine(engine);
  engine::USE(engine, options.dir + "/articulos.dbf");
  try {
    engine::SetIndexTo(engine, "");
    return engine::CheckIndex(engine);
  } catch (const engine::EVerorError& e) {
    return {e.what()};
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--processes" && i + 1 < argc)
      options.processes = std::atoi(argv[++i]);
    else if (a == "--readers" && i + 1 < argc)
      options.readers = std::atoi(argv[++i]);
    else if (a == "--pos" && i + 1 < argc)
      options.pos = std::atoi(argv[++i]);
    else if (a == "--seconds" && i + 1 < argc)
      options.seconds = std::atof(argv[++i]);
    else if (a == "--minutes" && i + 1 < argc)
      options.seconds = 60 * std::atof(argv[++i]);
    else if (a == "--kill")
      options.kill = true;
    else if (a == "--dir" && i + 1 < argc)
      options.dir = argv[++i];
    else if (a == "--timeout" && i + 1 < argc)
      options.timeout = static_cast<uint32_t>(std::atoi(argv[++i]));
    else {
      std::fprintf(
          stderr,
          "usage: stress_index [--processes K] [--readers R] [--pos P] [--seconds S | --minutes M] "
          "[--kill] [--dir DIR] [--timeout S]\n");
      return 64;
    }
  }
  char pattern[] = "/tmp/rotu-stress-XXXXXX";
  const bool own_dir = options.dir.empty();
  if (own_dir) options.dir = ::mkdtemp(pattern);
  const std::string table = options.dir + "/articulos.dbf";
  {
    Engine engine;
    engine.ErrorReportingOff();
    engine::InstallIndexEngine(engine);
    engine::DbfFile created;
    if (!engine::CreateDBF(engine, created, table, kFields) ||
        !engine::USE(engine, table + " EXCLUSIVE") || !engine::MakeIndex(engine, kTags, "")) {
      std::fprintf(stderr, "setup failed: %s\n", engine.LastErrorText().c_str());
      return 1;
    }
  }
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return 1;
  std::vector<pid_t> workers;
  const uint64_t started = platform::TickCountMs();
  const auto start = [&](auto&& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipe_fds[0]);
      ::_exit(body());
    }
    workers.push_back(pid);
  };
  // Writers first: the first writer is the one --kill stops.
  for (int id = 1; id <= options.processes; ++id)
    start([&] { return Worker(options, id, pipe_fds[1]); });
  for (int id = 1; id <= options.readers; ++id)
    start([&] { return Reader(options, pipe_fds[1]); });
  for (int id = 1; id <= options.pos; ++id)
    start([&] { return PosStation(options, id, pipe_fds[1]); });
  ::close(pipe_fds[1]);
  pid_t killed = 0;
  if (options.kill) {
    // Kill the first writer halfway, whatever it is doing.
    platform::SleepMs(static_cast<uint32_t>(options.seconds * 500));
    killed = workers.front();
    ::kill(killed, SIGKILL);
  }
  std::vector<std::string> failures;
  for (pid_t pid : workers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 0: done; 3: gave up, with the reason in its report. Anything else is a halt or a crash.
    const bool reported =
        WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
    if (pid != killed && !reported) {
      failures.push_back("process " + std::to_string(pid) + " halted (" +
                         (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status))) +
                         ")");
    }
  }
  const double elapsed = static_cast<double>(platform::TickCountMs() - started) / 1000.0;
  struct Totals {
    int processes = 0;
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t fewest_b = UINT64_MAX;
    uint64_t most_b = 0;
    uint64_t longest_ms = 0;
  } writers, readers, pos;
  {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
      text.append(buf, static_cast<size_t>(n));
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      at = end == std::string::npos ? text.size() : end + 1;
      char kind[16] = {};
      unsigned long long a = 0;
      unsigned long long b = 0;
      unsigned long long longest = 0;
      int used = 0;
      if (std::sscanf(line.c_str(), "%15s %llu %llu %llu %n", kind, &a, &b, &longest, &used) < 4)
        continue;
      const std::string k = kind;
      Totals& t = k == "writer" ? writers : k == "reader" ? readers : pos;
      ++t.processes;
      t.a += a;
      t.b += b;
      t.fewest_b = std::min<uint64_t>(t.fewest_b, b);
      t.most_b = std::max<uint64_t>(t.most_b, b);
      t.longest_ms = std::max<uint64_t>(t.longest_ms, longest);
      if (used > 0 && static_cast<size_t>(used) < line.size())
        failures.push_back(k + ": " + line.substr(static_cast<size_t>(used)));
    }
  }
  const uint64_t appends = writers.a;
  std::printf("%d writers, %.1f s: %" PRIu64 " operations (%.0f/s), %" PRIu64 " appends; %" PRIu64
              " to %" PRIu64 " operations each; longest operation %" PRIu64 " ms\n",
              options.processes, elapsed, writers.b, writers.b / elapsed, appends,
              writers.processes ? writers.fewest_b : 0, writers.most_b, writers.longest_ms);
  std::printf("%d reader(s): %" PRIu64 " steps in index order, %" PRIu64
              " walks; longest step %" PRIu64 " ms\n",
              options.readers, readers.a, readers.b, readers.longest_ms);
  if (options.pos > 0) {
    std::printf("%d protocol-only station(s): %" PRIu64 " writes, %" PRIu64
                " reads; longest wait %" PRIu64 " ms\n",
                options.pos, pos.a, pos.b, pos.longest_ms);
  }
  std::printf("longest wait of any station: %" PRIu64 " ms\n",
              std::max({writers.longest_ms, readers.longest_ms, pos.longest_ms}));
  for (const std::string& f : failures)
    std::printf("a process gave up: %s\n", f.c_str());

  bool ok = true;
  const auto report = [&](const char* what, const std::vector<std::string>& faults) {
    if (faults.empty()) {
      std::printf("%s: ok\n", what);
      return;
    }
    ok = false;
    std::printf("%s: %zu fault(s), first: %s\n", what, faults.size(), faults.front().c_str());
  };
  const std::string semaphore = options.dir + "/articulos.@S@";
  if (!options.kill) {
    report("records (count, checksums)", VerifyTable(options, static_cast<int32_t>(appends)));
    report("index check", CheckIndexOf(options));
    if (platform::FileExists(semaphore)) {
      ok = false;
      std::printf("semaphore file left behind\n");
    } else {
      std::printf("semaphore file: gone\n");
    }
    if (!failures.empty()) ok = false;
  } else {
    // The killed writer's appends are not counted: check the data, then the semaphore reset at
    // the next login, then a rebuild.
    report("records (checksums)", VerifyTable(options, -1));
    const bool left = platform::FileExists(semaphore);
    std::printf("semaphore file after the kill: %s\n", left ? "left behind" : "gone");
    {
      Engine engine;
      engine.ErrorReportingOff();
      engine::InstallIndexEngine(engine);
      engine::USE(engine, table);
      try {
        engine::SetIndexTo(engine, "");
        std::vector<uint8_t> record(4);
        platform::File file;
        size_t got = 0;
        platform::File::Open(semaphore, platform::kModeReadOnlyDenyNone, file);
        file.Read(0, record.data(), 4, &got);
        std::printf("semaphore after the next login: %u logged in, state %u\n", record[0],
                    record[1]);
        if (record[0] != 1 || record[1] != 0) ok = false;
        engine::USE(engine, "");
      } catch (const engine::EVerorError& e) {
        ok = false;
        std::printf("next login failed: %s\n", e.what());
      }
    }
    {
      Engine engine;
      engine.ErrorReportingOff();
      engine::InstallIndexEngine(engine);
      engine::USE(engine, table + " EXCLUSIVE");
      engine::SetIndexTo(engine, "");
      if (!engine::Reindex(engine)) {
        ok = false;
        std::printf("rebuild failed: %s\n", engine.LastErrorText().c_str());
      }
    }
    report("index check after the rebuild", CheckIndexOf(options));
  }
  if (own_dir) {
    for (const char* name : {"articulos.dbf", "articulos.mdx", "articulos.@S@"}) {
      platform::DeleteFile(options.dir + "/" + name);
    }
    ::rmdir(options.dir.c_str());
  }
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}

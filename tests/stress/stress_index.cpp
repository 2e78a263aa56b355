// Several programs share one article table with its five index tags, as POS stations do, and
// for a while append, replace (changing keys), delete and recall at random. Each record carries
// a checksum of its own fields in ETIQUETA. Afterwards the table must hold every appended
// record, none torn, the index must be sound, and the semaphore file must be gone.
//
// Reader programs meanwhile browse the description order forwards and backwards, as a window
// showing the articles does, while the writers change the keys under them: no step may fail,
// and every step goes from the key its record has now to a key on the right side of it.
//
// With --kill one writer is killed (SIGKILL) in the middle of its work: the table data stays
// intact, the others finish or give up with the semaphore timeout message, the next login resets
// the left-behind semaphore file, and after a rebuild the index is sound again.
//
//   stress_index [--processes K] [--readers R] [--seconds S] [--kill] [--dir DIR]
//                [--timeout SECONDS]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/index/index_engine.h"
#include "engine/index/semaphore.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"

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
  int readers = 1;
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

// Writes a process's line for the parent (its counts, then why it gave up, if it did) and gives
// its exit status.
int Report(int write_fd, const std::string& counts, std::string failure) {
  for (char& c : failure) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  const std::string line = counts + " " + failure + "\n";
  [[maybe_unused]] const ssize_t written = ::write(write_fd, line.data(), line.size());
  return failure.empty() ? 0 : 3;
}

int Worker(const Options& options, int id, int write_fd) {
  Engine engine;
  engine.ErrorReportingOff();
  engine::InstallIndexEngine(engine);
  engine.State<engine::SemaphoreSettings>().write_timeout_seconds = options.timeout;
  std::mt19937 random(static_cast<unsigned>(id * 7919 + 1));
  uint64_t appends = 0;
  uint64_t operations = 0;
  std::string failure;
  try {
    if (!engine::USE(engine, options.dir + "/articulos.dbf") || !engine::SetIndexTo(engine, "")) {
      failure = engine.LastErrorText();
    }
    WorkArea* area = engine::CurrentWorkArea(engine);
    const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(options.seconds * 1000);
    while (failure.empty() && platform::TickCountMs() < end) {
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
  return Report(write_fd, std::to_string(appends) + " " + std::to_string(operations), failure);
}

// Browses the description order, forwards from the top and backwards from the bottom in turn.
// Each step runs inside the index read semaphore together with a look at the key of the record
// it starts from, as that record is on disk then: no writer changes anything in between, so the
// record it lands on must not lie on the wrong side of that key.
int Reader(const Options& options, int write_fd) {
  Engine engine;
  engine.ErrorReportingOff();
  engine::InstallIndexEngine(engine);
  engine.State<engine::SemaphoreSettings>().write_timeout_seconds = options.timeout;
  uint64_t steps = 0;
  uint64_t walks = 0;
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
        engine::SetReadSemaphoreProc(engine, true);
        const int32_t from = engine::RecNo(engine);
        const std::string key = engine::Peek(engine, field, from);
        const bool stepped = engine::SKIP(engine, forward ? 1 : -1);
        const int32_t to = engine::RecNo(engine);
        const bool on_record = to >= 1 && to <= engine::RecCount(engine);
        const std::string landed = on_record ? engine::Peek(engine, field, to) : std::string();
        engine::SetReadSemaphoreProc(engine, false);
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
  return Report(write_fd, "reader " + std::to_string(steps) + " " + std::to_string(walks), failure);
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
    else if (a == "--seconds" && i + 1 < argc)
      options.seconds = std::atof(argv[++i]);
    else if (a == "--kill")
      options.kill = true;
    else if (a == "--dir" && i + 1 < argc)
      options.dir = argv[++i];
    else if (a == "--timeout" && i + 1 < argc)
      options.timeout = static_cast<uint32_t>(std::atoi(argv[++i]));
    else {
      std::fprintf(
          stderr,
          "usage: stress_index [--processes K] [--readers R] [--seconds S] [--kill] [--dir DIR] "
          "[--timeout S]\n");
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
  for (int id = 1; id <= options.processes; ++id) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipe_fds[0]);
      ::_exit(Worker(options, id, pipe_fds[1]));
    }
    workers.push_back(pid);
  }
  // Readers after the writers: the first writer is the one --kill stops.
  for (int id = 1; id <= options.readers; ++id) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipe_fds[0]);
      ::_exit(Reader(options, pipe_fds[1]));
    }
    workers.push_back(pid);
  }
  ::close(pipe_fds[1]);
  pid_t killed = 0;
  if (options.kill) {
    // Kill the first writer halfway, whatever it is doing.
    platform::SleepMs(static_cast<uint32_t>(options.seconds * 500));
    killed = workers.front();
    ::kill(killed, SIGKILL);
  }
  for (pid_t pid : workers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  const double elapsed = static_cast<double>(platform::TickCountMs() - started) / 1000.0;
  uint64_t appends = 0;
  uint64_t operations = 0;
  uint64_t steps = 0;
  uint64_t walks = 0;
  int reports = 0;
  std::vector<std::string> failures;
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
      unsigned long long a = 0;
      unsigned long long o = 0;
      int used = 0;
      if (std::sscanf(line.c_str(), "reader %llu %llu %n", &a, &o, &used) >= 2) {
        steps += a;
        walks += o;
        ++reports;
        if (used > 0 && static_cast<size_t>(used) < line.size())
          failures.push_back("reader: " + line.substr(static_cast<size_t>(used)));
      } else if (std::sscanf(line.c_str(), "%llu %llu %n", &a, &o, &used) >= 2) {
        appends += a;
        operations += o;
        ++reports;
        if (used > 0 && static_cast<size_t>(used) < line.size())
          failures.push_back(line.substr(static_cast<size_t>(used)));
      }
    }
  }
  std::printf("%d processes, %.1f s: %" PRIu64 " operations (%.0f/s), %" PRIu64 " appends\n",
              options.processes, elapsed, operations, operations / elapsed, appends);
  std::printf("%d reader(s): %" PRIu64 " steps in index order, %" PRIu64 " walks\n",
              options.readers, steps, walks);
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

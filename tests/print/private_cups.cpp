/*
 * Runs a CUPS server private to the test process, with a cups-pdf printer whose jobs land as PDF
 * files in a temporary folder. Start checks for root and the installed programs, builds the folder
 * tree, and writes cupsd.conf, cups-files.conf and a cups-pdf instance file in /etc/cups. It then
 * forks cupsd in the foreground, polls its Unix socket until it answers, points the client library
 * at it through the environment, and creates the default printer with lpadmin. JobCount and
 * WaitForOutput query that server and scan the output folder. The destructor stops cupsd and
 * removes what Start created, however far Start got.
 */
#include "private_cups.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace rotu::testing {
namespace {

namespace fs = std::filesystem;

// Start checks that these three files exist before it creates anything, so a machine without the
// packages gets a reason instead of a half-built server.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
// cups-pdf reads the configuration of a printer whose device is "cups-pdf:/NAME" from here.
constexpr const char* kCupsPdfConfigFolder = "/etc/cups";

// Truncates any earlier content; the result is false if the file could not be opened or the write
// failed, and callers chain writes with && so the first failure stops the rest.
bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Used only to build messages: a missing or unreadable file reads nothing and adds an empty
// string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Readiness probe: cupsd answers once it listens on the socket. The zeroed address and the copy
// limit of size minus one keep sun_path terminated.
bool Answers(const std::string& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// `which` selects all jobs or only active ones; the list is freed at once because only the count
// is wanted, and a negative count on error becomes 0.
int Jobs(int which) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, which);
  cupsFreeJobs(count, jobs);
  return std::max(count, 0);
}

}  // namespace

bool PrivateCups::Start(const std::string& printer, std::string* why) {
  // cups-pdf writes as root, so without root Start gives up before touching anything.
  if (::geteuid() != 0) {
    *why = "printing to a real CUPS queue needs root (cups-pdf runs as root); CI runs it";
    return false;
  }
  for (const char* needed : {kCupsd, kBackend, kPpd}) {
    if (::access(needed, F_OK) != 0) {
      *why = std::string(needed) + " is missing (tools/install-deps.sh installs cups and " +
             "printer-driver-cups-pdf)";
      return false;
    }
  }
  // mkdtemp replaces the XXXXXX in place, so `name` then holds the created path.
  char name[] = "/tmp/rotulan-cups-XXXXXX";
  if (::mkdtemp(name) == nullptr) {
    *why = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return false;
  }
  // Set as soon as the folder exists, so the destructor removes the tree even when a later step
  // fails.
  folder_ = name;
  printer_ = printer;
  // The filters run as the lp user: they must reach the spool and write their temporary files.
  ::chmod(folder_.c_str(), 0755);
  // These match the paths in the configuration below: spool is the RequestRoot, cache the
  // CacheDir, state the StateDir, out the cups-pdf Out folder and cups-pdf its Spool.
  for (const char* sub : {"spool", "cache", "state", "out", "ppd", "cups-pdf"})
    fs::create_directories(folder_ + "/" + sub);
  // Sticky and writable by all, like /tmp, because the filters running as lp write their temporary
  // files here.
  fs::create_directories(folder_ + "/tmp");
  ::chmod((folder_ + "/tmp").c_str(), 01777);
  const std::string socket_path = folder_ + "/cups.sock";
  // cupsd listens only on the socket in the folder, aborts a job on error and keeps job history,
  // so finished jobs still count in JobCount; every root except DataDir and ServerBin points into
  // the folder, so the system's filters and backends are still found.
  const bool written =
      Write(folder_ + "/cupsd.conf",
            "Listen " + socket_path +
                "\nLogLevel info\nBrowsing Off\nDefaultShared No\nWebInterface No\n"
                "ErrorPolicy abort-job\nPreserveJobHistory Yes\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n") &&
      Write(folder_ + "/cups-files.conf",
            "ServerRoot " + folder_ + "\nRequestRoot " + folder_ + "/spool\nTempDir " + folder_ +
                "/tmp\nCacheDir " + folder_ + "/cache\nStateDir " + folder_ + "/state\nErrorLog " +
                folder_ + "/error_log\nAccessLog " + folder_ + "/access_log\nPageLog " + folder_ +
                "/page_log\nDataDir /usr/share/cups\nServerBin /usr/lib/cups\n");
  // The pid keeps concurrent test processes apart in the shared /etc/cups: pid 4321 gives
  // /etc/cups/cups-pdf-rotulan-test-4321.conf and the device cups-pdf:/rotulan-test-4321.
  const std::string instance = "rotulan-test-" + std::to_string(::getpid());
  // Set before the write so the destructor unlinks the file even if writing it failed midway.
  instance_conf_ = std::string(kCupsPdfConfigFolder) + "/cups-pdf-" + instance + ".conf";
  // Out and AnonDirName both send every PDF to the out folder that WaitForOutput scans.
  if (!written || !Write(instance_conf_, "Out " + folder_ + "/out\nAnonDirName " + folder_ +
                                             "/out\nSpool " + folder_ + "/cups-pdf\nLog " +
                                             folder_ + "\nGrp root\nUserUMask 0022\n")) {
    *why = "cannot write the configuration (" + instance_conf_ + ")";
    return false;
  }

  cupsd_ = ::fork();
  if (cupsd_ == 0) {
    // In the child, cupsd's output goes to cupsd.out, which the parent reads back if cupsd stops.
    const int log = ::open((folder_ + "/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execl(kCupsd, kCupsd, "-f", "-c", (folder_ + "/cupsd.conf").c_str(), "-s",
            (folder_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // fork failed; no child exists, and cupsd_ stays negative so the destructor signals nothing.
  if (cupsd_ < 0) {
    *why = std::string("cannot start cupsd: ") + std::strerror(errno);
    return false;
  }
  // Polls every 50 ms for at most 20 seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Answers(socket_path)) {
    int status = 0;
    // WNOHANG reaps the child only if it has already exited; cupsd_ then becomes -1 so the
    // destructor does not signal a pid that was reaped.
    if (::waitpid(cupsd_, &status, WNOHANG) == cupsd_) {
      cupsd_ = -1;
      *why = "cupsd stopped: " + Read(folder_ + "/cupsd.out") + Read(folder_ + "/error_log");
      return false;
    }
    // On a timeout cupsd_ keeps the pid, so the destructor still terminates the server.
    if (std::chrono::steady_clock::now() > until) {
      *why = "cupsd does not answer on " + socket_path;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The client library (and the programs started from here) ask this server, and nothing of
  // the machine's own settings picks another printer.
  ::setenv("CUPS_SERVER", socket_path.c_str(), 1);
  ::setenv("CUPS_SERVERROOT", folder_.c_str(), 1);
  ::unsetenv("PRINTER");
  ::unsetenv("LPDEST");
  // The socket path is single-quoted for the shell, and all lpadmin output is appended to
  // lpadmin.log for the failure message.
  const std::string admin = "lpadmin -h '" + socket_path + "' ";
  const std::string log = " >>'" + folder_ + "/lpadmin.log' 2>&1";
  // The first call creates the printer enabled (-E) on the cups-pdf device with the PDF driver;
  // the second makes it the default, so jobs sent without a destination reach it.
  if (std::system((admin + "-p " + printer + " -E -v cups-pdf:/" + instance + " -P " + kPpd + log)
                      .c_str()) != 0 ||
      std::system((admin + "-d " + printer + log).c_str()) != 0) {
    *why = "lpadmin could not make the printer: " + Read(folder_ + "/lpadmin.log");
    return false;
  }
  return true;
}

// Stops cupsd and waits for it before the folder it uses is removed.
PrivateCups::~PrivateCups() {
  if (cupsd_ > 0) {
    ::kill(cupsd_, SIGTERM);
    int status = 0;
    ::waitpid(cupsd_, &status, 0);
  }
  // The instance file lies outside the folder, so it is removed on its own.
  if (!instance_conf_.empty()) ::unlink(instance_conf_.c_str());
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

// Counts completed jobs too, because cupsd.conf sets PreserveJobHistory.
int PrivateCups::JobCount() const {
  return Jobs(CUPS_WHICHJOBS_ALL);
}

// Rescans every 100 ms; it stops once at least `count` PDFs exist and the server has no active
// job, or when the deadline passes, returning what it found then, which may be fewer than `count`.
std::vector<std::string> PrivateCups::WaitForOutput(size_t count, int seconds) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  for (;;) {
    found.clear();
    for (const auto& entry : fs::directory_iterator(out_folder())) {
      if (entry.path().extension() == ".pdf") {
        found.emplace_back(entry.last_write_time(), entry.path().string());
      }
    }
    if (found.size() >= count && Jobs(CUPS_WHICHJOBS_ACTIVE) == 0) break;
    if (std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Pairs sort by write time, then by path, so the oldest PDF comes first and equal times keep a
  // fixed order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> files;
  for (const auto& [time, file] : found)
    files.push_back(file);
  return files;
}

// Empty when cupsd has not written its error log.
std::string PrivateCups::Log() const {
  return Read(folder_ + "/error_log");
}

}  // namespace rotu::testing

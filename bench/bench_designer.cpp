// Report designer benchmark, offscreen: a layout of 1,000 controls (texts, data fields,
// expressions, shapes and barcodes spread over five bands of an A4 list report)
//   - open: from creating the designer window on the file to the canvas's first paint
//   - move: select all, move them one grid step with the arrow key's command, canvas repainted
//   - undo: the move undone, canvas repainted
// Wall clock and processor time, medians of the runs.
//   bench_designer [--controls N] [--runs R]
#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "designer/canvas.h"
#include "designer/designer_window.h"
#include "engine/table/engine.h"
#include "report/layout_file.h"
#include "shell/startup.h"

namespace {

namespace fs = std::filesystem;
using namespace rotu;
using Clock = std::chrono::steady_clock;

// Wall-clock milliseconds since `since`, read on the steady clock so that changes to the system
// clock do not move the timings.
double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Processor time of the whole process in milliseconds, all its threads together. Two readings are
// subtracted to get a step's share; for example, 1 s and 500,000,000 ns give 1000 + 500 = 1500 ms.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // An empty list gives 0. For an even count the upper middle value is taken: of four sorted
  // times, the one at index 2.
  return v.empty() ? 0 : v[v.size() / 2];
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  // Read by the main loop, which spins until it becomes nonzero.
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets the paint go on to the viewport; the filter only counts it.
    return false;
  }
};

// Deals the controls round-robin over the five bands. Control i goes to band i % 5 and is the k-th
// control of that band, with k = i / 5.
report::Layout BigLayout(int count) {
  using report::ControlClass;
  report::Layout layout;
  layout.title = "Mil controles";
  layout.data_set = "TB_ARTICULOS";
  const report::BandType types[] = {report::BandType::rbPageHeader, report::BandType::rbTitle,
                                    report::BandType::rbDetail, report::BandType::rbSummary,
                                    report::BandType::rbPageFooter};
  for (report::BandType type : types) {
    report::Band band;
    band.type = type;
    band.height = 200;
    layout.bands.push_back(band);
  }
  for (int i = 0; i < count; ++i) {
    report::Band& band = layout.bands[static_cast<size_t>(i % 5)];
    const int k = i / 5;
    ControlClass cls = ControlClass::kLabel;
    // The kind follows i % 20: 1 to 3 data text, 4 expression, 5 shape, 6 barcode, all others
    // labels. Of 1,000 controls that gives 150 data texts, 50 each of expressions, shapes and
    // barcodes, and 700 labels.
    switch (i % 20) {
      case 1:
      case 2:
      case 3:
        cls = ControlClass::kDBText;
        break;
      case 4:
        cls = ControlClass::kExpr;
        break;
      case 5:
        cls = ControlClass::kShape;
        break;
      case 6:
        cls = ControlClass::kDBBarcode;
        break;
      default:
        break;
    }
    // Data field, expression and barcode type are set on every control, whatever its class.
    report::Control c = report::NewControl(cls);
    c.name = "C" + std::to_string(i);
    c.caption = "Texto " + std::to_string(i);
    c.data_set = "TB_ARTICULOS";
    c.data_field = "DESCRIPCIO";
    c.expression = "PVP_EU * 1.21";
    c.barcode.bar_type = barcode::btEAN13;
    // Each band is a grid of ten columns 70 apart and rows 10 apart; k = 23 lands at left 210, top
    // 20. Control 0 has k = 0, so it sits at left 0, which the move and undo checks rely on.
    c.left = (k % 10) * 70;
    c.top = (k / 10) * 10;
    c.width = 64;
    c.height = cls == ControlClass::kDBBarcode ? 30 : 9;
    c.font.size = 7;
    band.controls.push_back(c);
  }
  return layout;
}

}  // namespace

int main(int argc, char** argv) {
  int controls = 1000;
  int runs = 9;
  // Options are read in pairs. An unknown flag is skipped together with the argument after it, and
  // a last flag with no value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--controls") == 0) controls = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  // The last argument 0 keeps any QT_QPA_PLATFORM already in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  engine::Engine engine;
  shell::StartEngine(engine);

  // The process id in the folder name keeps concurrent runs from sharing the layout file.
  const fs::path folder =
      fs::temp_directory_path() / ("rotu-bench-designer-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "MIL.QRP").string();
  std::string error;
  if (!report::SaveLayoutFile(path, BigLayout(controls), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%d controls, %ju bytes of layout, %d runs\n", controls,
              static_cast<uintmax_t>(fs::file_size(path)), runs);

  std::vector<double> open_ms, open_cpu, move_ms, move_cpu, undo_ms, undo_cpu;
  for (int run = 0; run < runs; ++run) {
    // The open time starts before the window is built, so it covers building it, loading the file
    // and the first paint.
    const Clock::time_point start = Clock::now();
    const double cpu = CpuMs();
    designer::DesignerOptions options;
    options.template_folders = {};
    designer::ReportDesignerWindow window(engine, options, nullptr);
    PaintCounter counter;
    // The filter is installed before Start so that the very first paint is counted.
    window.canvas()->viewport()->installEventFilter(&counter);
    if (!window.Start(path, false)) return 1;
    window.resize(1280, 900);
    window.show();
    while (counter.paints == 0)
      QApplication::processEvents();
    open_ms.push_back(Ms(start));
    open_cpu.push_back(CpuMs() - cpu);

    designer::DesignDocument& doc = window.document();
    doc.SelectAll();
    // Handles the repaint the selection schedules before the clock starts, so the move's time does
    // not include it.
    QApplication::processEvents();
    Clock::time_point t = Clock::now();
    double c = CpuMs();
    window.canvas()->MoveByKey(1, 0, false);
    // repaint() paints at once, inside the timed interval, rather than queueing an update.
    window.canvas()->viewport()->repaint();
    move_ms.push_back(Ms(t));
    move_cpu.push_back(CpuMs() - c);
    // bands[0].controls[0] starts at left 0; if it is still there, the move did not take effect
    // and the run ends with code 2.
    if (doc.layout().bands[0].controls[0].left == 0) return 2;  // it did not move

    t = Clock::now();
    c = CpuMs();
    doc.undo_stack()->undo();
    window.canvas()->viewport()->repaint();
    undo_ms.push_back(Ms(t));
    undo_cpu.push_back(CpuMs() - c);
    // After the undo the control must be back at left 0; otherwise the program exits with code 3.
    if (doc.layout().bands[0].controls[0].left != 0) return 3;
    // Each window is closed and goes out of scope here, so every run opens the file in a new
    // window.
    window.close();
  }
  const auto show = [](const char* what, const std::vector<double>& wall,
                       const std::vector<double>& cpu) {
    // The range printed is the wall-clock minimum and maximum; processor time appears only as a
    // median.
    std::printf("%-44s median %7.1f ms (processor %7.1f ms), range %.1f-%.1f ms\n", what,
                Median(wall), Median(cpu), *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()));
  };
  show("open to the first painted canvas", open_ms, open_cpu);
  show("select all, move one step, repaint", move_ms, move_cpu);
  show("undo the move, repaint", undo_ms, undo_cpu);
  fs::remove_all(folder);
  return 0;
}

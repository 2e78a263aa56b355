#pragma once

// Raster output of barcode pictures through Qt's painter (QtGui only: no widgets, no display).

#include <memory>
#include <string>

#include "barcode/picture.h"

class QGuiApplication;

namespace rotu::barcode {

// Text painting needs a QGuiApplication. This makes sure one exists for as long as the scope
// lives: when the process has none it creates one on the offscreen platform (images need no
// display) and destroys it with the scope.
class GuiScope {
 public:
  GuiScope();
  ~GuiScope();
  GuiScope(const GuiScope&) = delete;
  GuiScope& operator=(const GuiScope&) = delete;

 private:
  // The application's arguments ("-platform offscreen"): QGuiApplication keeps references to them
  // and takes out the ones it reads, so each scope has its own, declared before the application
  // that outlives them otherwise.
  int argc_ = 0;
  char* argv_[4] = {};
  std::unique_ptr<QGuiApplication> app_;
};

// The PNG image of `picture`, (width + 2 margin) x (height + 2 margin) logical units at `scale`
// pixels each, transparent where nothing is painted. Needs a GuiScope (or an application).
// Returns false with a reason in `*error` when the image cannot be made (too large, encoder
// failure).
bool PictureToPng(const Picture& picture, const ImageOptions& options, std::string* png,
                  std::string* error);

}  // namespace rotu::barcode

#pragma once

#include <string>

#include "barcode/picture.h"

namespace rotu::barcode {

// An SVG document showing `picture`: one user unit per logical unit, the document's width and
// height `options.scale` times larger. Characters are centred with text-anchor="middle" on their
// baseline, in the picture's font family and em height.
std::string PictureToSvg(const Picture& picture, const ImageOptions& options = {});

}  // namespace rotu::barcode

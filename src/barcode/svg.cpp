/*
 * Builds an SVG document as one string from a Picture. PictureToSvg writes the XML header, the
 * root element and an optional background, then plays the picture through SvgRenderer, which
 * appends to that same string. SvgRenderer adds a rect for each filled rectangle and a text
 * element for each character. The viewBox starts at minus the margin, so picture coordinates are
 * written unchanged and the margin falls outside the picture.
 */
#include "barcode/svg.h"

#include <cstdio>

namespace rotu::barcode {
namespace {

std::string Hex(TColor color) {
  char text[8];
  // "#" plus six hex digits plus the terminator fills exactly 8 bytes; red 255, green 0, blue 16
  // gives "#FF0010".
  std::snprintf(text, sizeof text, "#%02X%02X%02X", Red(color), Green(color), Blue(color));
  return text;
}

// XML text for bytes taken as Latin-1; characters XML 1.0 cannot hold become U+FFFD.
std::string Escape(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // A byte of 0x80 or more is written as a character reference to the same Latin-1 code
        // point, so 0xE9 becomes "&#xE9;". The output stays ASCII and matches the UTF-8
        // declaration.
        if (byte >= 0x80) {
          char ref[12];
          std::snprintf(ref, sizeof ref, "&#x%X;", byte);
          out += ref;
        } else if (byte < 0x20) {
          // Every byte below 0x20 is replaced this way, tab and newline included.
          out += "&#xFFFD;";
        } else {
          out += ch;
        }
    }
  }
  return out;
}

class SvgRenderer : public Renderer {
 public:
  explicit SvgRenderer(std::string& out) : out_(out) {}

  void FillRect(const PictureRect& r) override {
    // PictureRect holds edges, so width and height are the differences of opposite edges.
    out_ += "<rect x=\"" + std::to_string(r.left) + "\" y=\"" + std::to_string(r.top) +
            "\" width=\"" + std::to_string(r.right - r.left) + "\" height=\"" +
            std::to_string(r.bottom - r.top) + "\" fill=\"" + Hex(r.color) + "\"/>\n";
  }

  void DrawChar(const PictureGlyph& g) override {
    out_ += "<text x=\"" + std::to_string(g.x) + "\" y=\"" + std::to_string(g.baseline) +
            "\" font-family=\"" + Escape(g.font_name) + "\" font-size=\"" +
            std::to_string(g.height) + "\"";
    if (g.bold) out_ += " font-weight=\"bold\"";
    if (g.italic) out_ += " font-style=\"italic\"";
    // text-anchor="middle" makes g.x the centre of the character, not its left edge.
    out_ += " text-anchor=\"middle\" fill=\"" + Hex(g.color) + "\">" +
            Escape(std::string(1, g.ch)) + "</text>\n";
  }

 private:
  // Refers to the caller's string, so the renderer must not outlive it.
  std::string& out_;
};

}  // namespace

std::string PictureToSvg(const Picture& picture, const ImageOptions& options) {
  const int m = options.margin;
  const int w = picture.width + 2 * m;
  const int h = picture.height + 2 * m;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Width and height are multiplied in long long so that large scales do not overflow int. For
  // example, margin 2, picture width 100 and scale 3 give w = 104, width="312" and a viewBox
  // starting at "-2".
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         std::to_string(static_cast<long long>(w) * options.scale) + "\" height=\"" +
         std::to_string(static_cast<long long>(h) * options.scale) + "\" viewBox=\"" +
         std::to_string(-m) + " " + std::to_string(-m) + " " + std::to_string(w) + " " +
         std::to_string(h) + "\" shape-rendering=\"crispEdges\">\n";
  // The background covers the margin as well, because it starts at -m and spans the full w x h.
  if (options.background) {
    out += "<rect x=\"" + std::to_string(-m) + "\" y=\"" + std::to_string(-m) + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" +
           Hex(*options.background) + "\"/>\n";
  }
  SvgRenderer renderer(out);
  // Shapes are appended in the order Play reports them, so later ones paint over earlier ones.
  Play(picture, renderer);
  out += "</svg>\n";
  return out;
}

}  // namespace rotu::barcode

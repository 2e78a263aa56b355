/*
 * Makes Liberation Sans available to Qt and maps the families the layouts name onto Liberation
 * faces of the same widths. If the family is absent, the four Sans faces are loaded from known
 * folders, and the family is then checked again.
 */
#include "report/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace rotu::report {
namespace {

struct Substitute {
  const char* family;
  const char* metric_compatible;
};

constexpr Substitute kSubstitutes[] = {
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

// Where Debian's fonts-liberation puts the faces, for systems whose font configuration does
// not list them.
constexpr const char* kLiberationFolders[] = {
    "/usr/share/fonts/truetype/liberation/",
    "/usr/share/fonts/truetype/liberation2/",
    "/usr/share/fonts/liberation/",
};
constexpr const char* kLiberationFaces[] = {
    "LiberationSans-Regular.ttf",
    "LiberationSans-Bold.ttf",
    "LiberationSans-Italic.ttf",
    "LiberationSans-BoldItalic.ttf",
};

// A case-insensitive lookup in Qt's list of known families.
bool HasFamily(const char* family) {
  return QFontDatabase::families().contains(QString::fromLatin1(family), Qt::CaseInsensitive);
}

}  // namespace

// done is set only on success, so later calls return at once. A failure leaves it false, and the
// next call tries again. The results of addApplicationFont are not checked; the second HasFamily
// is what decides.
bool PrepareReportFonts(std::string* error) {
  static bool done = false;
  if (done) return true;
  if (!HasFamily("Liberation Sans")) {
    for (const char* folder : kLiberationFolders) {
      for (const char* face : kLiberationFaces) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(folder) + QString::fromLatin1(face));
      }
    }
  }
  if (!HasFamily("Liberation Sans")) {
    *error =
        "the font Liberation Sans is not installed (Debian package fonts-liberation); layouts "
        "print Arial text with it so that text keeps its place on every machine";
    return false;
  }
  for (const Substitute& s : kSubstitutes) {
    // An installed Arial is the original itself and needs no stand-in.
    if (HasFamily(s.family)) continue;
    QFont::insertSubstitution(QString::fromLatin1(s.family),
                              QString::fromLatin1(s.metric_compatible));
  }
  done = true;
  return true;
}

}  // namespace rotu::report

#pragma once

// Small helpers shared by the program's windows: text between the engine's UTF-8 strings and Qt,
// the program's pictures, and the picture buttons the windows are built from.

#include <QIcon>
#include <QString>
#include <string>
#include <string_view>

class QAbstractButton;
class QDialog;
class QToolButton;
class QPushButton;
class QWidget;

namespace rotu::ui {

inline QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string Utf8(const QString& text) {
  return text.toStdString();
}

// The application's title, the caption of its message boxes.
inline constexpr std::string_view kApplicationTitle = "ROTULAN";

// One of the program's pictures (icons/NAME.svg), sharp at any screen scale.
QIcon Picture(const char* name);

// A picture button: the caption under the picture, the hint as its tool tip and its accessible
// description (so a screen reader says what the picture shows), reachable with Tab.
QToolButton* MakePictureButton(QWidget* parent, const char* object_name, std::string_view caption,
                               std::string_view hint, const char* picture);
// A push button with a picture beside its caption, the hint as its tool tip and description.
QPushButton* MakeButton(QWidget* parent, const char* object_name, std::string_view caption,
                        std::string_view hint, const char* picture);
// The hint of a button: its tool tip and accessible description.
void SetHint(QAbstractButton* button, std::string_view hint);

// A fixed dialog without system buttons (it closes through its own buttons and Esc).
void MakeFixedDialog(QDialog* dialog);

// A caption without its accelerator ampersands ("&Salir" -> "Salir"), for accessible names.
QString WithoutAccelerator(const QString& caption);

// The application as every window expects it: the program's name, the Fusion style and Qt's own
// texts (the buttons of questions, the file, font and colour dialogs) in Spanish, like the
// windows. Call once, after the QApplication is made.
void PrepareApplication();

}  // namespace rotu::ui

#include "barcode/qt/painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "barcode/qt/png_writer.h"

namespace rotu::barcode {
namespace {

// A 10 x 4 picture: the left 3 units black, the rest white.
Picture HalfBlack() {
  Picture picture;
  picture.Clear(10, 4);
  Canvas canvas(picture);
  canvas.FillRect(0, 0, 10, 4, kWhite);
  canvas.FillRect(0, 0, 3, 4, kBlack);
  return picture;
}

TEST(PaintPicture, StretchesThePictureOverTheTarget) {
  const GuiScope gui;
  QImage image(60, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  {
    QPainter painter(&image);
    PaintPicture(painter, HalfBlack(), QRectF(10, 4, 40, 12));  // 4 x 3 pixels per unit
  }
  EXPECT_EQ(image.pixelColor(9, 10), QColor(Qt::red));     // left of the target
  EXPECT_EQ(image.pixelColor(10, 4), QColor(Qt::black));   // first unit
  EXPECT_EQ(image.pixelColor(21, 15), QColor(Qt::black));  // third unit ends at x = 22
  EXPECT_EQ(image.pixelColor(22, 15), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(49, 15), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::red));  // right of the target
  EXPECT_EQ(image.pixelColor(30, 16), QColor(Qt::red));  // below it
}

TEST(PaintPicture, ItemsOfSeveralColoursKeepTheirOrder) {
  const GuiScope gui;
  // White background, a red bar, then a black bar over half of it: batching the bars by colour
  // must not put the red one on top.
  Picture picture;
  picture.Clear(10, 4);
  Canvas canvas(picture);
  canvas.FillRect(0, 0, 10, 4, kWhite);
  canvas.FillRect(2, 0, 6, 4, 0x0000FF);
  canvas.FillRect(4, 0, 8, 4, kBlack);
  QImage image(100, 40, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    PaintPicture(painter, picture, QRectF(0, 0, 100, 40));
  }
  EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(30, 20), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(50, 20), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(70, 20), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(90, 20), QColor(Qt::white));
}

TEST(PaintPicture, EmptyPicturesAndHugeImagesAreRefused) {
  const GuiScope gui;
  std::string png;
  std::string error;
  EXPECT_FALSE(PictureToPng(Picture{}, ImageOptions{}, &png, &error));
  Picture wide = HalfBlack();
  wide.width = 1 << 20;
  EXPECT_FALSE(PictureToPng(wide, ImageOptions{64, 0, std::nullopt}, &png, &error));
  EXPECT_NE(error.find("pixels"), std::string::npos) << error;
  EXPECT_TRUE(png.empty());
}

}  // namespace
}  // namespace rotu::barcode

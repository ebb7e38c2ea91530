// Dialog units to pixels, from the dialog font's base units the way dialog templates
// are laid out: x pixels = x * baseX / 4, y pixels = y * baseY / 8.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace framework {

// The font a template names, mapped to a Japanese UI font of this system at the same size.
QFont dialogFont(const char* templateFace, int pointSize);

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    int x(int units) const { return units * baseX_ / 4; }
    int y(int units) const { return units * baseY_ / 8; }
    QSize toPixels(int w, int h) const { return {x(w), y(h)}; }
    QRect toPixels(int left, int top, int w, int h) const { return {x(left), y(top), x(w), y(h)}; }

  private:
    int baseX_, baseY_;
};

}  // namespace framework

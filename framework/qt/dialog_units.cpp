#include "dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

namespace framework {

QFont dialogFont(const char* /*templateFace*/, int pointSize) {
    // Both faces the templates name are Japanese UI faces of another system; IPA P Gothic
    // is their counterpart here, with the generic sans-serif face behind it.
    QFont font(QStringLiteral("IPAPGothic"));
    font.setFamilies(QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                 QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    font.setPointSize(pointSize);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics m(font);
    // The average width of the 52 Latin letters, rounded the usual way, and the line height.
    const int letters = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = (letters / 26 + 1) / 2;
    baseY_ = m.height();
}

}  // namespace framework

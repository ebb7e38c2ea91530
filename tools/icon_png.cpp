// icon-png: writes the program's own icon (res/vxnl48_icon.xpm, drawn at 48 x 48) as the
// PNG files of the desktop's icon theme: OUT_DIR/NxN/vxnl48.png for each size given.
// Run by the Linux build. Usage: icon-png OUT_DIR SIZE...
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "res/vxnl48_icon.xpm"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: icon-png OUT_DIR SIZE...\n");
        return 2;
    }
    const QImage icon(vxnl48_icon);
    if (icon.isNull()) return 1;
    for (int k = 2; k < argc; ++k) {
        const int size = std::atoi(argv[k]);
        if (size <= 0) return 2;
        const QString folder = QStringLiteral("%1/%2x%2").arg(argv[1]).arg(size);
        // Whole multiples keep the drawing's hard edges; other sizes are resampled.
        const QImage image = icon.scaled(size, size, Qt::IgnoreAspectRatio,
                                         size % icon.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation);
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/vxnl48.png"), "PNG")) return 1;
    }
    return 0;
}

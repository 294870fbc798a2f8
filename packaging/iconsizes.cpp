// SPDX-License-Identifier: GPL-3.0-or-later
// ovra-icon-sizes: renders the scalable application icon as PNG files in the sizes of the hicolor
// icon theme, so every size is drawn sharp rather than scaled from another size. Runs at build
// time; not installed.
//
// Usage: ovra-icon-sizes SVG-ICON OUTPUT-DIRECTORY NAME SIZE...
// writes OUTPUT-DIRECTORY/<SIZE>x<SIZE>/apps/NAME.png for each SIZE.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "Usage: ovra-icon-sizes SVG-ICON OUTPUT-DIRECTORY NAME SIZE...\n");
        return 2;
    }
    QSvgRenderer icon(arguments.at(1));
    if (!icon.isValid()) {
        std::fprintf(stderr, "ovra-icon-sizes: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    for (const QString &sizeText : arguments.mid(4)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "ovra-icon-sizes: not a size: %s\n", qPrintable(sizeText));
            return 2;
        }
        const QString directory = QStringLiteral("%1/%2x%2/apps").arg(arguments.at(2)).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(directory, arguments.at(3));
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.render(&painter);
        painter.end();
        if (!QDir().mkpath(directory)
            || !image.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            std::fprintf(stderr, "ovra-icon-sizes: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

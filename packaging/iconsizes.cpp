// ovra-icon-sizes: writes the application icon as PNG files in the sizes of the hicolor icon
// theme, so the desktop entry has the program's own icon. Runs at build time; not installed.
//
// Usage: ovra-icon-sizes ICON OUTPUT-DIRECTORY NAME SIZE...
// writes OUTPUT-DIRECTORY/<SIZE>x<SIZE>/apps/NAME.png for each SIZE.

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The application object lets QImage find its format plugins (the .ico reader among them).
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "Usage: ovra-icon-sizes ICON OUTPUT-DIRECTORY NAME SIZE...\n");
        return 2;
    }
    const QImage icon = QImage(arguments.at(1)).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull()) {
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
        const QImage image = icon.size() == QSize(size, size)
                                 ? icon
                                 : icon.scaled(size, size, Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation);
        if (!QDir().mkpath(directory) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "ovra-icon-sizes: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

// grab-screen <file>: saves the whole X screen named by DISPLAY (PNG, or PPM for a .ppm name), for tests that
// find things on screen (a splitter handle, an icon) and for a person looking at a run.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: grab-screen <file.png|file.ppm>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "grab-screen: no screen\n");
        return 1;
    }
    if (!screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "grab-screen: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

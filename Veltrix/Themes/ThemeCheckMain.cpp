// Build step: reads every theme data file and fails, naming file and line, on a key twice in
// one dictionary, a malformed value, or a reference to a key or file found nowhere.
#include <QDir>
#include <QFile>
#include <cstdio>

#include "ThemeData.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR FILE...\n", argv[0]);
        return 2;
    }
    const QDir base(QString::fromLocal8Bit(argv[1]));
    std::vector<ThemeFileDecl> files;
    std::vector<ThemeError> errors;
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            errors.push_back({name, 0, QStringLiteral("cannot be read")});
            continue;
        }
        const QString path = ThemePathOfFile(base.relativeFilePath(name));
        files.push_back(ParseThemeFile(path, name, QString::fromUtf8(file.readAll()), errors));
    }
    const auto more = CheckThemeFiles(files);
    errors.insert(errors.end(), more.begin(), more.end());
    for (const auto& error : errors) {
        std::fprintf(stderr, "%s\n", qPrintable(error.ToString()));
    }
    return errors.empty() ? 0 : 1;
}

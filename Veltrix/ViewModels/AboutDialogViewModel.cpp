/*
 * Loads the About dialog's three texts from the program's Qt resources while the view model is
 * being constructed, so a text that is absent, ambiguous or unreadable makes the construction
 * throw.
 */
#include "Veltrix/ViewModels/AboutDialogViewModel.h"

#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>
#include <stdexcept>

AboutDialogViewModel::AboutDialogViewModel(QObject* parent)
    : QObject(parent),
      license_(ReadResource(QStringLiteral("LicenseAgreement.txt"))),
      attribFonts_(ReadResource(QStringLiteral("AttributionsFonts.txt"))),
      attribSoftware_(ReadResource(QStringLiteral("AttributionsSoftware.txt"))) {}

QString AboutDialogViewModel::ReadResource(const QString& suffix) {
    QStringList found;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        // Compares the end of the full path, in whatever resource folder it lies, so an added
        // OldLicenseAgreement.txt would also count as LicenseAgreement.txt and make the check
        // below throw.
        if (name.endsWith(suffix)) {
            found.append(name);
        }
    }
    if (found.size() != 1) {
        throw std::runtime_error("The program holds " + std::to_string(found.size()) + " resources named " +
                                 suffix.toStdString() + ", not one");
    }
    QFile file(found.front());
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("The resource " + found.front().toStdString() + " cannot be read");
    }
    const QByteArray bytes = file.readAll();
    auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

#pragma once

#include <QObject>
#include <QString>

// The About dialog: the program's version and the texts built into it.
class AboutDialogViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)
    Q_PROPERTY(QString License READ License CONSTANT)
    Q_PROPERTY(QString AttribFonts READ AttribFonts CONSTANT)
    Q_PROPERTY(QString AttribSoftware READ AttribSoftware CONSTANT)

public:
    explicit AboutDialogViewModel(QObject* parent = nullptr);

    static QString Version() { return QStringLiteral("1.0.4"); }
    QString License() const { return license_; }
    QString AttribFonts() const { return attribFonts_; }
    QString AttribSoftware() const { return attribSoftware_; }

    // The one embedded resource whose name ends with the suffix, read whole as UTF-8 (a byte-order
    // mark decides otherwise). Throws std::runtime_error when there is none or more than one.
    static QString ReadResource(const QString& suffix);

private:
    QString license_;
    QString attribFonts_;
    QString attribSoftware_;
};

#pragma once

#include <QtQml/qqmlregistration.h>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

// The text rules of the number box: what a typed text means and how a value is shown, both in the
// user-interface locale. Values are single precision, as the models that number boxes edit hold them.
class NumberBoxText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit NumberBoxText(QObject* parent = nullptr) : QObject(parent) {}

    // The value of a text that is one finite number that single precision can hold; nothing for
    // anything else (empty, words, "nan", "inf", 1e40, group separators such as "1,2,3").
    static std::optional<float> Parse(const QString& text, const QLocale& locale);
    // The shortest text that reads back as the same single-precision value.
    static QString Format(float value, const QLocale& locale);

    // For the control: the parsed value, or undefined.
    Q_INVOKABLE QVariant parse(const QString& text) const;
    Q_INVOKABLE QString format(double value) const;
    // A whole number: digits with an optional sign, blanks around them allowed; nothing for
    // anything else ("12.5", "1e3", "7 7"). A value beyond 64 bits is given as an infinity, which
    // the box's limits bring back into range.
    static std::optional<double> ParseWhole(const QString& text);
    Q_INVOKABLE QVariant parseWhole(const QString& text) const;
    // value in single precision (what a model will hold of it).
    Q_INVOKABLE double toSingle(double value) const { return static_cast<float>(value); }
};

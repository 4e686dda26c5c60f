/*
 * Converts between the text of a number box and its value. Format relies on Parse: it tries ever
 * longer texts and takes the first one that Parse reads back as the same float, so a change to
 * what Parse accepts also changes what Format produces. The lower-case parse and format wrap these
 * two for QML with the default locale, while whole numbers take their own path that uses no
 * locale.
 */
#include "NumberBoxText.h"

#include <cmath>
#include <limits>

std::optional<float> NumberBoxText::Parse(const QString& text, const QLocale& locale) {
    QLocale strict = locale;
    // "1,2,3" must not become 123: a group separator is never part of a typed value.
    strict.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(text.trimmed(), &ok);
    // The range is checked while the value is still a double, because converting one beyond the
    // float range is undefined behaviour.
    if (!ok || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

QString NumberBoxText::Format(float value, const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Parse turns down NaN and infinity, so the read-back loops below could not match them.
    if (!std::isfinite(value)) {
        return plain.toString(static_cast<double>(value));
    }
    // Plain decimals over the range a pane edits; exponents only for what they cannot show.
    const float magnitude = std::fabs(value);
    if (magnitude == 0.0f || (magnitude >= 1e-6f && magnitude < 1e9f)) {
        // For 0.1f, no decimals give "0", which reads back as 0; one decimal gives "0.1", which
        // matches and is returned. A text that Parse refuses compares unequal and the search goes
        // on.
        for (int decimals = 0; decimals <= 12; ++decimals) {
            QString text = plain.toString(static_cast<double>(value), 'f', decimals);
            if (Parse(text, locale) == value) {
                return text;
            }
        }
    }
    // Reached by very large or small values, and by those that 12 decimals cannot tell apart. 1e9f
    // already matches with one digit.
    for (int digits = 1; digits < std::numeric_limits<float>::max_digits10; ++digits) {
        QString text = plain.toString(static_cast<double>(value), 'g', digits);
        if (Parse(text, locale) == value) {
            return text;
        }
    }
    return plain.toString(static_cast<double>(value), 'g', std::numeric_limits<float>::max_digits10);
}

QVariant NumberBoxText::parse(const QString& text) const {
    const auto value = Parse(text, QLocale());
    return value ? QVariant(static_cast<double>(*value)) : QVariant();
}

QString NumberBoxText::format(double value) const {
    return Format(static_cast<float>(value), QLocale());
}

std::optional<double> NumberBoxText::ParseWhole(const QString& text) {
    const QString t = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < t.size() && (t[at] == QLatin1Char('+') || t[at] == QLatin1Char('-'))) {
        negative = t[at] == QLatin1Char('-');
        ++at;
    }
    // Empty text and a lone sign end here, before the loop could pass them as 0.
    if (at == t.size()) {
        return std::nullopt;
    }
    // Summing in a double avoids integer overflow; whole numbers are exact up to 2^53.
    double value = 0;
    for (; at < t.size(); ++at) {
        if (t[at] < QLatin1Char('0') || t[at] > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + (t[at].unicode() - '0');
    }
    return negative ? -value : value;
}

QVariant NumberBoxText::parseWhole(const QString& text) const {
    const auto value = ParseWhole(text);
    return value ? QVariant(*value) : QVariant();
}

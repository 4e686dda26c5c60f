/*
 * Hashes the string's bytes exactly as they stand, embedded nulls included, and returns the digest
 * as text.
 */
#include "Veltrix/Shell/CryptoSha256.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>

std::string CryptoSha256::Sha256(const std::string& text) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace orvo {

/// The bytes encrypted with AES-128 in CBC mode and PKCS#7 padding under the model-archive key and
/// initialisation vector: the input length rounded up to the next multiple of 16, a whole block of
/// padding for a multiple of 16. Nothing (and a text in @p error) when no valid key is set.
std::optional<QByteArray> encryptModelArchive(const QByteArray& plain, QString* error = nullptr);

/// The inverse of encryptModelArchive. Nothing (and a text in @p error) when no valid key is set, or when
/// the bytes are no such ciphertext: a length that is not a multiple of 16 or a last block without valid
/// padding (as a wrong key gives, in all but about one case of 256).
std::optional<QByteArray> decryptModelArchive(const QByteArray& encrypted, QString* error = nullptr);

} // namespace orvo

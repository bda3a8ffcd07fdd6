#include "model_archive_cipher.h"

#include <mutex>

#include <QCoreApplication>
#include <QRegularExpression>

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/secblock.h>

#include <orvo/model_archive.h>

namespace orvo {

namespace {

constexpr size_t kSecretBytes = CryptoPP::AES::DEFAULT_KEYLENGTH;
static_assert(kSecretBytes == 16 && CryptoPP::AES::BLOCKSIZE == 16, "the archive format is AES-128");

const char* const kKeyVariable = "ORVO_MODEL_ARCHIVE_KEY";
const char* const kIvVariable = "ORVO_MODEL_ARCHIVE_IV";

struct ArchiveSecrets
{
    CryptoPP::SecByteBlock key;
    CryptoPP::SecByteBlock iv;
};

// Secrets set through setModelArchiveKey; empty blocks mean "take the environment".
std::mutex& secretsMutex()
{
    static std::mutex mutex;
    return mutex;
}

ArchiveSecrets& configuredSecrets()
{
    static ArchiveSecrets secrets;
    return secrets;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("orvo", text);
}

// One secret from its environment variable, which must hold exactly 32 hexadecimal digits. The value
// never enters a message, only the variable's name.
bool secretFromEnvironment(const char* variable, CryptoPP::SecByteBlock& secret, QString* error)
{
    const QByteArray text = qgetenv(variable);
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    if (text.isEmpty()) {
        if (error)
            *error = tr("the model archive key is not set (set %1 and %2 or call setModelArchiveKey)")
                         .arg(QLatin1String(kKeyVariable), QLatin1String(kIvVariable));
        return false;
    }
    if (!hexDigits.match(QLatin1String(text)).hasMatch()) {
        if (error)
            *error = tr("%1 must hold 32 hexadecimal digits").arg(QLatin1String(variable));
        return false;
    }
    const QByteArray bytes = QByteArray::fromHex(text);
    secret.Assign(reinterpret_cast<const CryptoPP::byte*>(bytes.constData()), kSecretBytes);
    return true;
}

bool currentSecrets(ArchiveSecrets& secrets, QString* error)
{
    {
        const std::lock_guard<std::mutex> lock(secretsMutex());
        if (!configuredSecrets().key.empty()) {
            secrets = configuredSecrets();
            return true;
        }
    }
    return secretFromEnvironment(kKeyVariable, secrets.key, error)
           && secretFromEnvironment(kIvVariable, secrets.iv, error);
}

// Runs the bytes through a Crypto++ stream-transformation filter (default padding: PKCS#7 for CBC) into
// a buffer of at most @p capacity bytes.
template <class Cipher>
std::optional<QByteArray> transform(const QByteArray& input, int capacity, QString* error)
{
    ArchiveSecrets secrets;
    if (!currentSecrets(secrets, error))
        return std::nullopt;
    QByteArray output(capacity, Qt::Uninitialized);
    try {
        Cipher cipher;
        cipher.SetKeyWithIV(secrets.key, secrets.key.size(), secrets.iv, secrets.iv.size());
        auto* sink = new CryptoPP::ArraySink(reinterpret_cast<CryptoPP::byte*>(output.data()), output.size());
        CryptoPP::StringSource source(reinterpret_cast<const CryptoPP::byte*>(input.constData()), input.size(), true,
                                      new CryptoPP::StreamTransformationFilter(cipher, sink));
        output.resize(static_cast<int>(sink->TotalPutLength()));
    } catch (const CryptoPP::Exception&) {
        // The cipher library's own text says nothing about the key, but it is no text for a user either.
        if (error)
            *error = tr("the model archive cannot be decrypted");
        return std::nullopt;
    }
    return output;
}

} // namespace

bool setModelArchiveKey(const QByteArray& key, const QByteArray& iv, QString* error)
{
    const bool clear = key.isEmpty() && iv.isEmpty();
    if (!clear && (key.size() != static_cast<int>(kSecretBytes) || iv.size() != static_cast<int>(kSecretBytes))) {
        if (error)
            *error = tr("the model archive key and initialisation vector must have 16 bytes each");
        return false;
    }
    const std::lock_guard<std::mutex> lock(secretsMutex());
    ArchiveSecrets& secrets = configuredSecrets();
    secrets.key.Assign(reinterpret_cast<const CryptoPP::byte*>(key.constData()), static_cast<size_t>(key.size()));
    secrets.iv.Assign(reinterpret_cast<const CryptoPP::byte*>(iv.constData()), static_cast<size_t>(iv.size()));
    return true;
}

std::optional<QByteArray> encryptModelArchive(const QByteArray& plain, QString* error)
{
    // PKCS#7 always pads, so the ciphertext is one block longer than the whole blocks of the input; the
    // inputs (bounded archives) stay far below the largest QByteArray.
    constexpr int kBlock = static_cast<int>(CryptoPP::AES::BLOCKSIZE);
    return transform<CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption>(plain, (plain.size() / kBlock + 1) * kBlock, error);
}

std::optional<QByteArray> decryptModelArchive(const QByteArray& encrypted, QString* error)
{
    return transform<CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption>(encrypted, encrypted.size(), error);
}

} // namespace orvo

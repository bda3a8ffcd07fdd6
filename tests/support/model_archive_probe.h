#pragma once

// Reads model archives independently of the library: Crypto++ for AES-128-CBC with PKCS#7 and QuaZip for
// the zip. Tests that include this header link QuaZip::QuaZip and PkgConfig::CRYPTOPP.

#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QVector>

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <orvo/model_archive.h>

#include "support/temporary_robot_library.h"

namespace orvo::test {

/// The key and initialisation vector the tests write and read archives with.
inline QByteArray testArchiveKey()
{
    return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
}
inline QByteArray testArchiveIv()
{
    return QByteArray::fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
}

/// Sets the test key for the object's life and drops it afterwards.
class TestArchiveKey
{
public:
    TestArchiveKey() { setModelArchiveKey(testArchiveKey(), testArchiveIv()); }
    ~TestArchiveKey() { setModelArchiveKey({}, {}); }
    TestArchiveKey(const TestArchiveKey&) = delete;
    TestArchiveKey& operator=(const TestArchiveKey&) = delete;
};

inline std::string cbcWithCryptopp(const QByteArray& input, bool encrypt, const QByteArray& key = testArchiveKey(),
                                   const QByteArray& iv = testArchiveIv())
{
    const auto* k = reinterpret_cast<const CryptoPP::byte*>(key.constData());
    const auto* v = reinterpret_cast<const CryptoPP::byte*>(iv.constData());
    std::string output;
    const auto run = [&](CryptoPP::StreamTransformation& cipher) {
        CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(input.constData()), input.size(), true,
                               new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(output)));
    };
    if (encrypt) {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cipher(k, key.size(), v);
        run(cipher);
    } else {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cipher(k, key.size(), v);
        run(cipher);
    }
    return output;
}

/// AES-128-CBC with PKCS#7 padding through Crypto++ (throws CryptoPP::Exception on bad padding).
inline QByteArray decryptWithCryptopp(const QByteArray& encrypted)
{
    const std::string plain = cbcWithCryptopp(encrypted, false);
    return QByteArray(plain.data(), static_cast<int>(plain.size()));
}
inline QByteArray encryptWithCryptopp(const QByteArray& plain)
{
    const std::string encrypted = cbcWithCryptopp(plain, true);
    return QByteArray(encrypted.data(), static_cast<int>(encrypted.size()));
}

/// One entry of a zip as QuaZip reads it.
struct ZipEntryProbe
{
    QString name;
    QByteArray data;
    int method = -1;
};

/// Every entry of the zip in @p zipBytes, in archive order; empty when it does not open.
inline QVector<ZipEntryProbe> readZipEntries(QByteArray zipBytes)
{
    QBuffer buffer(&zipBytes);
    QuaZip zip(&buffer);
    QVector<ZipEntryProbe> entries;
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        int method = -1;
        int level = 0;
        file.open(QIODevice::ReadOnly, &method, &level, false);
        entries.push_back({zip.getCurrentFileName(), file.readAll(), method});
    }
    return entries;
}

/// One entry of a hand-made zip. A symbolic link stores its target as data; a declared size other than -1
/// writes @p data as if it were already deflated and claims that expanded size, as a decompression bomb does.
struct ZipEntrySpec
{
    QString name;
    QByteArray data;
    bool symbolicLink = false;
    qint64 declaredSize = -1;
    quint32 crc = 0;
    QFileDevice::Permissions permissions{}; ///< stored with the entry when not empty
};

/// A zip of the entries in order, written by QuaZip.
inline QByteArray makeZip(const QVector<ZipEntrySpec>& specs)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const ZipEntrySpec& spec : specs) {
        QuaZipNewInfo info(spec.name);
        if (spec.symbolicLink)
            info.externalAttr = quint32(0120777) << 16;
        if (spec.permissions)
            info.setPermissions(spec.permissions);
        const bool raw = spec.declaredSize >= 0;
        if (raw)
            info.uncompressedSize = static_cast<ulong>(spec.declaredSize);
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, info, nullptr, spec.crc, Z_DEFLATED, Z_DEFAULT_COMPRESSION, raw);
        file.write(spec.data);
        file.close();
    }
    zip.close();
    return buffer.buffer();
}

/// Entries that truly expand to 17 x 64 MiB of zeros, just above 1 GiB in all, from 17 copies of one
/// deflate stream of about 64 KiB: a decompression bomb that the zip library itself would expand whole.
inline QVector<ZipEntrySpec> decompressionBomb(const QString& folder)
{
    constexpr qint64 kEntryBytes = qint64(64) << 20;
    const QByteArray zeros = makeZip({{"zeros", QByteArray(int(kEntryBytes), '\0')}});
    QByteArray copy = zeros;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdUnzip);
    zip.goToFirstFile();
    QuaZipFileInfo64 info;
    zip.getCurrentFileInfo(&info);
    QuaZipFile file(&zip);
    int method = 0;
    int level = 0;
    file.open(QIODevice::ReadOnly, &method, &level, true);
    const QByteArray deflated = file.readAll();
    QVector<ZipEntrySpec> entries;
    for (int i = 0; i < 17; ++i)
        entries.push_back({folder + QStringLiteral("/bomb%1.stl").arg(i), deflated, false, kEntryBytes, info.crc});
    return entries;
}

/// Plain model files of one robot: relative path inside its resource folder and bytes.
struct ModelFile
{
    QString path;
    QByteArray bytes;
};

/// Bytes that look like a model file of @p size bytes, different for each @p seed and compressible.
inline QByteArray modelBytes(int seed, int size = 3000)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number((seed * 7919 + i * i) % 1000) + ' ';
    bytes.truncate(size);
    return bytes;
}

/// Writes the parameter file of the sample robot @p sampleType under @p robotType, with stl, dae and obj
/// model folders (subfolders included) as @p folders names them; returns the model files in archive order.
inline QVector<ModelFile> writePlainRobot(const TemporaryRobotLibrary& library, const QString& robotType,
                                          const QString& sampleType, const QStringList& folders = {"stl", "obj"})
{
    library.writeAlgo(robotType, TemporaryRobotLibrary::sampleAlgo(sampleType));
    // Name order inside each folder, folders first-to-last as the archive lists them (stl, dae, obj).
    QVector<ModelFile> files;
    int seed = 0;
    for (const QString& folder : {QStringLiteral("stl"), QStringLiteral("dae"), QStringLiteral("obj")}) {
        if (!folders.contains(folder))
            continue;
        for (const char* name : {"0.%1", "1.%1", "A0.%1", "parts/2.%1", "parts/deeper/3.%1", "z.%1"})
            files.push_back({folder + QLatin1Char('/') + QString(name).arg(folder), modelBytes(++seed)});
    }
    const QString dir = library.robotDir(robotType).mid(library.root().size());
    for (const ModelFile& file : files)
        library.writeFile(dir + file.path, file.bytes);
    return files;
}

} // namespace orvo::test

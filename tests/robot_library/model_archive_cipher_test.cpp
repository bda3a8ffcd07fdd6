/*
 * Checks the encryption of model archives against a second implementation built on Crypto++, and
 * checks where the key comes from. Key and initialisation vector are state of the process, given
 * by the setter or read from two environment variables, so the fixture clears both sources around
 * each test. Encrypting and decrypting return an empty optional and a fixed text when they fail.
 */
#include "robot_library/model_archive_cipher.h"

#include <gtest/gtest.h>

#include "support/model_archive_probe.h"

namespace orvo {
namespace {

const QString kNoKey = "the model archive key is not set (set ORVO_MODEL_ARCHIVE_KEY and ORVO_MODEL_ARCHIVE_IV "
                       "or call setModelArchiveKey)";

// Keeps the archive environment variables unset for a test and clears the setter's key.
class ModelArchiveCipher : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        qunsetenv("ORVO_MODEL_ARCHIVE_KEY");
        qunsetenv("ORVO_MODEL_ARCHIVE_IV");
        // Two empty values clear the key. An empty key with a full vector is refused instead, as
        // the last test shows.
        setModelArchiveKey({}, {});
    }
};

TEST_F(ModelArchiveCipher, EncryptsAsAesCbcWithPkcs7AndDecryptsBack)
{
    const test::TestArchiveKey key;
    // The sizes lie around the block length of 16, where the padding changes from one byte to a
    // whole block.
    for (const int size : {0, 1, 15, 16, 17, 1000, 4096}) {
        SCOPED_TRACE(size);
        const QByteArray plain = test::modelBytes(size, size);
        const std::optional<QByteArray> encrypted = encryptModelArchive(plain);
        ASSERT_TRUE(encrypted);
        // The padding adds 1 to 16 bytes: 15 bytes give 16, while 16 bytes give 32 and an empty
        // input gives 16.
        EXPECT_EQ(encrypted->size(), (size / 16 + 1) * 16);
        EXPECT_EQ(*encrypted, test::encryptWithCryptopp(plain));
        const std::optional<QByteArray> decrypted = decryptModelArchive(*encrypted);
        ASSERT_TRUE(decrypted);
        EXPECT_EQ(*decrypted, plain);
    }
}

TEST_F(ModelArchiveCipher, CorruptCiphertextIsRefusedWithoutException)
{
    const test::TestArchiveKey key;
    const QByteArray good = *encryptModelArchive(test::modelBytes(1, 100));
    QByteArray badPadding = good;
    // Changing one byte of the last block garbles that whole block when it is decrypted, including
    // the padding at its end.
    badPadding[badPadding.size() - 1] = char(badPadding.back() ^ 0x5a);
    const QByteArray otherKey = QByteArray::fromHex("ffeeddccbbaa99887766554433221100");
    // CBC does not detect a wrong key by itself; here it shows in the padding, which does not fit
    // after decryption.
    const QByteArray wrongKey = QByteArray::fromStdString(test::cbcWithCryptopp(test::modelBytes(1, 100), true, otherKey));
    for (const QByteArray& bytes : {good.left(15), good.left(17), good.left(good.size() - 1), badPadding, wrongKey}) {
        SCOPED_TRACE(bytes.size());
        QString error;
        EXPECT_FALSE(decryptModelArchive(bytes, &error));
        // A wrong length, bad padding and a wrong key share one text, so the caller cannot tell
        // them apart.
        EXPECT_EQ(error, "the model archive cannot be decrypted");
    }
}

TEST_F(ModelArchiveCipher, WithoutKeyNothingIsEncryptedOrDecrypted)
{
    QString error;
    EXPECT_FALSE(encryptModelArchive("plain", &error));
    EXPECT_EQ(error, kNoKey);
    error.clear();
    // Sixteen bytes are one whole block, so the length cannot be the cause of the failure.
    EXPECT_FALSE(decryptModelArchive(QByteArray(16, 'x'), &error));
    EXPECT_EQ(error, kNoKey);
}

TEST_F(ModelArchiveCipher, KeyComesFromTheEnvironmentAsHexadecimalDigits)
{
    // The key is written in capitals and the vector in small letters, as both forms must be
    // accepted.
    qputenv("ORVO_MODEL_ARCHIVE_KEY", test::testArchiveKey().toHex().toUpper());
    qputenv("ORVO_MODEL_ARCHIVE_IV", test::testArchiveIv().toHex());
    const std::optional<QByteArray> encrypted = encryptModelArchive("model bytes");
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(*encrypted, test::encryptWithCryptopp("model bytes"));

    // The setter wins over the environment.
    const QByteArray otherKey(16, '\x11');
    ASSERT_TRUE(setModelArchiveKey(otherKey, test::testArchiveIv()));
    EXPECT_EQ(*encryptModelArchive("model bytes"),
              QByteArray::fromStdString(test::cbcWithCryptopp("model bytes", true, otherKey)));
}

TEST_F(ModelArchiveCipher, MalformedSettingsAreRefusedWithoutShowingThem)
{
    const QByteArray goodHex = test::testArchiveKey().toHex();
    qputenv("ORVO_MODEL_ARCHIVE_IV", goodHex);
    // The values have 31 digits, 33 digits, two letters that are no digits, and a blank within 32
    // characters. QByteArray::fromHex skips invalid characters, so the digits have to be checked
    // before the conversion.
    for (const QByteArray& value : {goodHex.left(31), goodHex + "0", "zz" + goodHex.mid(2), goodHex.left(30) + " 1"}) {
        SCOPED_TRACE(value.toStdString());
        qputenv("ORVO_MODEL_ARCHIVE_KEY", value);
        QString error;
        EXPECT_FALSE(encryptModelArchive("x", &error));
        EXPECT_EQ(error, "ORVO_MODEL_ARCHIVE_KEY must hold 32 hexadecimal digits");
    }
    // Now the key is good and the vector is short, so the text must name the other variable.
    qputenv("ORVO_MODEL_ARCHIVE_KEY", goodHex);
    qputenv("ORVO_MODEL_ARCHIVE_IV", "0123");
    QString error;
    EXPECT_FALSE(decryptModelArchive(QByteArray(16, 'x'), &error));
    EXPECT_EQ(error, "ORVO_MODEL_ARCHIVE_IV must hold 32 hexadecimal digits");

    const QByteArray key = test::testArchiveKey();
    // The pairs are a key one byte short, a vector one byte long and a missing key.
    for (const auto& [k, iv] : {std::pair{key.left(15), key}, std::pair{key, key + "x"}, std::pair{QByteArray(), key}}) {
        QString setError;
        EXPECT_FALSE(setModelArchiveKey(k, iv, &setError));
        EXPECT_EQ(setError, "the model archive key and initialisation vector must have 16 bytes each");
    }
}

} // namespace
} // namespace orvo

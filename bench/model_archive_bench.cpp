// The model archive on 20 MB of binary STL models: encryptPlainRobotResources (gather, zip, encrypt, save)
// and reading every model back through the archive (decrypt, list, expand), each beside the same work done
// by QuaZip alone and by Crypto++ AES-CBC alone. Prints MB/s of each and, at the end, the library's time
// over the sum of its two libraries' times.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <orvo/model_archive.h>
#include <orvo_app_util/robot_resource_path.h>

#include "recorded_times.h"
#include "robot_library/model_archive_reader.h"
#include "support/random.h"

namespace {

using namespace orvo;

const QString kType = QStringLiteral("kuka_bench");
constexpr int kFileCount = 8;
constexpr int kTrianglesPerFile = 50000; // 50 bytes each: 8 files of 2.5 MB

// Key and IV of the benchmark only.
const QByteArray kKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray kIv = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");

// A binary STL: 80-byte header, triangle count, then per triangle a normal, three vertices (float32) and
// two attribute bytes. Vertices on a 0.1 mm grid within 1 m, as exported meshes are.
QByteArray binaryStl(test::Random& random)
{
    QByteArray bytes(80, '\0');
    const quint32 count = kTrianglesPerFile;
    bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
    bytes.reserve(84 + 50 * kTrianglesPerFile);
    for (int t = 0; t < kTrianglesPerFile; ++t) {
        float values[12];
        for (float& value : values)
            value = static_cast<float>(std::round(random.uniform(-1.0, 1.0) * 1e4) / 1e4);
        bytes.append(reinterpret_cast<const char*>(values), sizeof values);
        bytes.append(2, '\0');
    }
    return bytes;
}

struct ArchiveSetup
{
    ArchiveSetup()
    {
        if (!library.isValid())
            throw std::runtime_error("no temporary folder");
        setRobotResourcePath(library.path());
        setModelArchiveKey(kKey, kIv);
        resourceFolder = library.path() + "/kuka/" + kType + "/";
        QDir().mkpath(resourceFolder + "stl");
        test::Random random(42);
        for (int i = 0; i < kFileCount; ++i) {
            QFile file(resourceFolder + QStringLiteral("stl/%1.stl").arg(i));
            const QByteArray bytes = binaryStl(random);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw std::runtime_error("cannot write the models");
            modelBytes += bytes.size();
        }
        archivePath = resourceFolder + kType + ".3dpkg";
        QString error;
        if (!encryptPlainRobotResources(kType, error))
            throw std::runtime_error(error.toStdString());
        QFile archive(archivePath);
        archive.open(QIODevice::ReadOnly);
        encrypted = archive.readAll();
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption(key(), 16, iv());
        CryptoPP::StringSource(bytesOf(encrypted), encrypted.size(), true,
                               new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(zip)));
    }

    static const CryptoPP::byte* bytesOf(const QByteArray& bytes)
    {
        return reinterpret_cast<const CryptoPP::byte*>(bytes.constData());
    }
    static const CryptoPP::byte* key() { return bytesOf(kKey); }
    static const CryptoPP::byte* iv() { return bytesOf(kIv); }

    QTemporaryDir library;
    QString resourceFolder;
    QString archivePath;
    qint64 modelBytes = 0;
    QByteArray encrypted; ///< the archive as written
    std::string zip;      ///< its plain zip
};

ArchiveSetup& setup()
{
    static ArchiveSetup instance;
    return instance;
}

void countModelBytes(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * setup().modelBytes);
}

void encryptPlainRobotResourcesBench(benchmark::State& state)
{
    ArchiveSetup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(s.archivePath);
        state.ResumeTiming();
        QString error;
        if (!encryptPlainRobotResources(kType, error))
            state.SkipWithError("encryptPlainRobotResources failed");
    }
    countModelBytes(state);
}
BENCHMARK(encryptPlainRobotResourcesBench)->Unit(benchmark::kMillisecond);

// The same files into a zip file with the same entry parameters, through QuaZip alone.
void quazipZipAlone(benchmark::State& state)
{
    ArchiveSetup& s = setup();
    const QString zipPath = s.library.path() + "/alone.zip";
    for (auto _ : state) {
        QuaZip zip(zipPath);
        zip.open(QuaZip::mdCreate);
        for (int i = 0; i < kFileCount; ++i) {
            const QString source = s.resourceFolder + QStringLiteral("stl/%1.stl").arg(i);
            QFile input(source);
            input.open(QIODevice::ReadOnly);
            QuaZipFile entry(&zip);
            entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("stl/%1.stl").arg(i), source));
            entry.write(input.readAll());
            entry.close();
        }
        zip.close();
    }
    countModelBytes(state);
}
BENCHMARK(quazipZipAlone)->Unit(benchmark::kMillisecond);

// The bytes through a Crypto++ AES-CBC filter with its default (PKCS#7) padding into a string.
template <class Cipher>
void cryptoppAlone(benchmark::State& state, const std::string& input)
{
    for (auto _ : state) {
        std::string out;
        Cipher cipher(ArchiveSetup::key(), 16, ArchiveSetup::iv());
        CryptoPP::StringSource(input, true, new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(out)));
        benchmark::DoNotOptimize(out.data());
    }
    countModelBytes(state);
}

void cryptoppEncryptAlone(benchmark::State& state)
{
    cryptoppAlone<CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption>(state, setup().zip);
}
BENCHMARK(cryptoppEncryptAlone)->Unit(benchmark::kMillisecond);

void readModelArchiveEntriesBench(benchmark::State& state)
{
    ArchiveSetup& s = setup();
    for (auto _ : state) {
        const auto entries = readModelArchiveEntries(s.archivePath);
        if (!entries || entries->size() != kFileCount)
            state.SkipWithError("reading the archive failed");
        benchmark::DoNotOptimize(entries);
    }
    countModelBytes(state);
}
BENCHMARK(readModelArchiveEntriesBench)->Unit(benchmark::kMillisecond);

// Listing and expanding every entry of the plain zip in memory, through QuaZip alone. The entries are kept
// until all are read, as a reader that hands them on must (and as the library does).
void quazipReadAlone(benchmark::State& state)
{
    ArchiveSetup& s = setup();
    QByteArray zipBytes = QByteArray::fromStdString(s.zip);
    for (auto _ : state) {
        QBuffer buffer(&zipBytes);
        QuaZip zip(&buffer);
        zip.open(QuaZip::mdUnzip);
        QVector<QByteArray> entries;
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QuaZipFile file(&zip);
            file.open(QIODevice::ReadOnly);
            entries.push_back(file.readAll());
        }
        if (entries.size() != kFileCount)
            state.SkipWithError("reading the zip failed");
        benchmark::DoNotOptimize(entries.data());
    }
    countModelBytes(state);
}
BENCHMARK(quazipReadAlone)->Unit(benchmark::kMillisecond);

void cryptoppDecryptAlone(benchmark::State& state)
{
    cryptoppAlone<CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption>(state, setup().encrypted.toStdString());
}
BENCHMARK(cryptoppDecryptAlone)->Unit(benchmark::kMillisecond);

// The library's time over the sum of its two libraries' times, for writing and for reading.
void printRatio(const bench::RecordingReporter& report, const char* what, const char* ours, const char* zip,
                const char* aes)
{
    const double o = report.time(ours);
    const double z = report.time(zip);
    const double a = report.time(aes);
    if (o < 0.0 || z < 0.0 || a < 0.0)
        return;
    std::printf("%s: library %.1f ms, QuaZip %.1f ms + Crypto++ %.1f ms; library / sum = %.3f (at most 1.1 expected)\n",
                what, o, z, a, o / (z + a));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "write", "encryptPlainRobotResourcesBench", "quazipZipAlone", "cryptoppEncryptAlone");
    printRatio(reporter, "read", "readModelArchiveEntriesBench", "quazipReadAlone", "cryptoppDecryptAlone");
    benchmark::Shutdown();
    return 0;
}

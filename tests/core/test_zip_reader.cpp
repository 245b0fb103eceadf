// The zip container under the package reader: which end record it takes, what
// it reads from the central directory, and what reaches a member's sink.
#include "core/papers/zip_reader.h"
#include "support/package_builder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::testing;
using zip_reader::Archive;

namespace {

class ZipReader : public ::testing::Test {
protected:
    QByteArray content(Archive& z, std::size_t index) const
    {
        QByteArray out;
        z.read(z.members().at(index), [&](const char* data, qsizetype n) { out.append(data, n); });
        return out;
    }
};

void put16(QByteArray& out, qsizetype at, quint32 v)
{
    out[at] = char(v & 0xff);
    out[at + 1] = char((v >> 8) & 0xff);
}

}  // namespace

TEST_F(ZipReader, ReadsTheDirectoryAndTheData)
{
    ZipMember cp437;
    cp437.name = "caf\x82\\x.txt";
    cp437.data = "cafe";
    const QByteArray path = (PackageBuilder()
                                   .add("one.txt", "first", ZipMethod::Deflate)
                                   .add_directory("folder/")
                                   .add_member(cp437)
                                   .add("big.bin", QByteArray(70000, 'b'), ZipMethod::Lzma)
                                   .bytes());
    Archive z(path);
    ASSERT_EQ(z.members().size(), 4u);
    EXPECT_EQ(z.members()[0].name, "one.txt");
    EXPECT_EQ(z.members()[0].size, 5u);
    EXPECT_FALSE(z.members()[0].directory);
    EXPECT_TRUE(z.members()[1].directory);
    EXPECT_EQ(z.members()[2].name, QStringLiteral("caf\u00e9/x.txt"));
    EXPECT_EQ(z.members()[2].raw_name, QByteArray("caf\x82\\x.txt"));
    EXPECT_EQ(content(z, 0), "first");
    EXPECT_EQ(content(z, 2), "cafe");
    EXPECT_EQ(content(z, 3), QByteArray(70000, 'b'));
}

TEST_F(ZipReader, RefusesFilesThatAreNoArchive)
{
    QByteArray cut = PackageBuilder().add("a.txt", "a").bytes();
    cut.chop(1);
    QByteArray far_directory = PackageBuilder().add("a.txt", "a").bytes();
    put16(far_directory, far_directory.size() - 6, 0x7fff);  // the directory offset points past the record
    for (const QByteArray& bytes : {QByteArray("not a zip"), QByteArray(), cut, far_directory})
        EXPECT_THROW(Archive{bytes}, zip_reader::NotAZipError) << bytes.toStdString();
}

// A record's count of 65,535 and full 32-bit fields are their own values when
// no Zip64 locator stands before the record; with one, the Zip64 record counts.
TEST_F(ZipReader, TakesTheZip64RecordOnlyWhenItIsThere)
{
    PackageBuilder full;
    for (int i = 0; i < 0xffff; ++i) full.add_directory(QStringLiteral("d%1/").arg(i));
    EXPECT_EQ(Archive(full.bytes()).members().size(), 0xffffu);

    const QByteArray zip64 = PackageBuilder().add("a.txt", "zip64").zip64_end().bytes();
    Archive z(zip64);
    ASSERT_EQ(z.members().size(), 1u);
    EXPECT_EQ(content(z, 0), "zip64");
}

// False end records in the comment: the last one that can be the archive's own
// is the one read, and only that one. One whose comment would run past the end
// of the file cannot be; one that can but leads nowhere refuses the archive at
// once instead of sending the reader through every record before it.
TEST_F(ZipReader, ReadsOnlyTheLastPossibleEndRecord)
{
    const QByteArray plain = PackageBuilder().add("a.txt", QByteArray(200000, 'a'), ZipMethod::Stored).bytes();
    const QByteArray record = plain.right(22);

    QByteArray runs_past = record;
    put16(runs_past, 20, 0xffff);
    QByteArray leads_nowhere = record;
    put16(leads_nowhere, 8, 2);
    put16(leads_nowhere, 10, 2);  // one entry more than the directory holds

    for (const auto& [fake, readable] : {std::pair{runs_past, true}, std::pair{leads_nowhere, false}}) {
        const QByteArray path = (PackageBuilder()
                                       .add("a.txt", QByteArray(200000, 'a'), ZipMethod::Stored)
                                       .comment(fake.repeated(65535 / 22))
                                       .bytes());
        if (readable) {
            Archive z(path);
            ASSERT_EQ(z.members().size(), 1u);
            EXPECT_EQ(content(z, 0).size(), 200000);
        } else {
            EXPECT_THROW(Archive{path}, zip_reader::NotAZipError);
        }
    }
}

// Whatever a member's stream holds, no more than its declared size reaches the
// sink, and a member that is shorter, longer or otherwise different from what
// the directory says fails the archive's own tests.
TEST_F(ZipReader, NothingBeyondTheDeclaredSizeReachesTheSink)
{
    const QByteArray data(100000, 'z');
    for (ZipMethod method : {ZipMethod::Stored, ZipMethod::Deflate, ZipMethod::Bzip2, ZipMethod::Lzma}) {
        ZipMember bomb;
        bomb.name = "bomb";
        bomb.data = data;
        bomb.method = method;
        bomb.declared_size = 1000;
        ZipMember wrong_crc;
        wrong_crc.name = "crc";
        wrong_crc.data = "data";
        wrong_crc.method = method;
        wrong_crc.crc = 1;
        ZipMember short_data = wrong_crc;
        short_data.name = "short";
        short_data.crc.reset();
        short_data.declared_size = 5;
        Archive z(PackageBuilder().add_member(bomb).add_member(wrong_crc).add_member(short_data).bytes());
        for (std::size_t i = 0; i < 3; ++i) {
            qsizetype received = 0;
            const auto read = [&] { z.read(z.members()[i], [&](const char*, qsizetype n) { received += n; }); };
            // An LZMA stream whose end marker comes before its declared size
            // is a damaged stream rather than a short one.
            if (i == 2 && method == ZipMethod::Lzma)
                EXPECT_THROW(read(), zip_reader::ZipError);
            else
                EXPECT_THROW(read(), zip_reader::ZipIntegrityError) << int(method) << " member " << i;
            EXPECT_LE(received, qsizetype(z.members()[i].size)) << int(method);
        }
    }
}

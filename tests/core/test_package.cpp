// Paper package files: what a package may hold, how it is tested before
// anything is written, and how it is installed and written.
#include "core/base/errors.h"
#include "core/library/library.h"
#include "core/base/outside_file.h"
#include "core/papers/package.h"
#include "core/papers/zip_reader.h"
#include "support/package_builder.h"
#include "support/unusual_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::testing;
using package::MAX_UNCOMPRESSED;

namespace {

// Builds small zip files, many of them broken on purpose, and runs them through reading,
// unpacking, installing and writing. A test describes its archive with a PackageBuilder, the
// fixture writes it into a temporary folder, and the outcome is judged by the exception raised and
// by the files found afterwards. Refusals about the archive come as PackageError, often with this
// sentence in front of the reason; faults in the paper's content come as PaperError. Installation
// goes through a ".tmp" staging folder and a ".old" copy beside the version folder, and the later
// tests check what is left of these after a failure.
const QString NOT_VALID = QStringLiteral("This is not a valid Ilvor Prax paper file.");

// The refusal of a file that is no paper file, with why.
QString not_valid(const char* why) { return NOT_VALID + ' ' + QString::fromUtf8(why); }

// The fixture gives a test its own temporary folder, which goes when the test ends. The papers
// folder inside it is not created here, so a test can take its absence as proof that an
// installation wrote nothing.
class Package : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString path(const QString& name) const { return tmp.filePath(name); }
    QString papers() const { return tmp.filePath(QStringLiteral("data/papers")); }

    // The default name is reused, so a second call without a name replaces the first package.
    // Tests that need two packages at once pass a name of their own.
    QString write(const PackageBuilder& builder, const QString& name = QStringLiteral("p.ilvor")) const
    {
        return builder.write(path(name));
    }

    // The message of the PackageError that reading the package raises, or a
    // note of what happened instead.
    QString package_error(const QString& file) const
    {
        try {
            package::read_package(file);
            // The parentheses keep this apart from a real message, so a package accepted by
            // mistake fails the comparison with readable text.
            return QStringLiteral("(accepted)");
        } catch (const PackageError& e) {
            return e.message();
        } catch (const std::exception& e) {
            // Keeps an exception of another type from passing as a refusal, even if its text were
            // the same.
            return QStringLiteral("(other error) ") + QString::fromUtf8(e.what());
        }
    }
};

QByteArray read_file(const QString& path)
{
    QFile f(path);
    // An unreadable file gives this mark and not an empty array, so it can't be mistaken for a
    // file that is there but empty.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("(missing)");
    return f.readAll();
}

// Lists files by their path below root, going into folders in name order. A folder shows up
// through the files in it, so an empty one leaves no trace in the list; tests that care about a
// bare folder ask QFileInfo instead.
QStringList files_under(const QString& root)
{
    QStringList out;
    QDir dir(root);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isDir())
            for (const QString& inner : files_under(info.filePath())) out << info.fileName() + "/" + inner;
        else
            out << info.fileName();
    }
    return out;
}

// The address space the process uses now, in bytes.
rlim_t virtual_size()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // A result of 0 means the size is unknown. The caller adds its allowance to this value, so the
    // limit would then be the allowance alone.
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // The kernel writes the line as a label, blanks, a number and "kB". Cutting the 7 characters
    // of the label and taking the first word leaves the number, so 2048 kB becomes 2097152 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:")) return rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) * 1024;
    return 0;
}

// Makes a member with the other fields at their defaults, so a test can spoil one field and know
// what caused the refusal. The name is raw bytes, which lets tests use names that are not valid
// text.
ZipMember member(const QByteArray& name, const QByteArray& data)
{
    ZipMember m;
    m.name = name;
    m.data = data;
    return m;
}

}  // namespace

TEST_F(Package, ReadsEveryCompressionMethod)
{
    const QByteArray picture(300000, 'x');
    // Both members use the method under test, since paper.json and pictures are reached through
    // different calls. From the second round on, the "out" folder is already there, so unpack must
    // also replace an earlier result.
    for (ZipMethod method : {ZipMethod::Stored, ZipMethod::Deflate, ZipMethod::Bzip2, ZipMethod::Lzma}) {
        const QString file = write(PackageBuilder()
                                       .add_paper(sample_paper("sky", {}, {"assets/a.png"}), method)
                                       .add("assets/a.png", picture, method));
        const json::Json doc = package::read_package(file);
        EXPECT_EQ(doc["paper_id"], "sky") << int(method);
        package::unpack(file, path("out"));
        EXPECT_EQ(read_file(path("out/assets/a.png")), picture) << int(method);
    }
    // An LZMA stream may also end without an end marker, at its declared size.
    ZipMember no_marker = member("assets/a.png", picture);
    no_marker.method = ZipMethod::Lzma;
    // Without the marker the decoder has to stop by the declared size; waiting for a marker would
    // make a good picture look cut short.
    no_marker.lzma_end_marker = false;
    package::unpack(write(PackageBuilder().add_paper(sample_paper("sky")).add_member(no_marker)), path("out"));
    EXPECT_EQ(read_file(path("out/assets/a.png")), picture);
}

TEST_F(Package, RefusesFilesThatAreNoPackage)
{
    QFile text(path("notes.ilvor"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some text\n");
    text.close();
    QFile empty(path("empty.ilvor"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QByteArray truncated = PackageBuilder().add_paper(sample_paper("sky")).bytes();
    // A zip file without a comment ends in a 22-byte end record. Taking 10 bytes off cuts into
    // that record, so the list of members can't be found although the members themselves are
    // whole.
    truncated.chop(10);
    QFile cut(path("cut.ilvor"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(truncated);
    cut.close();

    // Each says why it is no paper file.
    EXPECT_EQ(package_error(path("notes.ilvor")),
              not_valid("It is not a zip archive, as every paper file is: it is another kind of file."));
    EXPECT_EQ(package_error(path("empty.ilvor")), not_valid("The file is empty."));
    EXPECT_EQ(package_error(path("cut.ilvor")),
              not_valid("It was cut short or damaged: the list of what it holds cannot be read."));
    // What is no file at all, or cannot be read, is told so, before anything tries to read it.
    EXPECT_EQ(package_error(tmp.path()), "This is a folder, not a file: " + tmp.path());
    EXPECT_EQ(package_error(path("missing.ilvor")),
              "There is no such file: it may have been moved, renamed or deleted: " + path("missing.ilvor"));
    const QString socket = path("socket.ilvor");
    // The socket stays open during the check and is closed by hand afterwards.
    const int listening = ilvor::testing::socket_at(socket);
    ASSERT_GE(listening, 0);
    EXPECT_EQ(package_error(socket), "This is a socket (a channel between running programs), not a file: " + socket);
    ::close(listening);
    ASSERT_TRUE(ilvor::testing::forbid_reading(path("cut.ilvor")));
    // A process with the right to read past permissions, such as root, would open the locked file
    // anyway. That right is put down until this object goes out of scope. The skip stands last so
    // that the checks above it run in either case.
    const ilvor::testing::WithoutReadOverride as_anyone;
    if (!as_anyone.active()) GTEST_SKIP() << "the power to read past permissions could not be put down";
    EXPECT_EQ(package_error(path("cut.ilvor")),
              "Ilvor Prax may not read this file: its permissions do not allow it: " + path("cut.ilvor"));
}

TEST_F(Package, RefusesAPaperDocumentThatCannotBeRead)
{
    const json::Json paper = sample_paper("sky");
    const QByteArray text = json::dump_pretty(paper);
    ZipMember wrong_crc = member("paper.json", text);
    // The stated checksum doesn't match the text, which is otherwise a good paper, so the checksum
    // alone must cause the refusal.
    wrong_crc.crc = 0x12345678;
    ZipMember other_local_name = member("paper.json", text);
    // A zip file names a member twice, in the directory at its end and in the header before the
    // data. Here the two differ in their last letter.
    other_local_name.local_name = QByteArray("paper.jsoX");

    // Each is refused with why, and where in paper.json when it is its text.
    const struct {
        const char* label;
        PackageBuilder builder;
        const char* why;
    } cases[] = {
        {"no paper.json", PackageBuilder().add("assets/a.png", "png"), "It holds no paper.json, the paper itself."},
        {"byte-order mark", PackageBuilder().add("paper.json", "\xEF\xBB\xBF" + text),
         "Its paper.json begins with a byte-order mark."},
        {"empty", PackageBuilder().add("paper.json", " \n"), "Its paper.json is empty."},
        {"not UTF-8", PackageBuilder().add("paper.json", "{\"title\":\n \"caf\xC3\xA9 \xFF\"}"),
         "Its paper.json is not UTF-8 (byte 19, at line 2, column 8)."},
        {"a character cut short at the end", PackageBuilder().add("paper.json", "{\"t\": \"\xE2\x82"),
         "Its paper.json is not UTF-8 (byte 8, at line 1, column 8)."},
        {"an encoded surrogate", PackageBuilder().add("paper.json", "[\"\xED\xA0\x80\"]"),
         "Its paper.json is not UTF-8 (byte 3, at line 1, column 3)."},
        {"not JSON", PackageBuilder().add("paper.json", "{\"title\": "),
         "Its paper.json has a mistake at line 1, column 11: unexpected end of the text; expected '[', '{', or a "
         "literal."},
        {"a missing colon on line 3", PackageBuilder().add("paper.json", "{\n  \"\xC3\xA9\": 1,\n  \"b\" 2\n}"),
         "Its paper.json has a mistake at line 3, column 7: unexpected number literal; expected ':'."},
        {"nested too deep", PackageBuilder().add("paper.json", QByteArray(300, '[')),
         "Its paper.json nests lists or objects more than 256 deep (at line 1, column 257)."},
        {"wrong CRC", PackageBuilder().add_member(wrong_crc), "A file inside it is damaged (paper.json: CRC error)."},
        {"local header differs", PackageBuilder().add_member(other_local_name), "A file inside it is damaged (paper.json"},
        {"only a directory", PackageBuilder().add_directory("paper.json/"), "It holds no paper.json, the paper itself."},
    };
    for (const auto& c : cases) {
        const QString refused = package_error(write(c.builder));
        // Compares the beginning only, because the reason for the differing local header stops
        // after the file name and leaves the rest of the message open.
        EXPECT_TRUE(refused.startsWith(not_valid(c.why))) << c.label << ": " << refused.toStdString();
    }
}

TEST_F(Package, NamesTheFirstOffendingMember)
{
    const json::Json paper = sample_paper("sky");
    // The last two rows hold the same two bad names in opposite order, and the message must follow
    // the order in the archive. Backslashes count as slashes, so the third row is caught as a step
    // upwards and is shown with slashes.
    const std::vector<std::pair<std::vector<const char*>, QString>> cases = {
        {{"../a.png"}, "Unsafe file name in package: ../a.png"},
        {{"/a.png"}, "Unsafe file name in package: /a.png"},
        {{"assets\\..\\a.png"}, "Unsafe file name in package: assets/../a.png"},
        {{"assets/x/../../a.png"}, "Unsafe file name in package: assets/x/../../a.png"},
        {{"../docs/"}, "Unsafe file name in package: ../docs/"},
        {{"readme.txt"}, "Unexpected file in package: readme.txt"},
        {{"Assets/a.png"}, "Unexpected file in package: Assets/a.png"},
        {{"./paper.json"}, "Unexpected file in package: ./paper.json"},
        {{"Paper.json"}, "Unexpected file in package: Paper.json"},
        {{"readme.txt", "../a.png"}, "Unexpected file in package: readme.txt"},
        {{"../a.png", "readme.txt"}, "Unsafe file name in package: ../a.png"},
    };
    for (const auto& [names, message] : cases) {
        PackageBuilder builder;
        builder.add_paper(paper);
        // The offending names come after a good paper.json, so a valid paper at the front must not
        // end the check of names early.
        for (const char* name : names) builder.add(QString::fromUtf8(name), "data");
        EXPECT_EQ(package_error(write(builder)), message) << names.front();
    }
}

TEST_F(Package, AcceptsDirectoriesAndDottedAssetPaths)
{
    // A leading "./" and a backslash are tidied away for pictures, while the same "./" before
    // paper.json is refused in the test above. The folder entries come first, so paper.json need
    // not be the first member.
    const QString file = write(PackageBuilder()
                                   .add_directory("docs/")
                                   .add_directory("assets/")
                                   .add("./assets/a.png", "A")
                                   .add("assets\\b.png", "B")
                                   .add_paper(sample_paper("sky")));
    package::unpack(file, path("out"));
    // The tidied names decide where the files land, so both pictures must end up in one assets
    // folder.
    EXPECT_EQ(files_under(path("out")), QStringList({"assets/a.png", "assets/b.png", "paper.json"}));
    EXPECT_EQ(read_file(path("out/assets/b.png")), "B");
}

TEST_F(Package, DecodesNamesAsTheZipFormatSays)
{
    // Without the UTF-8 flag a name is code page 437; a name ends at its first NUL.
    ZipMember cp437 = member("assets/caf\x82.png", "e-acute");
    ZipMember utf8 = member("assets/\xC3\xBC.png", "u-umlaut");
    utf8.utf8_flag = true;
    // The length is given because the text holds a NUL, at which a plain conversion would stop. It
    // is 14 bytes of name, the NUL and 4 bytes after it, 19 in all.
    ZipMember cut = member(QByteArray("assets/cut.png\0.exe", 19), "cut");
    ZipMember bad_utf8 = member("assets/\xFF.png", "x");
    // Byte 0xFF can't occur in UTF-8, so the flag makes a promise that the name breaks.
    bad_utf8.utf8_flag = true;

    // The name with the bad byte is left out here, as it would spoil the whole package; it gets
    // one of its own below.
    const QString file = write(PackageBuilder().add_paper(sample_paper("sky")).add_member(cp437).add_member(utf8).add_member(cut));
    package::unpack(file, path("out"));
    EXPECT_EQ(files_under(path("out")),
              QStringList({"assets/caf\u00e9.png", "assets/cut.png", "assets/\u00fc.png", "paper.json"}));

    EXPECT_EQ(package_error(write(PackageBuilder().add_paper(sample_paper("sky")).add_member(bad_utf8), "bad.ilvor")),
              not_valid("It was cut short or damaged: the list of what it holds cannot be read."));
    // The name starts with its NUL, so nothing is left of it once it is cut there.
    EXPECT_EQ(package_error(write(PackageBuilder().add_paper(sample_paper("sky")).add_member(member(QByteArray("\0x", 2), "x")),
                                  "empty-name.ilvor")),
              not_valid("A file inside it has no name."));
}

TEST_F(Package, LimitsTheDeclaredSizeBeforeReadingAnything)
{
    const QByteArray text = json::dump_pretty(sample_paper("sky"));
    // The picture holds four bytes but declares the size passed in, which tests the limit without
    // a huge file. The folder entry after it must not add to the sum.
    auto with_picture_of = [&](quint64 declared) {
        ZipMember big = member("assets/big.png", "tiny");
        big.declared_size = declared;
        return PackageBuilder().add("paper.json", text).add_member(big).add_directory("assets/");
    };
    // The limit covers the members together, so the text of paper.json is taken off to find the
    // largest picture that still fits.
    const quint64 room = MAX_UNCOMPRESSED - quint64(text.size());
    // The false size does no harm at this point because reading the paper doesn't unpack pictures.
    // One byte more is refused on the declared sizes alone.
    EXPECT_EQ(package_error(write(with_picture_of(room), "exact.ilvor")), "(accepted)");
    EXPECT_EQ(package_error(write(with_picture_of(room + 1), "over.ilvor")), "Package is too large");

    // Two entries of one name both count.
    ZipMember half = member("assets/a.png", "tiny");
    // Two halves come to the limit, or one byte less if it is odd, and paper.json then takes the
    // sum over. Counting equal names once would let this package through.
    half.declared_size = MAX_UNCOMPRESSED / 2;
    EXPECT_EQ(package_error(write(PackageBuilder().add("paper.json", text).add_member(half).add_member(half),
                                  "twice.ilvor")),
              "Package is too large");
}

TEST_F(Package, TheLaterOfTwoEqualNamesWins)
{
    const QString file = write(PackageBuilder()
                                   .add_paper(sample_paper("first"))
                                   .add("assets/a.png", "old")
                                   .add_paper(sample_paper("second"))
                                   .add("assets/a.png", "new"));
    // Reading and installing must choose the same entry. Otherwise the paper a user was shown
    // could differ from the one installed.
    EXPECT_EQ(package::read_package(file)["paper_id"], "second");
    const auto installed = package::install_package(file, papers());
    EXPECT_EQ(installed.paper.paper_id, "second");
    EXPECT_EQ(read_file(papers() + "/second/v1/assets/a.png"), "new");
}

TEST_F(Package, PaperProblemsPassThroughUnchanged)
{
    json::Json paper = sample_paper("sky");
    // The archive is sound and only this value breaks a rule of the paper, so the refusal must be
    // about the paper and must list the problem.
    paper["grade"] = 13;
    try {
        package::read_package(write(PackageBuilder().add_paper(paper)));
        FAIL() << "accepted";
    } catch (const PackageError&) {
        // Callers that catch PackageError would lose the list of problems, so the type of the
        // exception matters here as well as its text.
        FAIL() << "became a PackageError";
    } catch (const PaperError& e) {
        EXPECT_TRUE(e.problems().contains("'grade' must be between 1 and 12")) << e.message().toStdString();
    }
}

TEST_F(Package, MemberDataFailuresAreNotPackageErrors)
{
    const json::Json paper = sample_paper("sky");
    ZipMember unknown_method = member("paper.json", json::dump_pretty(paper));
    // Sets the method number directly, since ZipMethod offers no value for a method the reader
    // doesn't know.
    unknown_method.raw_method = 9;
    ZipMember encrypted = member("paper.json", json::dump_pretty(paper));
    encrypted.encrypted = true;
    ZipMember broken_stream = member("paper.json", json::dump_pretty(paper));
    broken_stream.method = ZipMethod::Deflate;
    // The lowest three bits of the first byte are all set, which in Deflate means a last block of
    // the reserved type. The decoder must fail on the first block header.
    broken_stream.compressed = QByteArray("\xff\xff\xff\xff garbage");
    ZipMember broken_lzma = member("paper.json", json::dump_pretty(paper));
    broken_lzma.method = ZipMethod::Lzma;
    // The first 30 bytes are a good beginning, so decoding starts normally and then runs out of
    // input.
    broken_lzma.compressed = lzma_zip_data(json::dump_pretty(paper)).left(30);

    for (const ZipMember& m : {unknown_method, encrypted, broken_stream, broken_lzma}) {
        const QString file = write(PackageBuilder().add_member(m));
        // The type is the point: these failures arise while a member is opened or decoded and
        // leave read_package as ZipError. The text after the check is worked out on failure only,
        // by reading the package a second time.
        EXPECT_THROW(package::read_package(file), zip_reader::ZipError) << package_error(file).toStdString();
    }
}

TEST_F(Package, AMemberThatExpandsPastItsSizeFailsItsIntegrity)
{
    const QByteArray picture(100000, 'z');
    for (ZipMethod method : {ZipMethod::Deflate, ZipMethod::Bzip2, ZipMethod::Lzma, ZipMethod::Stored}) {
        ZipMember bomb = member("assets/a.png", picture);
        bomb.method = method;
        // The data unpacks to 100000 bytes against 1000 declared. The size limit trusts declared
        // sizes, so the reader must notice when a member goes past its own.
        bomb.declared_size = 1000;
        const QString file = write(PackageBuilder().add_paper(sample_paper("sky")).add_member(bomb));
        try {
            package::unpack(file, path("out"));
            ADD_FAILURE() << "unpacked " << int(method);
        } catch (const PackageError& e) {
            // The words after the member's name are left open, since the four methods need not
            // report the fault in the same way.
            EXPECT_TRUE(e.message().startsWith(not_valid("A file inside it is damaged (assets/a.png: ")))
                << int(method) << e.message().toStdString();
        }
        // Neither the staging folder nor the target may remain, and the next round relies on
        // starting without them.
        EXPECT_FALSE(QFileInfo::exists(path("out.tmp"))) << int(method);
        EXPECT_FALSE(QFileInfo::exists(path("out"))) << int(method);

        // In paper.json the same fault makes the package invalid.
        ZipMember paper = member("paper.json", json::dump_pretty(sample_paper("sky")));
        paper.method = method;
        // The same fault in paper.json is met by read_package already, before any unpacking.
        paper.declared_size = 10;
        EXPECT_TRUE(package_error(write(PackageBuilder().add_member(paper), "paper.ilvor"))
                        .startsWith(not_valid("A file inside it is damaged (paper.json: ")))
            << int(method);
    }
}

// The LZMA properties name the dictionary size; a package that asks for 4 GiB
// must not make the reader reserve it for a member of a few kilobytes.
TEST_F(Package, AnLzmaDictionaryIsNeverLargerThanItsMember)
{
    const QByteArray picture(200000, 'd');
    ZipMember greedy = member("assets/a.png", picture);
    greedy.method = ZipMethod::Lzma;
    // LZMA data in a zip file starts with two bytes of version, two of properties length and one
    // of coding parameters. The dictionary size is the next four, at offsets 5 to 8, lowest byte
    // first; four 0xff bytes ask for one byte less than 4 GiB. The stream itself is unchanged and
    // still decodes to the picture.
    greedy.compressed = lzma_zip_data(picture).replace(5, 4, QByteArray(4, '\xff'));
    const QString file = write(PackageBuilder().add_paper(sample_paper("sky")).add_member(greedy));

    // Unpacked in a child process whose address space has room for 256 MiB more.
    const auto unpack_in_little_memory = [&] {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // The limit is what the process uses already plus 256 MiB, because a fixed figure could
        // lie below current use and make every allocation fail. It is held to the hard limit,
        // which an ordinary process can't exceed.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, virtual_size() + 256ull * 1024 * 1024);
        setrlimit(RLIMIT_AS, &limit);
        try {
            package::unpack(file, path("out"));
            // Ends the child at once with a code the parent can read: 0 for the right picture, 2
            // for a wrong one. An exception, such as failed memory, gives 1 below.
            std::_Exit(read_file(path("out/assets/a.png")) == picture ? 0 : 2);
        } catch (...) {
            std::_Exit(1);
        }
    };
    // The check runs the call in a child process, so the lowered limit doesn't reach the tests
    // that follow.
    EXPECT_EXIT(unpack_in_little_memory(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Package, APictureWithAWrongCrcStopsTheInstallation)
{
    ZipMember picture = member("assets/a.png", "picture");
    // The checksum is wrong but the data can be read, so the fault shows only once the picture has
    // been read to its end.
    picture.crc = 1;
    const QString file = write(PackageBuilder().add_paper(sample_paper("sky")).add_member(picture));
    EXPECT_NO_THROW(package::read_package(file));  // pictures are not read when only reading the paper
    try {
        package::install_package(file, papers());
        ADD_FAILURE() << "installed";
    } catch (const PackageError& e) {
        EXPECT_EQ(e.message(), not_valid("A file inside it is damaged (assets/a.png: CRC error)."));
    }
    // The folder itself must be missing, not merely empty: the pictures are tested before the
    // first folder is made.
    EXPECT_FALSE(QFileInfo::exists(papers()));
}

TEST_F(Package, ReadsAZip64EndRecord)
{
    // The archive is small and has no need of the Zip64 record, so the reader must go by the
    // record's presence and not by the size of the file.
    const QString file = write(PackageBuilder().add_paper(sample_paper("sky")).zip64_end());
    EXPECT_EQ(package::read_package(file)["paper_id"], "sky");
}

TEST_F(Package, InstallsIntoTheVersionFolder)
{
    // The paper names a picture that the package lacks, and installation still has to succeed.
    const json::Json paper = sample_paper("sky", {}, {"assets/a.png", "assets/missing.png"});
    // The extra line break makes the text differ from what dump_pretty gives. An installer that
    // wrote the paper out anew, and didn't copy its bytes, would fail the comparison below.
    const QByteArray paper_bytes = json::dump_pretty(paper) + "\n";
    const QString file = write(PackageBuilder()
                                   .add("paper.json", paper_bytes)
                                   .add("assets/a.png", "A")
                                   .add("assets/sub/unused.png", "U"));
    const auto installed = package::install_package(file, papers());

    const QString folder = papers() + "/sky/v1";
    EXPECT_EQ(installed.paper_file, folder + "/paper.json");
    EXPECT_EQ(installed.paper.base_dir, folder);
    EXPECT_EQ(installed.paper.paper_id, "sky");
    EXPECT_EQ(read_file(installed.paper_file), paper_bytes);  // byte for byte
    // A picture that the paper doesn't name is installed too, along with its subfolder. No staging
    // folder or old copy may show up beside the version.
    EXPECT_EQ(files_under(papers()), QStringList({"sky/v1/assets/a.png", "sky/v1/assets/sub/unused.png",
                                                  "sky/v1/paper.json"}));
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(Package, VersionFolderFollowsTheLoadedVersion)
{
    // A missing value counts as version 1, a fraction loses its decimals (2.7 gives 2) and a
    // number written as text is read as a number.
    const std::vector<std::pair<json::Json, QString>> cases = {
        {json::Json(), "v1"}, {json::Json(2.7), "v2"}, {json::Json(3), "v3"}, {json::Json("4"), "v4"}};
    for (const auto& [version, folder] : cases) {
        const QString file = write(PackageBuilder().add_paper(sample_paper("sky", version)));
        EXPECT_EQ(package::install_package(file, papers()).paper_file, papers() + "/sky/" + folder + "/paper.json")
            << version.dump();
    }
}

// An empty papers folder is the working folder, as for any relative path; the
// paper must not land at the top of the file system.
TEST_F(Package, AnEmptyPapersRootIsTheWorkingFolder)
{
    const QString file = write(PackageBuilder().add_paper(sample_paper("ilvor-working-folder-check")));
    QDir().mkpath(path("work"));
    // Changes the working folder of the whole process, so the destructor must put it back even
    // when a check ends the test early. The member is set before the constructor's body runs and
    // therefore holds the folder from before the change.
    struct WorkingFolder {
        QString previous = QDir::currentPath();
        explicit WorkingFolder(const QString& folder) { QDir::setCurrent(folder); }
        ~WorkingFolder() { QDir::setCurrent(previous); }
    } in_work(path("work"));

    const auto installed = package::install_package(file, QString());
    // The path must have no leading slash. Joining an empty root and a slash without care would
    // give "/ilvor-working-folder-check", at the top of the file system.
    EXPECT_EQ(installed.paper_file, QStringLiteral("ilvor-working-folder-check/v1/paper.json"));
    EXPECT_TRUE(QFileInfo::exists(path("work/ilvor-working-folder-check/v1/paper.json")));
}

TEST_F(Package, ReplacesTheSameVersionAndKeepsOthers)
{
    package::install_package(write(PackageBuilder()
                                       .add_paper(sample_paper("sky", 1))
                                       .add("assets/old.png", "old")),
                             papers());
    package::install_package(write(PackageBuilder().add_paper(sample_paper("sky", 2))), papers());
    package::install_package(write(PackageBuilder()
                                       .add_paper(sample_paper("sky", 1))
                                       .add("assets/new.png", "new")),
                             papers());
    // The second package for version 1 replaces the folder as a whole: old.png is gone and not
    // mixed in with new.png. Version 2, installed in between, is untouched.
    EXPECT_EQ(files_under(papers()), QStringList({"sky/v1/assets/new.png", "sky/v1/paper.json", "sky/v2/paper.json"}));
}

TEST_F(Package, RebuildsAStagingFolderLeftBehind)
{
    // This is the staging folder that an installation of version 1 would use, holding a file from
    // an attempt that didn't finish.
    QDir().mkpath(papers() + "/sky/v1.tmp/assets");
    QFile stale(papers() + "/sky/v1.tmp/assets/stale.png");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    package::install_package(write(PackageBuilder().add_paper(sample_paper("sky"))), papers());
    // If unpacking went into the folder as found, stale.png would move into place with the paper.
    // If the folder were left aside, it would still be listed here.
    EXPECT_EQ(files_under(papers()), QStringList({"sky/v1/paper.json"}));
}

TEST_F(Package, RefusesPaperIdsThatAreNoPlainFolderName)
{
    // Blanks and dots at either end are dropped by some file systems, and
    // direction marks make a name show as another.
    for (const char* id : {"..", ".", "../outside", "a/b", "a\\b", "C:x", "tab\there", "/tmp/x", " sky", "sky ",
                           "sky.", ".sky", "sky\u00a0", "sky\u202egnp", "\u2066sky", "s\u200fky"}) {
        const QString file = write(PackageBuilder().add_paper(sample_paper(QString::fromUtf8(id))));
        try {
            package::install_package(file, papers());
            ADD_FAILURE() << "installed " << id;
        } catch (const PackageError& e) {
            // The id is repeated exactly as it came, blanks and direction marks included, so the
            // message can be compared with the plain text in the list.
            EXPECT_EQ(e.message(), QStringLiteral("Unsafe paper id in package: ") + QString::fromUtf8(id));
        }
    }
    // Nothing was written anywhere in the temporary folder but the package files.
    EXPECT_FALSE(QFileInfo::exists(papers()));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("outside")));
}

TEST_F(Package, AFailedSwapBringsTheOldVersionBack)
{
    // The files are set up by hand, so swap_in is tested alone, without a package.
    const QString target = path("v1");
    QDir().mkpath(target);
    QFile old(target + "/paper.json");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // The staging folder is missing, so moving it into place fails.
    EXPECT_THROW(package::detail::swap_in(path("v1.tmp"), target), FileError);
    // The old version is moved aside before the new one comes in, so the failure happens when the
    // target is already gone. Reading the old text here shows that it was moved back.
    EXPECT_EQ(read_file(target + "/paper.json"), "old");
    EXPECT_FALSE(QFileInfo::exists(target + ".old"));

    // An empty staging folder is enough for a swap that works.
    QDir().mkpath(path("v1.tmp"));
    package::detail::swap_in(path("v1.tmp"), target);
    // The list holds files only, so an empty result shows that the old paper.json is gone from the
    // target and that no ".old" copy still holds it. The next line checks that the folder itself
    // is there.
    EXPECT_EQ(files_under(tmp.path()), QStringList());
    EXPECT_TRUE(QFileInfo(target).isDir());
}

TEST_F(Package, WritesWhatTheReaderAccepts)
{
    const QString base = path("src");
    QDir().mkpath(base + "/assets");
    for (const char* name : {"a.png", "B.png", "\u00e9.png"}) {
        QFile f(base + "/assets/" + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each picture holds its own name, so contents swapped between members would be noticed.
        f.write(QByteArray("picture ") + name);
    }
    // One picture is named twice and another through "./", which must give one member apiece under
    // the tidied name.
    json::Json paper = sample_paper("written", 2, {"assets/a.png", "assets/./B.png", "assets/\u00e9.png", "assets/a.png"});
    const QString out = path("out/dir/written.ilvor");
    // The folders "out/dir" don't exist yet, so the writer has to make them. It returns the path
    // it was given.
    EXPECT_EQ(package::write_package(paper, base, out), out);

    int error = 0;
    // The archive is opened with libzip directly, so a mistake shared by the program's own writer
    // and reader would still show.
    zip_t* z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        // Strict decoding takes a name without the UTF-8 flag as code page 437. The é therefore
        // compares equal only if the writer set the flag.
        zip_stat_index(z, zip_uint64_t(i), ZIP_FL_ENC_STRICT, &st);
        names << QString::fromUtf8(st.name);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
    }
    zip_discard(z);
    // The paper comes first and the pictures follow in code point order: B (0x42), a (0x61), é
    // (0xE9). Order of use in the paper would put a.png before B.png.
    EXPECT_EQ(names, QStringList({"paper.json", "assets/B.png", "assets/a.png", "assets/\u00e9.png"}));

    const auto installed = package::install_package(out, papers());
    // The paper is stored as it was given, so its text still says "assets/./B.png" although the
    // member's name is tidied.
    EXPECT_EQ(read_file(installed.paper_file), json::dump_pretty(paper));
    EXPECT_EQ(read_file(papers() + "/written/v2/assets/\u00e9.png"), "picture \u00e9.png");
}

TEST_F(Package, WritingFailsBeforeAnyFileIsWritten)
{
    const QString base = path("src");
    QDir().mkpath(base + "/assets");
    // The second case names the assets folder itself, which exists but is no image. The last one
    // begins with "assets/" and still leads out of it, so comparing the beginning of the path is
    // not enough.
    const std::vector<std::pair<QString, QString>> cases = {
        {"assets/missing.png", "Image not found: assets/missing.png"},
        {"assets/", "Image not found: assets/"},
        {"pictures/a.png", "Images must be in the assets folder: pictures/a.png"},
        {"assets/../secret.png", "Images must be in the assets folder: assets/../secret.png"},
    };
    for (const auto& [image, message] : cases) {
        json::Json paper = sample_paper("sky");
        // The question is made into a complete multiple-choice one with a correct answer. The
        // paper is then valid, and the image is left as the only reason to refuse it.
        paper["sections"][0]["questions"][0]["type"] = "mcq";
        paper["sections"][0]["questions"][0]["options"] = {{{"id", "a"}, {"text", "A"}, {"image", image.toStdString()}},
                                                           {{"id", "b"}, {"text", "B"}}};
        paper["sections"][0]["questions"][0]["answer"] = {{"correct_option_ids", {"a"}}};
        const QString out = path("out.ilvor");
        try {
            package::write_package(paper, base, out);
            ADD_FAILURE() << "written for " << image.toStdString();
        } catch (const PackageError& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_FALSE(QFileInfo::exists(out)) << image.toStdString();
    }
    json::Json invalid = sample_paper("sky");
    invalid.erase("title");
    // A faulty paper is reported as PaperError, as on reading, and also before the output file
    // appears.
    EXPECT_THROW(package::write_package(invalid, base, path("out.ilvor")), PaperError);
    EXPECT_FALSE(QFileInfo::exists(path("out.ilvor")));
}

// Packages made to hurt the reader: each is refused with the program's message
// before anything is written, and the papers folder stays as it was.
TEST_F(Package, HostilePackagesAreRefusedBeforeAnythingIsWritten)
{
    const json::Json paper = sample_paper("sky");
    // The text before the first bracket is 13 characters long, and the outer object is already one
    // level. The 256th bracket is therefore level 257, at column 13 + 256 = 269, and reading must
    // stop there and not follow the other brackets down.
    const QByteArray deep_lists = "{\"sections\": " + QByteArray(1000000, '[') + QByteArray(1000000, ']') + "}";
    // One level takes five characters, so the 257th opening brace stands at column 256 * 5 + 1 =
    // 1281, which the message writes as 1,281.
    const QByteArray deep_objects = QByteArray("{\"a\":").repeated(100000) + "1" + QByteArray(100000, '}');
    ZipMember bad_crc = member("assets/b.png", "picture");
    // The faulty picture is placed after a good one, so an installer that tested and wrote members
    // one at a time would already have written the first.
    bad_crc.crc = 1;
    // A copy of the end record claiming one entry more than the directory holds.
    QByteArray false_record = PackageBuilder().add_paper(paper).bytes().right(22);
    // Offsets 8 and 10 hold the low bytes of the two entry counts, for this disk and in total. The
    // package has one entry, so 2 is one too many.
    false_record[8] = false_record[10] = 2;

    const struct {
        const char* label;
        PackageBuilder builder;
        const char* why;
    } cases[] = {
        {"paper nested a million lists deep", PackageBuilder().add("paper.json", deep_lists),
         "Its paper.json nests lists or objects more than 256 deep (at line 1, column 269)."},
        {"paper nested as objects", PackageBuilder().add("paper.json", deep_objects),
         "Its paper.json nests lists or objects more than 256 deep (at line 1, column 1,281)."},
        {"a picture with a wrong checksum after a good one",
         PackageBuilder().add_paper(paper).add("assets/a.png", "good").add_member(bad_crc),
         "A file inside it is damaged (assets/b.png: CRC error)."},
        {"a file where another needs a folder", PackageBuilder().add_paper(paper).add("assets/a", "x").add("assets/a/b.png", "y"),
         "It holds both a file and a folder named assets/a."},
        {"a folder where another is a file", PackageBuilder().add_paper(paper).add("assets/a/b.png", "y").add("./assets//a", "x"),
         "It holds both a file and a folder named assets/a."},
        {"false end records in the comment", PackageBuilder().add_paper(paper).comment(false_record.repeated(2900)),
         "It was cut short or damaged: the list of what it holds cannot be read."},
    };
    // The file and folder clash is tried in both orders, once with a name that matches only after
    // tidying. The comment of the last case is 2900 * 22 = 63800 bytes, which fits the 65535 a zip
    // comment may have, so the reader meets thousands of false records before the true one.
    for (const auto& [label, builder, why] : cases) {
        try {
            package::install_package(write(builder), papers());
            ADD_FAILURE() << "installed: " << label;
        } catch (const PackageError& e) {
            EXPECT_EQ(e.message(), not_valid(why)) << label << ": " << e.message().toStdString();
        }
        // The cases share one papers folder, so it must still be missing after each of them for
        // the next check to mean anything.
        EXPECT_FALSE(QFileInfo::exists(papers())) << label;
    }
}

// No package can be larger than its members' size limit and the container
// around them; a larger file is refused before it is read.
TEST_F(Package, RefusesAFileLargerThanAnyPackage)
{
    // A file of exactly the largest size passes the size check and is refused for its content,
    // while one byte more is refused for its size. The two messages show on which side of the
    // limit the file fell.
    for (const auto& [size, message] : {std::pair{package::MAX_FILE_SIZE, not_valid("It is not a zip archive, as every paper file is: it is another kind of file.")},
                                        std::pair{package::MAX_FILE_SIZE + 1, QStringLiteral("Package is too large")}}) {
        QFile file(path("big.ilvor"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(qint64(size)));  // sparse: no disk space is used
        file.close();
        EXPECT_EQ(package_error(file.fileName()), message) << size;
    }
}

TEST_F(Package, AcceptsTheMostEntriesWithoutZip64)
{
    PackageBuilder builder;
    builder.add_paper(sample_paper("sky"));
    // The paper and 65534 folders make 65535 entries, the most a 16-bit count can hold. The format
    // also uses that value to point to a Zip64 record, so the reader must accept it as a plain
    // count when there is no such record.
    for (int i = 1; i < 0xffff; ++i) builder.add_directory(QStringLiteral("assets/%1/").arg(i));
    const auto installed = package::install_package(write(builder), papers());
    EXPECT_EQ(installed.paper.paper_id, "sky");
    // The folder entries bring no files, so the paper is all that is listed.
    EXPECT_EQ(files_under(papers()), QStringList({"sky/v1/paper.json"}));
}

// A file that cannot be written stops the installation; the staging folder
// goes, and the version already installed stays as it was.
TEST_F(Package, AFailedExtractionLeavesNoStagingFolder)
{
    package::install_package(write(PackageBuilder().add_paper(sample_paper("sky")).add("assets/old.png", "old")),
                             papers());
    // The file name comes to 304 characters, above the 255 bytes that common file systems allow.
    // The package passes its tests, and the failure comes only when the file is created.
    const QString too_long = "assets/" + QString(300, 'n') + ".png";
    EXPECT_THROW(package::install_package(
                     write(PackageBuilder().add_paper(sample_paper("sky")).add("assets/a.png", "a").add(too_long, "x")),
                     papers()),
                 FileError);
    // Neither a.png nor a staging folder holding it may be listed; the old picture shows that the
    // installed version was not replaced.
    EXPECT_EQ(files_under(papers()), QStringList({"sky/v1/assets/old.png", "sky/v1/paper.json"}));
}

// Killed between the two renames of the swap, an installation leaves the
// version only as its ".old" copy. The next installation of that version puts
// it back first (so a failure keeps it), and so does the next start.
TEST_F(Package, PutsBackAVersionLeftOnlyAsItsOldCopy)
{
    // Makes the state between the two renames: the version is installed normally and then renamed
    // to its ".old" name, with nothing in its place.
    const auto leave_only_old_copy = [&] {
        package::install_package(write(PackageBuilder().add_paper(sample_paper("sky")).add("assets/old.png", "old")),
                                 papers());
        // A failed assertion leaves only this lambda, not the test around it, which would go on
        // and fail in its later checks.
        ASSERT_TRUE(QDir().rename(papers() + "/sky/v1", papers() + "/sky/v1.old"));
    };

    leave_only_old_copy();
    const QString too_long = "assets/" + QString(300, 'n') + ".png";
    // This installation fails while unpacking, before any swap. The old version can be back in its
    // place only if it was restored before the unpacking began.
    EXPECT_THROW(package::install_package(write(PackageBuilder().add_paper(sample_paper("sky")).add(too_long, "x")),
                                          papers()),
                 FileError);
    EXPECT_EQ(files_under(papers()), QStringList({"sky/v1/assets/old.png", "sky/v1/paper.json"}));

    // Opening the paper renames nothing: the copy is put back at start.
    leave_only_old_copy();
    storage::PaperRecord record;
    // The record names the paper at its usual place, where there is no file at the moment.
    record.package_path = papers() + "/sky/v1/paper.json";
    EXPECT_THROW(library::open_paper(record), FileError);
    // Opening fails and leaves the copy where it was. A rename at this point could interfere with
    // an installation that is between its two renames.
    EXPECT_EQ(files_under(papers()), QStringList({"sky/v1.old/assets/old.png", "sky/v1.old/paper.json"}));
    package::recover_version_folder(papers() + "/sky/v1");
    EXPECT_EQ(files_under(papers()), QStringList({"sky/v1/assets/old.png", "sky/v1/paper.json"}));

    // Where the version folder is there, an ".old" copy is only a leftover.
    QDir().mkpath(papers() + "/sky/v1.old");
    package::recover_version_folder(papers() + "/sky/v1");
    // The copy here is an empty folder. Putting it back over the version would lose the paper, so
    // recovery must first see whether the version folder exists.
    EXPECT_TRUE(QFileInfo(papers() + "/sky/v1/paper.json").isFile());
}

// The package read is the file that was checked: another package (or a named
// pipe) put in its place after the check is never opened by name.
TEST_F(Package, ReadsThePackageThatWasChecked)
{
    const QString file = write(PackageBuilder().add_paper(sample_paper("checked")));
    // The second package is valid too and differs in its id, so the id that comes back tells which
    // file was read.
    const QString other = write(PackageBuilder().add_paper(sample_paper("planted")), QStringLiteral("other.ilvor"));
    // The function runs between the check and the reading for as long as this object lives. It
    // removes the checked file and moves the other package to the same path.
    const outside_file::detail::AfterCheck swap([&](const QString& path) {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(other, path));
    });
    // The checked file has lost its name by now, but on POSIX systems an open handle still reaches
    // its content. Opening the path again would give "planted".
    EXPECT_EQ(package::read_package(file)["paper_id"], "checked");
}

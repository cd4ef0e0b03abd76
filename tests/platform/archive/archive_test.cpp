/*
 * Checks that zip archives can be written, listed, updated and extracted through lorq::archive,
 * and that an operation that fails leaves the disk as it was. A typical test fills a source folder
 * with put, packs it with ar::write or builds an unusual archive with one of two low-level
 * writers, then extracts it into a target folder and compares the result. In the failure tests,
 * snapshot records the files before and after the call. That first snapshot has to follow all the
 * setup, because the archive itself lies in the folder being compared.
 */
#include "platform/archive/archive.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "support/fixture.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStorageInfo>
#include <QtEndian>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace ar = lorq::archive;
using lorq::test::TempDirFixture;

namespace {

// Creates the parent folders as well, so a path such as "B.DBF/inside" also makes a folder named
// B.DBF. An existing file is truncated and replaced. A failed open ends only this helper: the test
// is marked as failed but goes on.
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened gives the marker "<missing>" instead of empty bytes, so a
// comparison can tell an absent file from an empty one.
QByteArray get(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under a folder with its bytes: what a failed operation must leave alone.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    QMap<QString, QByteArray> out;
    // Hidden entries and folders are included so that a leftover temporary folder shows up as a
    // difference even when it is empty or its name starts with a dot.
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString p = it.next();
        // Keys are relative to the folder, which lets the snapshots of two different folders, such
        // as source and target, be compared directly. A folder has no bytes of its own, so it is
        // recorded with the marker "<dir>".
        out.insert(QDir(dir).relativeFilePath(p), QFileInfo(p).isDir() ? QByteArray("<dir>") : get(p));
    }
    return out;
}

QStringList names(const QList<ar::Entry>& entries) {
    QStringList out;
    for (const auto& e : entries) out << e.name;
    return out;
}

// Incompressible bytes, so that a damaged byte lands in real data.
QByteArray noise(int n, quint32 seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        // A linear congruential step that relies on unsigned wrap-around. The same seed gives the
        // same bytes again, so a test can call noise a second time to get its expected value. The
        // top byte is used because the low bits of such a generator repeat quickly; the lowest one
        // merely alternates.
        seed = seed * 1664525u + 1013904223u;
        b[i] = char(seed >> 24);
    }
    return b;
}

// A hostile or odd archive written with libarchive directly, names as raw bytes.
struct Raw {
    // The tests fill these fields by position, so their order matters. Leaving out the last one
    // keeps declared at -1, which means that the real data size is stated.
    QByteArray name;
    unsigned type = AE_IFREG;
    QByteArray data;
    QByteArray link; // symlink target
    qint64 declared = -1; // the unpacked size the archive claims, when it lies (writeByHand)
};

// Packs the entries in the given order, without checking their names or using declared. The type,
// size and link target must be set before the header is written, since the data that follows
// belongs to that header. Closing the archive writes the zip directory at its end.
void writeWithLibarchive(const QString& path, const QList<Raw>& entries) {
    struct archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Raw& r : entries) {
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, r.name.constData());
        archive_entry_set_filetype(e, r.type);
        archive_entry_set_perm(e, 0644);
        if (r.type == AE_IFLNK) archive_entry_set_symlink(e, r.link.constData());
        archive_entry_set_size(e, r.type == AE_IFREG ? r.data.size() : 0);
        ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
        if (r.type == AE_IFREG) archive_write_data(a, r.data.constData(), size_t(r.data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

quint32 crc32(const QByteArray& data) {
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
        // The cast keeps a byte of 0x80 or above from being sign-extended where char is signed,
        // which would disturb the upper 24 bits of the checksum.
        c ^= quint8(ch);
        // Subtracting the low bit from zero makes a mask: a 1 gives all ones and applies the
        // polynomial, a 0 gives zero and leaves only the shift. Empty data skips both loops and
        // returns ~0xFFFFFFFF, which is 0.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A stored (uncompressed) zip made byte by byte, for what libarchive will not write: a
// device entry, a name in Big5 without the UTF-8 mark, an unpacked size that lies.
void writeByHand(const QString& path, const QList<Raw>& entries, quint32 unixMode) {
    // Zip fields are little-endian whatever the host is, so numbers are converted before they are
    // appended.
    auto le16 = [](QByteArray& b, quint16 v) { char c[2]; qToLittleEndian(v, c); b.append(c, 2); };
    auto le32 = [](QByteArray& b, quint32 v) { char c[4]; qToLittleEndian(v, c); b.append(c, 4); };
    QByteArray body, central;
    for (const Raw& r : entries) {
        // Taken before this entry's header is appended, because the directory record must point at
        // the start of the local header. The first entry gets 0.
        quint32 offset = quint32(body.size());
        quint32 crc = crc32(r.data);
        // Only the unpacked size can be false, and both headers then repeat the same claim. The
        // checksum and the packed size stay true, so a reader can still find the data and the next
        // entry.
        const quint32 unpacked = quint32(r.declared >= 0 ? r.declared : r.data.size());
        // The flags field is 0, so the UTF-8 mark is absent, and so is the method field, which
        // means stored. The fixed part takes 30 bytes, with the name length at offset 26 and the
        // extra length at 28.
        le32(body, 0x04034b50); le16(body, 20); le16(body, 0); le16(body, 0); le16(body, 0); le16(body, 0);
        le32(body, crc); le32(body, quint32(r.data.size())); le32(body, unpacked);
        le16(body, quint16(r.name.size())); le16(body, 0);
        body += r.name + r.data;
        // The high byte of 0x0314 declares a Unix host. That makes the upper half of the external
        // attributes a Unix mode, which is why unixMode is shifted by 16: 0100644 is 0x81A4 and is
        // stored as 0x81A40000.
        le32(central, 0x02014b50); le16(central, 0x0314); le16(central, 20); le16(central, 0); le16(central, 0);
        le16(central, 0); le16(central, 0); le32(central, crc); le32(central, quint32(r.data.size()));
        le32(central, unpacked); le16(central, quint16(r.name.size())); le16(central, 0); le16(central, 0);
        le16(central, 0); le16(central, 0); le32(central, unixMode << 16); le32(central, offset);
        central += r.name;
    }
    QByteArray eocd;
    le32(eocd, 0x06054b50); le16(eocd, 0); le16(eocd, 0); le16(eocd, quint16(entries.size()));
    // The directory follows the entries directly, so its offset equals the size of body. The entry
    // count is a 16-bit field, which limits this writer to 65535 entries.
    le16(eocd, quint16(entries.size())); le32(eocd, quint32(central.size())); le32(eocd, quint32(body.size())); le16(eocd, 0);
    put(path, body + central + eocd);
}

class ArchiveTest : public TempDirFixture {
protected:
    // These give paths and create nothing. The target does not exist until a test puts a file
    // there or an extraction makes it, and DeviceEntryIsRefused depends on that.
    QString src() const { return file(QStringLiteral("來源")); }
    QString out() const { return file(QStringLiteral("目的")); }
    QString zip() const { return file(QStringLiteral("備份.zip")); }
};

} // namespace

TEST_F(ArchiveTest, RoundTripKeepsChineseNamesFoldersAndBytes) {
    put(src() + QStringLiteral("/薪資.dbf"), noise(70000, 1));
    put(src() + QStringLiteral("/子目錄/名冊 一.txt"), QByteArray("王小明\r\n"));
    put(src() + QStringLiteral("/empty.fpt"), QByteArray());
    ar::write(zip(), src());

    // Only files are listed: 子目錄 appears as part of a name and has no entry of its own. The
    // comparison is of ordered lists, so the order of the entries is checked too.
    EXPECT_EQ(names(ar::list(zip())),
              (QStringList{QStringLiteral("empty.fpt"), QStringLiteral("子目錄/名冊 一.txt"), QStringLiteral("薪資.dbf")}));
    ar::ExtractResult r = ar::extract(zip(), out());
    EXPECT_EQ(r.written.size(), 3);
    EXPECT_TRUE(r.kept.isEmpty());
    EXPECT_EQ(snapshot(out()), snapshot(src()));
}

// Another program must read what we write: the names are marked UTF-8 and every entry
// passes its checksum.
TEST_F(ArchiveTest, OutsideReadersSeeTheSameNamesAndData) {
    put(src() + QStringLiteral("/薪資.dbf"), noise(5000, 2));
    put(src() + QStringLiteral("/sql/查詢.dbf"), QByteArray("abc"));
    ar::write(zip(), src());

    // Both outside checks depend on the tool being installed. Without python3 or unzip the block
    // is passed over and the test can still succeed.
    if (lorq::test::have(QStringLiteral("python3"))) {
        QByteArray listing;
        int rc = lorq::test::run(QStringLiteral("python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys,zipfile\n"
                                                 "z=zipfile.ZipFile(sys.argv[1])\n"
                                                 "assert z.testzip() is None\n"
                                                 "for i in z.infolist(): print(i.filename, i.file_size, i.flag_bits & 0x800)\n"),
                                  zip()},
                                 &listing);
        ASSERT_EQ(rc, 0);
        // 2048 is 0x800, the flag bit that marks a name as UTF-8. It is expected on both entries,
        // next to their unpacked sizes of 3 and 5000 bytes.
        EXPECT_EQ(QString::fromUtf8(listing), QStringLiteral("sql/查詢.dbf 3 2048\n薪資.dbf 5000 2048\n"));
    }
    if (lorq::test::have(QStringLiteral("unzip"))) {
        QByteArray test;
        EXPECT_EQ(lorq::test::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip()}, &test), 0) << test.constData();
    }
}

TEST_F(ArchiveTest, FlattenPutsEveryFileDirectlyInTheTarget) {
    put(src() + QStringLiteral("/a/b/x.dbf"), QByteArray("x"));
    put(src() + QStringLiteral("/y.dbf"), QByteArray("y"));
    ar::write(zip(), src());
    ar::extract(zip(), out(), {.overwrite = false, .flatten = true});
    // The expected map has no "<dir>" entry, so the test also fails if the folders a or a/b are
    // created in the target.
    QMap<QString, QByteArray> expected{{QStringLiteral("x.dbf"), "x"}, {QStringLiteral("y.dbf"), "y"}};
    EXPECT_EQ(snapshot(out()), expected);
}

// The login refresh extracts over the scratch folder (overwrite); other callers keep what
// is there. A name is the same name whatever its letter case.
TEST_F(ArchiveTest, ExistingFilesAreKeptUnlessOverwriteIsAsked) {
    put(src() + QStringLiteral("/a1.dbf"), QByteArray("new a1"));
    put(src() + QStringLiteral("/b1.dbf"), QByteArray("new b1"));
    ar::write(zip(), src());
    put(out() + QStringLiteral("/A1.DBF"), QByteArray("old a1"));
    put(out() + QStringLiteral("/c1.dbf"), QByteArray("other"));

    ar::ExtractResult keep = ar::extract(zip(), out());
    // The result reports the spelling found on disk, A1.DBF, and not the a1.dbf of the archive.
    EXPECT_EQ(keep.kept, QStringList{QStringLiteral("A1.DBF")});
    EXPECT_EQ(keep.written, QStringList{QStringLiteral("b1.dbf")});
    EXPECT_EQ(get(out() + QStringLiteral("/A1.DBF")), QByteArray("old a1"));

    put(out() + QStringLiteral("/b1.dbf"), QByteArray("changed"));
    ar::ExtractResult over = ar::extract(zip(), out(), {.overwrite = true});
    // Overwriting replaces the bytes but keeps the name already on disk, so there is still one
    // file, A1.DBF, and no second a1.dbf beside it.
    EXPECT_EQ(over.written, (QStringList{QStringLiteral("A1.DBF"), QStringLiteral("b1.dbf")}));
    QMap<QString, QByteArray> expected{
        {QStringLiteral("A1.DBF"), "new a1"}, {QStringLiteral("b1.dbf"), "new b1"}, {QStringLiteral("c1.dbf"), "other"}};
    EXPECT_EQ(snapshot(out()), expected);
}

TEST_F(ArchiveTest, UpdateReplacesSameNamesAddsNewOnesAndKeepsTheOthers) {
    put(src() + QStringLiteral("/a1.dbf"), QByteArray("a1 v1"));
    put(src() + QStringLiteral("/B4.DBF"), QByteArray("b4 v1"));
    put(src() + QStringLiteral("/舊表.dbf"), QByteArray("gone from the folder"));
    ar::write(zip(), src());

    // Emptying the source leaves 舊表.dbf in the archive alone, so finding it after the update
    // proves that it was carried over from there.
    QDir(src()).removeRecursively();
    put(src() + QStringLiteral("/a1.dbf"), QByteArray("a1 v2"));
    put(src() + QStringLiteral("/b4.dbf"), noise(3000, 3)); // same name, other case
    put(src() + QStringLiteral("/新表.dbf"), QByteArray("new"));
    ar::update(zip(), src());

    // Here the folder's spelling wins: b4.dbf takes the place of B4.DBF, the reverse of what
    // extraction does with a file on disk. The order is checked as well, with the kept 舊表.dbf
    // ahead of the added 新表.dbf.
    EXPECT_EQ(names(ar::list(zip())), (QStringList{QStringLiteral("a1.dbf"), QStringLiteral("b4.dbf"),
                                                  QStringLiteral("舊表.dbf"), QStringLiteral("新表.dbf")}));
    ar::extract(zip(), out());
    QMap<QString, QByteArray> expected{{QStringLiteral("a1.dbf"), "a1 v2"},
                                       {QStringLiteral("b4.dbf"), noise(3000, 3)},
                                       {QStringLiteral("舊表.dbf"), "gone from the folder"},
                                       {QStringLiteral("新表.dbf"), "new"}};
    EXPECT_EQ(snapshot(out()), expected);
}

TEST_F(ArchiveTest, UpdateWithoutAnArchiveWritesOne) {
    put(src() + QStringLiteral("/a1.dbf"), QByteArray("a1"));
    ar::update(zip(), src());
    EXPECT_EQ(names(ar::list(zip())), QStringList{QStringLiteral("a1.dbf")});
}

TEST_F(ArchiveTest, ArchiveInsideTheFolderIsNotPackedIntoItself) {
    put(src() + QStringLiteral("/a1.dbf"), QByteArray("a1"));
    QString inside = src() + QStringLiteral("/lorq.zip");
    ar::write(inside, src());
    // By now the archive exists among the files to be packed. Because an update keeps entries that
    // the folder lacks or replaces, one look at the list afterwards covers both calls.
    ar::update(inside, src());
    EXPECT_EQ(names(ar::list(inside)), QStringList{QStringLiteral("a1.dbf")});
}

// Archives that would write outside the target or plant links: refused whole, before
// anything is written, even the harmless entry that comes first.
TEST_F(ArchiveTest, HostileArchivesAreRefusedAndChangeNothing) {
    // Shares its name with the file placed in the target below. If this entry were extracted
    // before the refusal, the overwrite would change that file's bytes and the snapshots would
    // differ.
    const Raw good{"a1.dbf", AE_IFREG, "from archive", {}};
    struct Case {
        const char* why;
        QList<Raw> entries;
    };
    const QList<Case> cases = {
        {"parent folder", {good, {"../x", AE_IFREG, "evil", {}}}},
        {"parent folder deeper", {good, {"sub/../../x", AE_IFREG, "evil", {}}}},
        {"parent folder, backslashes", {good, {"..\\x", AE_IFREG, "evil", {}}}},
        {"absolute path", {good, {"/tmp/lorq-archive-test-x", AE_IFREG, "evil", {}}}},
        {"drive letter", {good, {"C:/x", AE_IFREG, "evil", {}}}},
        {"symbolic link", {good, {"link", AE_IFLNK, {}, "/etc/passwd"}}},
        {"Windows device name", {good, {"aux.dbf", AE_IFREG, "evil", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The archive is rebuilt for each case before the snapshot is taken. Listing it must
        // succeed: these names are refused by extract, not by list.
        writeWithLibarchive(zip(), c.entries);
        // The fixture is hostile as meant (the reader itself turns DOS backslashes into '/').
        ASSERT_EQ(ar::list(zip()).last().name, QString::fromUtf8(c.entries.last().name).replace(u'\\', u'/'));
        QDir(out()).removeRecursively();
        put(out() + QStringLiteral("/a1.dbf"), QByteArray("clerk's data"));
        auto before = snapshot(dir());
        try {
            ar::extract(zip(), out(), {.overwrite = true});
            ADD_FAILURE() << "extracted";
        } catch (const lorq::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("備份.zip"))) << e.what();
        }
        EXPECT_EQ(snapshot(dir()), before); // no temporary folder left beside the target either
        // This path lies outside the test folder, where the snapshot cannot see it, so it is
        // checked separately.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/lorq-archive-test-x")));
    }
}

// An archive that claims to unpack to more than the free space (as a zip bomb does) is
// refused before a single file is written.
TEST_F(ArchiveTest, ArchiveLargerThanTheFreeSpaceIsRefused) {
    const quint32 claim = 0xFFFFFFFEu; // the largest size a zip without its 64-bit extension states
    // Rounds up past the free space. With 10,000,000,000 bytes free the division gives 2, so 3
    // entries claim about 12.9 billion bytes together. The real data is one byte per entry, which
    // keeps the archive small.
    const qint64 entries = QStorageInfo(dir()).bytesAvailable() / claim + 1;
    if (entries > 65535) GTEST_SKIP() << "more free space than a plain zip can claim";
    QList<Raw> raws;
    for (qint64 i = 0; i < entries; ++i) {
        // Numbered names keep the entries distinct, so flattening them into one folder causes no
        // clash that could be the reason for the refusal.
        raws.append({QByteArray::number(i) + ".dbf", AE_IFREG, "x", {}});
        raws.last().declared = claim;
    }
    writeByHand(zip(), raws, 0100644);
    put(out() + QStringLiteral("/a1.dbf"), QByteArray("clerk's data"));
    const auto before = snapshot(dir());
    try {
        ar::extract(zip(), out(), {.overwrite = true, .flatten = true});
        ADD_FAILURE() << "extracted";
    } catch (const lorq::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("超過磁碟的可用空間"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("備份.zip"))) << e.what();
    }
    EXPECT_EQ(snapshot(dir()), before); // no temporary folder left beside the target either
}

TEST_F(ArchiveTest, DeviceEntryIsRefused) {
    writeByHand(zip(), {{"null", AE_IFREG, {}, {}}}, 0020644); // character device
    // The listing shows the entry as an ordinary non-folder, so what sets it apart is the device
    // type in its mode. The refusal must also come before the target folder is created.
    ASSERT_FALSE(ar::list(zip()).first().folder);
    EXPECT_THROW(ar::extract(zip(), out()), lorq::Error);
    EXPECT_FALSE(QFileInfo::exists(out()));
}

// What the archivers of Chinese Windows write: a Big5 name with no UTF-8 mark.
TEST_F(ArchiveTest, Big5NameWithoutUtf8MarkIsRead) {
    writeByHand(zip(), {{*lorq::big5::encode(u"薪資.dbf"), AE_IFREG, "abc", {}}}, 0100644);
    EXPECT_EQ(names(ar::list(zip())), QStringList{QStringLiteral("薪資.dbf")});
    ar::extract(zip(), out());
    EXPECT_EQ(get(out() + QStringLiteral("/薪資.dbf")), QByteArray("abc"));
}

// A damaged second entry is found while reading: the target keeps its files (the first,
// intact entry included), and an update leaves the previous archive byte for byte.
TEST_F(ArchiveTest, DamagedArchiveChangesNeitherTheTargetNorTheArchive) {
    put(src() + QStringLiteral("/a.dbf"), QByteArray("intact"));
    put(src() + QStringLiteral("/b.dbf"), noise(20000, 4));
    ar::write(zip(), src());
    QByteArray bytes = get(zip());
    // The search starts at 4 to skip the signature of the first local header at offset 0, so it
    // finds the header of b.dbf.
    int second = bytes.indexOf("PK\x03\x04", 4);
    ASSERT_GT(second, 0);
    // The data starts after the 30 fixed bytes, the name and the extra field. Both lengths are
    // read from the header because the extra field's size is up to the writer.
    int data = second + 30 + qFromLittleEndian<quint16>(bytes.constData() + second + 26) +
               qFromLittleEndian<quint16>(bytes.constData() + second + 28);
    // XOR with a non-zero value is certain to change each of the ten bytes. Since noise does not
    // compress, offset 100 is well inside the packed data.
    for (int i = 100; i < 110; ++i) bytes[data + i] = char(bytes[data + i] ^ 0x5a);
    put(zip(), bytes);

    put(out() + QStringLiteral("/a.dbf"), QByteArray("clerk's"));
    auto before = snapshot(dir());
    EXPECT_THROW(ar::extract(zip(), out(), {.overwrite = true}), lorq::Error);
    EXPECT_EQ(snapshot(dir()), before);

    put(src() + QStringLiteral("/c.dbf"), QByteArray("new"));
    // Taken again because c.dbf has been added. The source still holds a.dbf and b.dbf, so the
    // update would replace both old entries, yet it must still fail on the damaged one.
    before = snapshot(dir());
    EXPECT_THROW(ar::update(zip(), src()), lorq::Error);
    EXPECT_EQ(snapshot(dir()), before);
}

TEST_F(ArchiveTest, FailuresNameTheArchive) {
    struct Case {
        const char* why;
        std::function<void()> run;
    };
    put(file(QStringLiteral("不是壓縮檔.zip")), QByteArray("plain text, not an archive"));
    const QList<Case> cases = {
        {"missing archive", [&] { ar::extract(file(QStringLiteral("無此檔.zip")), out()); }},
        {"not an archive", [&] { ar::list(file(QStringLiteral("不是壓縮檔.zip"))); }},
        {"missing folder", [&] { ar::write(file(QStringLiteral("新.zip")), file(QStringLiteral("無此資料夾"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const lorq::Error& e) {
            // The missing folder has no ".zip" in its name, so in that case the message has to
            // name the archive that was to be written, not just the folder at fault.
            EXPECT_TRUE(e.message().contains(QStringLiteral(".zip"))) << e.what();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("新.zip"))));
}

TEST_F(ArchiveTest, FailedWriteKeepsThePreviousArchive) {
    put(src() + QStringLiteral("/a1.dbf"), QByteArray("a1"));
    ar::write(zip(), src());
    QByteArray before = get(zip());
    EXPECT_THROW(ar::write(zip(), file(QStringLiteral("無此資料夾"))), lorq::Error);
    EXPECT_EQ(get(zip()), before);
    QDir(dir()).remove(QStringLiteral("備份.zip"));
}

// A file that cannot be put in place half-way (here a folder stands where the second file
// goes) rolls back the files already moved.
TEST_F(ArchiveTest, FailureWhileMovingIntoPlaceRollsBack) {
    put(src() + QStringLiteral("/a.dbf"), QByteArray("new a"));
    put(src() + QStringLiteral("/b.dbf"), QByteArray("new b"));
    put(src() + QStringLiteral("/c/d.dbf"), QByteArray("new d"));
    ar::write(zip(), src());
    put(out() + QStringLiteral("/a.dbf"), QByteArray("old a"));
    // Matches b.dbf when letter case is ignored, but is a folder with content, so the file cannot
    // take its place. The error is expected to use this spelling from disk.
    put(out() + QStringLiteral("/B.DBF/inside"), QByteArray("a folder named like the file"));
    auto before = snapshot(dir());
    try {
        ar::extract(zip(), out(), {.overwrite = true});
        ADD_FAILURE() << "extracted";
    } catch (const lorq::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("B.DBF"))) << e.what();
    }
    // Covers more than the restored "old a": the folder c for the third entry must not remain in
    // the target either.
    EXPECT_EQ(snapshot(dir()), before);
}

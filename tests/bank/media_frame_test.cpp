// What every bank media writer shares: naming the file, writing it whole or not at all,
// refusing what does not fit, the end message.
#include "bank/media_support.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

namespace lorq::test::bank {
namespace media = lorq::bank::media;

namespace {

// Each test starts from a fresh sample input in its own temporary folder, with drive A mapped to a
// path below that folder. A test changes only the fields it is about and then calls a writer, so
// one that loops over several cases has to reset whatever an earlier case changed.
class BankMediaFrame : public TempDirFixture {
protected:
    void SetUp() override {
        qputenv("LORQ_DRIVE_A", file(QStringLiteral("drive-a")).toUtf8());
        in = sampleInput(folder());
    }
    // The environment belongs to the whole process, so a value left set would point later tests at
    // a folder that no longer exists.
    void TearDown() override { qunsetenv("LORQ_DRIVE_A"); }
    // The closing slash lets a test append a bare file name. The folder alone therefore also
    // serves as a path whose name part is empty.
    QString folder() const { return dir() + u'/'; }
    QString driveA() const { return file(QStringLiteral("drive-a")); }
    // Runs the writer on the current input and hands back the text of its Error, or an empty
    // string when it succeeds. A check for expected text thus also fails if the writer wrongly
    // goes through. Any other exception type passes on to the test.
    QString error(const QString& key) {
        try {
            media::writeQuietly(key, in);
        } catch (const Error& e) {
            return e.message();
        }
        return {};
    }
    Input in;
};

} // namespace

TEST_F(BankMediaFrame, TheThreeNamingRules) {
    // The path written and the name handed back are checked apart because they can differ: 三峽農會
    // turns SALARY into SALARY.txt on disk but hands back SALARY, while SALARY.DAT has its own
    // extension and is the same in both.
    struct Case {
        const char* key;
        const char* fileName;
        const char* written;
        const char* handedBack;
        const char* why;
    } cases[] = {
        {"台灣銀行", "SALARY", "SALARY", "SALARY", "exact name"},
        {"三峽農會", "SALARY", "SALARY.txt", "SALARY", "default extension"},
        {"三峽農會", "SALARY.DAT", "SALARY.DAT", "SALARY.DAT", "an extension of its own"},
        {"梧棲農會", "WQ", "WQ130115.txt", "WQ130115", "the name followed by the transfer date"},
        {"台中聯信", "TC", "TC.dat", "TC.dat", "the name followed by .dat"},
        {"玉山銀行", "PAY", "PAY0123.in", "PAY0123.in", "the name, the bank code and .in"},
        {"台中二信", "TC", "TC123.DAT", "TC123.DAT", "the name, the unit code and .DAT"},
        {"交通銀行", "TB", "TB123.0123", "TB123.0123", "the unit code, a point and the bank code"},
        {"兆豐商銀", "PAY", "PAY.txt", "PAY", "the text file under the default extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        in.params.fileName = folder() + QString::fromUtf8(c.fileName);
        // Only the names are worked out here and no file is made. The date 130115, bank code 0123
        // and unit code 123 in the expected names come from the sample input, so changing that
        // input changes this table.
        const media::Naming n = media::naming(QString::fromUtf8(c.key), in.params);
        EXPECT_EQ(n.path, folder() + QString::fromUtf8(c.written));
        EXPECT_EQ(n.handedBack, folder() + QString::fromUtf8(c.handedBack));
    }
    // Windows-style names keep their folder too.
    media::Params p = in.params;
    // The last part has to be found after a backslash as well as after a slash, and the folder
    // part must come back unchanged. These paths need not exist, since naming is all that runs.
    p.fileName = QStringLiteral("C:\\轉帳\\SALARY");
    EXPECT_EQ(media::naming(QStringLiteral("三峽農會"), p).path, QStringLiteral("C:\\轉帳\\SALARY.txt"));
    p.fileName = QStringLiteral("C:\\轉帳\\SALARY.DAT");
    EXPECT_EQ(media::naming(QStringLiteral("三峽農會"), p).path, QStringLiteral("C:\\轉帳\\SALARY.DAT"));
}

// These writers make up their own name, so the file name in the input stays as it is. Each is run
// with a real folder, with none, and with drive A given as the folder; the last two must end in
// the same place.
TEST_F(BankMediaFrame, NamesFromTheOutputFolderGoToDriveAWhenItIsEmpty) {
    struct Case {
        const char* key;
        const char* name;
        const char* handedBack;
    } cases[] = {
        {"新竹三信", "130115.txt", "130115"},   {"陽信銀行", "130115.txt", "130115"},
        {"渣打商銀", "130115.txt", "130115"},   {"新竹商銀", "130115.txt", "130115.txt"},
        {"中國信託", "123", "123"},             {"臺灣銀行", "BS123", "BS123"},
        {"整批匯款", "R130115.TXT", "R130115.TXT"}, {"新光銀行", "123.txt", "123"},
        {"台中商銀", "B薪資1231", "B薪資1231"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        in.params.folder = folder();
        media::Result r = media::writeQuietly(QString::fromUtf8(c.key), in);
        EXPECT_EQ(r.path, folder() + QString::fromUtf8(c.name));
        EXPECT_EQ(r.fileName, folder() + QString::fromUtf8(c.handedBack));
        in.params.folder.clear();
        r = media::writeQuietly(QString::fromUtf8(c.key), in);
        EXPECT_EQ(r.path, driveA() + u'/' + QString::fromUtf8(c.name));
        EXPECT_TRUE(QFileInfo::exists(r.path));
        // This run writes over the file of the run before it, and r still holds that earlier path
        // for the comparison.
        in.params.folder = QStringLiteral("A:\\");
        EXPECT_EQ(media::writeQuietly(QString::fromUtf8(c.key), in).path, r.path) << "drive A as the folder";
    }
}

// The names the layouts give as examples, with their own values: the folder stands for
// D:\BANK\ or C:\轉帳\, and an empty folder or a name on drive A goes to drive A's folder.
TEST_F(BankMediaFrame, TheFileNamesOfTheLayoutsExamples) {
    struct Case {
        const char* key;
        bool inFolder; // the output folder and 檔名 in it, else none and 檔名 on drive A
        // Empty for the writers that build the whole name themselves. The two 台中商銀 rows also show
        // that an empty memo gives the same name as the memo B5.
        const char* fileName;
        const char* date;
        const char* unitCode;
        const char* code;
        const char* memo;
        const char* written;
        const char* handedBack;
    } cases[] = {
        {"台中商銀", false, "", "140115", "123", "050", "B5", "BB51231", "BB51231"},
        {"台中商銀", true, "", "140115", "123", "050", "", "BB51231", "BB51231"},
        {"交通銀行", false, "A:\\TB", "130115", "1234", "004", "", "TB1234.004", "TB1234.004"},
        {"玉山銀行", true, "PAY", "130115", "1", "0808", "", "PAY0808.in", "PAY0808.in"},
        {"台中二信", true, "TC", "130115", "001", "1", "", "TC001.DAT", "TC001.DAT"},
        {"整批匯款", true, "", "140115", "1", "1", "", "R140115.TXT", "R140115.TXT"},
        {"中國信託", true, "", "130115", "123", "1", "", "123", "123"},
        {"臺灣銀行", true, "", "130115", "123", "1", "", "BS123", "BS123"},
        {"梧棲農會", true, "WQ", "130115", "1", "1", "", "WQ130115.txt", "WQ130115"},
        {"新竹三信", false, "", "130115", "1", "1", "", "130115.txt", "130115"},
        {"新竹商銀", true, "", "130115", "1", "1", "", "130115.txt", "130115.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.inFolder ? " in the folder" : " on drive A"));
        in = sampleInput(folder());
        in.params.folder = c.inFolder ? folder() : QString();
        const QString name = QString::fromUtf8(c.fileName);
        in.params.fileName = c.inFolder ? folder() + name : name;
        in.params.date = QString::fromUtf8(c.date);
        in.params.unitCode = QString::fromUtf8(c.unitCode);
        in.params.code = QString::fromUtf8(c.code);
        in.params.memo = QString::fromUtf8(c.memo);
        const QString where = c.inFolder ? folder() : driveA() + u'/';
        const media::Result r = media::writeQuietly(QString::fromUtf8(c.key), in);
        EXPECT_EQ(r.path, where + QString::fromUtf8(c.written));
        EXPECT_EQ(r.fileName, where + QString::fromUtf8(c.handedBack));
        EXPECT_TRUE(QFileInfo::exists(r.path));
    }
}

// The first run has to clear away a SALARY.txt left beside the exact name SALARY, and the second
// has to replace the first run's content rather than append to it.
TEST_F(BankMediaFrame, AnExactNameRunTwiceLeavesOneFileOfTheSecondRun) {
    QFile txt(folder() + QStringLiteral("SALARY.txt"));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.close();
    media::writeQuietly(QStringLiteral("中央信託"), in);
    // One payee fewer makes the second file shorter, so the line count tells a replaced file from
    // an appended or unchanged one.
    in.payees.removeLast();
    const media::Result r = media::writeQuietly(QStringLiteral("中央信託"), in);
    EXPECT_EQ(r.path, folder() + QStringLiteral("SALARY"));
    EXPECT_EQ(readFile(r.path).count("\r\n"), 2);
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("SALARY.txt")));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), QStringList{QStringLiteral("SALARY")});
}

// One writer of each family refuses an amount wider than its field, naming the person, and
// writes nothing; an earlier file stays as it was.
TEST_F(BankMediaFrame, AValueThatDoesNotFitRefusesTheWholeFile) {
    const char* keys[] = {"三峽農會", "外埔農會", "世華銀行", "陽信銀行", "日盛銀行", "台灣銀行", "兆豐商銀", "台銀網銀",
                          "渣打商銀", "大安銀行", "台中商銀", "霧峰農會", "土地銀行", "國泰世華"};
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        const QString key = QString::fromUtf8(k);
        in = sampleInput(folder());
        // A good run comes first, both to learn where this writer puts its file and to have bytes
        // that the refused run must leave alone.
        const media::Result first = media::writeQuietly(key, in);
        const QByteArray before = readFile(first.path);
        // Fifteen digits are too wide for the amount field of every writer listed. The sum is
        // raised as well, yet the message must still name the payee and not a total.
        in.payees[1].amount = 999999999999999LL;
        in.totals.sum += in.payees[1].amount;
        const QString message = error(key);
        EXPECT_TRUE(message.contains(QStringLiteral("「A歐陽大明」（00002）的「金額」"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("未製作媒體檔案")));
        EXPECT_EQ(readFile(first.path), before);
        // 陽信銀行 writes 130115.txt in this loop. If it stayed, the check at the end of this test
        // that no such file exists would fail.
        QFile::remove(first.path);
    }
    in = sampleInput(folder());
    // Eighteen digits against a field of 14 for 三峽農會 and of 12 for 國泰世華; the message gives the
    // width of the writer that refused.
    in.payees[0].account = QStringLiteral("123456789012345678");
    EXPECT_EQ(error(QStringLiteral("三峽農會")),
              QStringLiteral("「王小明」（00001）的「帳號」123456789012345678 超過媒體檔案的欄位寬度 14 位，未製作媒體檔案"));
    EXPECT_TRUE(error(QStringLiteral("國泰世華")).contains(QStringLiteral("超過媒體檔案的欄位寬度 12 位"))) << "the digits the account has";
    in = sampleInput(folder());
    // Seven digits are already too many for 陽信銀行, so the limit is tested near its edge too. The
    // input was renewed first, otherwise the long account number would still be in it.
    in.payees[2].amount = 1000000;
    EXPECT_TRUE(error(QStringLiteral("陽信銀行")).contains(QStringLiteral("「李四」（00003）的「金額」1000000")));
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("130115.txt")));
}

TEST_F(BankMediaFrame, ANegativeAmountAndATextOutsideBig5AreRefused) {
    in.payees[0].amount = -500;
    EXPECT_TRUE(error(QStringLiteral("郵政儲金")).contains(QStringLiteral("「王小明」（00001）的「金額」為負數 -500")));
    in = sampleInput(folder());
    // The emoji has no Big5 code, so the name cannot be encoded. The writer must refuse it rather
    // than put a substitute character in the file.
    in.payees[0].name = QStringLiteral("王😀明");
    EXPECT_TRUE(error(QStringLiteral("華南銀行")).contains(QStringLiteral("「姓名」含有 Big5 字集以外的字元")));
    // 中國信託 uses the unit code as its file name, so this one would lead out of the output folder.
    // The emoji is still in the first payee's name, but the message expected is the one about the
    // unit code.
    in.params.unitCode = QStringLiteral("../x");
    EXPECT_TRUE(error(QStringLiteral("中國信託")).contains(QStringLiteral("「單位代號」的內容「../x」不能用於檔案名稱")));
    EXPECT_TRUE(QDir(dir()).entryList(QDir::Files).isEmpty());
}

TEST_F(BankMediaFrame, AFolderThatCannotBeWrittenIsReported) {
    {
        // A folder that is a file: no one can write there.
        QFile plain(file(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        // The parent of this path is an ordinary file, so opening it fails whatever the user's
        // rights are, the superuser's included.
        in.params.fileName = file(QStringLiteral("plain/SALARY"));
        prompt::Script script;
        EXPECT_TRUE(error(QStringLiteral("台灣銀行")).startsWith(QStringLiteral("無法寫入檔案")));
        EXPECT_TRUE(script.asked.isEmpty());
    }
    const QString locked = file(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile old(locked + QStringLiteral("/SALARY"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The folder can be read and entered but takes no new entries. The old file itself stays
    // writable, so the expected failure relies on the writer creating a new file in the folder
    // instead of opening the old one in place.
    QFile(locked).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    in.params.fileName = locked + QStringLiteral("/SALARY");
    prompt::Script script;
    QString message;
    // The call is write and not writeQuietly, because only write shows the end message whose
    // absence is checked below; the error helper therefore cannot be used.
    try {
        media::write(QStringLiteral("台灣銀行"), in);
    } catch (const Error& e) {
        message = e.message();
    }
    // The rights are given back before any check or skip can leave the test, so that the temporary
    // folder can be removed with its content.
    QFile(locked).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Permission bits do not stop the superuser, so the write succeeds there and the checks below
    // would fail.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into any folder";
    EXPECT_TRUE(message.startsWith(QStringLiteral("無法寫入檔案"))) << message.toStdString();
    EXPECT_EQ(readFile(locked + QStringLiteral("/SALARY")), QByteArray("old"));
    EXPECT_TRUE(script.asked.isEmpty()) << "no end message after a failure";
}

TEST_F(BankMediaFrame, TheEndMessageNamesTheInstitution) {
    // The script has to exist before the write, as it records the prompt that the write raises.
    prompt::Script script;
    media::write(QStringLiteral("郵政儲金"), in);
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資作業系統"));
    EXPECT_EQ(script.asked[0].text, QStringLiteral("「郵政儲金媒體磁片」製作完畢!!\a"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Warning);
    // The message does not always use the key as it stands: 中央信託 becomes 中央信託局 and 國泰世華 becomes
    // 國泰世華銀行. The group below keeps its keys but says 媒體檔案 instead of 媒體磁片.
    EXPECT_EQ(media::endMessage(QStringLiteral("中央信託")), QStringLiteral("「中央信託局媒體磁片」製作完畢!!\a"));
    EXPECT_EQ(media::endMessage(QStringLiteral("國泰世華")), QStringLiteral("「國泰世華銀行媒體磁片」製作完畢!!\a"));
    for (const char* k : {"兆豐商銀", "陽信銀行", "高雄銀行", "霧峰農會", "溪湖農會", "麥寮農會"})
        EXPECT_EQ(media::endMessage(QString::fromUtf8(k)), QStringLiteral("「%1媒體檔案」製作完畢!!\a").arg(QString::fromUtf8(k)));
}

TEST_F(BankMediaFrame, AnEmptyFileNameWritesNothing) {
    in.params.fileName = folder();
    // One writer takes the name exactly and the other adds an extension. Without the refusal the
    // second would make a file called just .txt, which is why hidden files are listed too.
    for (const char* key : {"台灣銀行", "三峽農會"})
        EXPECT_EQ(error(QString::fromUtf8(key)), QStringLiteral("未指定媒體檔案名稱（金融單位資料的檔名是空的），未製作媒體檔案"));
    EXPECT_TRUE(QDir(dir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(media::writeQuietly(QStringLiteral("新竹三信"), in).path, folder() + QStringLiteral("130115.txt"))
        << "a name of the writer's own needs none";
}

// Keys must match in full: neither a shortened key nor one with a trailing space finds a writer.
TEST_F(BankMediaFrame, AKeyWithoutAWriterWritesNothing) {
    EXPECT_EQ(error(QStringLiteral("台灣銀")), QStringLiteral("金融單位「台灣銀」沒有媒體檔製作程式，未製作媒體檔案"));
    EXPECT_FALSE(media::hasWriter(QStringLiteral("台灣銀行 ")));
    EXPECT_TRUE(QDir(dir()).entryList(QDir::Files).isEmpty());
}

} // namespace lorq::test::bank

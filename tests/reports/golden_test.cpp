// The workbooks of the monthly reports, byte for byte, over a small fixed month: the
// pay-sheet export and the register copy 個人薪資.xls. LORQ_WRITE_GOLDEN=1 rewrites the
// expected files after a deliberate change (then check them with LibreOffice).
#include "platform/services/prompt.h"
#include "reports/register.h"
#include "reports/sheet_export.h"
#include "reports/sheet_support.h"
#include <QFile>
#include <gtest/gtest.h>

namespace lorq::reports::test {
namespace {

// The path is built under sourceDir(), so a rewrite replaces the expected file kept with the
// sources. The name goes through fromUtf8 because 個人薪資.xls is not ASCII.
QString golden(const char* name) {
    return lorq::test::sourceDir() + QStringLiteral("/tests/reports/golden/") + QString::fromUtf8(name);
}

// In rewrite mode the fresh copy is still read back and compared, so both modes end in the same
// check. The ASSERT macros return from this helper alone, not from the calling test, which is why
// the helper returns void and is the last step of a test.
void expectSameBytes(const QString& written, const QString& expected) {
    if (qEnvironmentVariableIntValue("LORQ_WRITE_GOLDEN") == 1) {
        // QFile::copy refuses to overwrite an existing file, so the old one has to go first.
        QFile::remove(expected);
        ASSERT_TRUE(QFile::copy(written, expected));
    }
    const QByteArray want = lorq::test::readFile(expected);
    // Without this stop, an empty workbook would match an empty expected file.
    ASSERT_FALSE(want.isEmpty()) << expected.toStdString() << " missing";
    // Comparing inside EXPECT_TRUE keeps the raw workbook bytes out of the failure message.
    EXPECT_TRUE(lorq::test::readFile(written) == want) << written.toStdString() << " differs from " << expected.toStdString();
}

class MonthWorkbooks : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        unit({{"校名", "晏衡國小"}, {"通知", "請核對"}});
        staff("00001", "王大明", "總務處", "組長", "1",
              {{"月支", "590"}, {"區專", "公"}, {"專業", "委5"}, {"保險", "公保"}, {"帳號", "0012345678901"},
               {"mail", "wang@school.example"}, {"縣市", "臺北市"}, {"鄉鎮", "中正區"}, {"地址", "重慶南路 1 號"}});
        staff("00002", "李小華", "教務處", "幹事", "2", {{"月支", "280"}, {"保險", "勞保"}});
        // The figures agree with each other: 53,075 + 22,730 = 75,805 in 所得.
        fixedRow("11305", "00001", {{"月支薪額", 53075}, {"專業加給", 22730}, {"所得", 75805}, {"稅", 1210}, {"公自", 2456},
                                    {"補助公保", 4561}, {"健自", 1136}, {"補助健保", 3540}, {"退自", 4722}, {"補助退撫", 8770},
                                    {"保額", 53075}, {"健額", 76500}});
        fixedRow("11305", "00002", {{"月支薪額", 28590}, {"所得", 28590}, {"勞自", 687}, {"補助勞保", 2406}, {"健自", 444},
                                    {"補助健保", 1383}, {"保額", 28590}, {"健額", 28590}, {"公提勞退", 1716}});
        item("11305", "00002", "加班費", 1, 3200, 3200, 0);
        item("", "00001", "伙食費", 2, 2400);
        // Columns marked 1 draw on the fixed rows, those marked 3 on the items added above. 主管加給
        // has no amount for either person, so the workbooks also cover a column without figures.
        layout({{"月支薪額", 1}, {"專業加給", 1}, {"主管加給", 1}, {"加班費", 3}},
               {{"應扣公保", 1}, {"應扣退撫", 1}, {"應扣健保", 1}, {"應扣勞保", 1}, {"伙食費", 3}});
    }
    QTemporaryDir out;
};

TEST_F(MonthWorkbooks, ThePaySheetExport) {
    const QString path = out.filePath(QStringLiteral("pay_sheets.xls"));
    // The export takes year and month apart, while the register takes them joined as 11305.
    exportPaySheets(QStringLiteral("113"), QStringLiteral("05"), path);
    expectSameBytes(path, golden("pay_sheets.xls"));
}

TEST_F(MonthWorkbooks, TheRegisterCopy) {
    const Register reg = buildRegister(QStringLiteral("11305"), {}, {});
    const QString path = out.filePath(QStringLiteral("個人薪資.xls"));
    writeRegisterWorkbook(reg, path);
    expectSameBytes(path, golden("個人薪資.xls"));
}

} // namespace
} // namespace lorq::reports::test

// The remuneration upload screen driven through its widgets.
#include "upload_fixture.h"
#include "bank/screens/xb7_screen.h"
#include "platform/core/rocdate.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "shell/function_screens.h"
#include "support/screen.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace lorq;
using namespace lorq::bank;
using namespace lorq::bank::test;

namespace {

// Opens the real dialog over the fixture's tables, with the clock and the A drive under the test's
// control. The helpers find widgets by object name, which here is the Chinese caption.
class UploadScreen : public UploadFixture {
protected:
    void SetUp() override {
        UploadFixture::SetUp();
        // Every time stamp in the tests comes from this clock: 2025 - 1911 = 114, so a making now
        // is stamped 1140603093000.
        roc::Clock::set(QDateTime(QDate(2025, 6, 3), QTime(9, 30, 0)));
        // Points drive A at a folder under the test root, so the written file can be looked up
        // there.
        qputenv("LORQ_DRIVE_A", root::file(QStringLiteral("drive-a")).toLocal8Bit());
        {
            // A header typed in an earlier run.
            Table head = Table::open(root::table(QStringLiteral("up/首")), dbf::OpenMode::Exclusive);
            head.append({{QStringLiteral("a01"), t("AB12345678")}, {QStringLiteral("a05"), t("張承辦")},
                         {QStringLiteral("a08"), t("000009")}, {QStringLiteral("地"), t("2")}});
        }
        // The screen is made through the shell's function table, so its entry for A20 is tested
        // too.
        const shell::FunctionScreen* f = shell::findFunctionScreen(QStringLiteral("A20"));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->make);
        made.reset(f->make(nullptr));
        // made owns the dialog; screen is only a typed view of it and must not be used after made
        // is reset.
        screen = dynamic_cast<Xb7Screen*>(made.get());
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when an ASSERT in SetUp has failed, so screen may still be null. The
        // dialog is released and destroyed before the base fixture closes its tables.
        if (screen && !screen->isReleased()) screen->release();
        made.reset();
        // This setting, the clock and the variable outlive the fixture object, so they are put
        // back for the tests that follow.
        dbf::setHideDeleted(false);
        roc::Clock::reset();
        qunsetenv("LORQ_DRIVE_A");
        UploadFixture::TearDown();
    }
    template <class T> T* find(const QString& name) {
        T* w = screen->findChild<T*>(name);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; a missing
        // widget is reported by its name.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QCheckBox* box(const char* caption) { return find<QCheckBox>(QString::fromUtf8(caption)); }
    void pick(const char* combo, const char* text) {
        auto* c = find<QComboBox>(QString::fromUtf8(combo));
        const int i = c->findText(QString::fromUtf8(text));
        ASSERT_GE(i, 0) << text;
        c->setCurrentIndex(i);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // helper sends it itself.
        emit c->activated(i);
    }
    // QPushButton::click() does nothing on a disabled button, so a step that shows its effect also
    // proves that its button was enabled.
    void click(const char* name) { find<QPushButton>(QString::fromUtf8(name))->click(); }
    QString shown(const char* caption) { return find<QLineEdit>(QString::fromUtf8(caption))->text(); }

    std::unique_ptr<QDialog> made;
    Xb7Screen* screen = nullptr;
};

TEST_F(UploadScreen, TheMonthTicksItsItemsAndTheStepsMakeWriteAndCheckTheFile) {
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("公務待遇資料上傳作業"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("報送機關代號"))->text(), QStringLiteral("AB12345678")) << "typed data stays";
    EXPECT_EQ(shown("上傳資料人數"), QString()) << "the computed fields are emptied at opening";
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("2. 產生上傳檔案"))->isEnabled());

    pick("年", "114");
    pick("月", "05");
    // A box can be enabled yet unticked: the year-end bonus has data for 114 but is left for the
    // user to choose.
    struct Case {
        const char* box;
        bool ticked, enabled;
    };
    const Case cases[] = {
        {"薪資", true, true},           {"地域加給", true, true},        {"子女教育補助", true, true},
        {"結婚補助(非固定)", true, true}, {"生育補助(非固定)", false, false}, {"喪葬補助(非固定)", true, true},
        {"加班費(非固定)", true, true},   {"值班費(非固定)", false, false}, // the duty row is a deduction
        {"不休假加班費", true, true},     {"休假補助(非固定)", false, false}, {"年終工作獎金", false, true},
        {"考績獎金", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box(c.box)->isChecked(), c.ticked) << c.box;
        EXPECT_EQ(box(c.box)->isEnabled(), c.enabled) << c.box;
    }
    EXPECT_TRUE(find<QComboBox>(QStringLiteral("預算別"))->isEnabled());

    // Ticked by hand, this adds the one G1001-0 line counted below.
    box("年終工作獎金")->setChecked(true);
    click("1. 製作上傳資料");
    // Five persons plus the agency, which counts as one more because of its overtime line.
    EXPECT_EQ(shown("上傳資料人數"), QStringLiteral("000006"));
    EXPECT_EQ(shown("資料年月"), QStringLiteral("11405"));
    EXPECT_EQ(shown("資料日期時間"), QStringLiteral("1140603093000"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("2. 產生上傳檔案"))->isEnabled());
    {
        // The block closes the table before the next steps work on it.
        const Table lines = Table::open(root::table(QStringLiteral("up/中")));
        int regional = 0, yearEnd = 0;
        for (int r : lines.visibleRows()) {
            regional += lines.trimmed(r, u"a03") == u"D1002";
            yearEnd += lines.trimmed(r, u"a03") == u"G1001-0";
        }
        EXPECT_EQ(regional, 1) << "the header's regional kind 2 selects D1002";
        EXPECT_EQ(yearEnd, 1);
    }

    prompt::Script script;
    launcher::Recorder launches;
    // The answers are used in order: the first press of step 2 gets Cancel, the second Ok.
    script.then(prompt::Answer::Cancel).then(prompt::Answer::Ok);
    click("2. 產生上傳檔案");
    // The file name is the agency code, a dot and the time stamp of the making.
    const QString file = root::file(QStringLiteral("drive-a")) + QStringLiteral("/AB12345678.1140603093000");
    EXPECT_FALSE(QFile::exists(file)) << "Cancel writes nothing";
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("3. 上傳檔案檢核作業"))->isEnabled());
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("將「上傳檔案磁片」放入 A 槽!!"));
    EXPECT_EQ(script.asked[0].defaultAnswer, prompt::Answer::Cancel);
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::None);
    click("2. 產生上傳檔案");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(screen->writtenFile(), file);
    ASSERT_EQ(launches.launches.size(), 1) << "the file opens in the text editor";
    EXPECT_EQ(launches.launches[0].arguments.value(0), file);
    // The table keeps one row for each line of the file, so its row count must equal the number of
    // line ends.
    EXPECT_EQ(Table::open(root::table(QStringLiteral("sql/上傳"))).visibleCount(), lorq::test::readFile(file).count('\n'));

    // The checking program: missing, then present.
    click("3. 上傳檔案檢核作業");
    EXPECT_EQ(script.lastText(), QStringLiteral("請先至「朔禾網站」執行「檢核程式」下載!!"));
    QDir().mkpath(root::file(QStringLiteral("cpa")));
    // An empty executable file is enough for the screen to find the program, and the recorder
    // notes the launch.
    QFile exe(root::file(QStringLiteral("cpa")) + QStringLiteral("/checkdata.exe"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
    // The count is taken first, so that a message from this press would show as a difference.
    const auto asked = script.asked.size();
    click("3. 上傳檔案檢核作業");
    EXPECT_EQ(script.asked.size(), asked) << "no message when the program is there";
    ASSERT_EQ(launches.launches.size(), 2);
    EXPECT_TRUE(launches.launches[1].program.endsWith(QStringLiteral("checkdata.exe")));
    EXPECT_TRUE(launches.launches[1].arguments.isEmpty());
    lorq::test::shoot(screen, QStringLiteral("xb7_upload"));

    // Another month: everything unticked and emptied, so the old lines cannot go out under it.
    pick("月", "06");
    EXPECT_FALSE(box("薪資")->isChecked());
    EXPECT_FALSE(box("薪資")->isEnabled());
    EXPECT_EQ(shown("資料日期時間"), QString());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("2. 產生上傳檔案"))->isEnabled());
    click("1. 製作上傳資料");
    EXPECT_EQ(shown("上傳資料筆數"), QStringLiteral("000000")) << "nothing ticked: no line";
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("2. 產生上傳檔案"))->isEnabled());

    // Back to May: a making with every box unticked finds nothing, and the button that the
    // earlier making enabled writes no file of the header alone.
    pick("月", "05");
    click("1. 製作上傳資料");
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("2. 產生上傳檔案"))->isEnabled());
    // Unticking does not disable step 2, which the May making has just enabled; the press below
    // therefore reaches the screen's own check for an empty making.
    for (QCheckBox* b : screen->findChildren<QCheckBox*>()) b->setChecked(false);
    // The May file stamped 093000 is already in the folder. Moving the clock to 10:00 gives this
    // making the stamp 100000, so the last check looks for a name that only the empty making could
    // have written.
    roc::Clock::set(QDateTime(QDate(2025, 6, 3), QTime(10, 0, 0)));
    click("1. 製作上傳資料");
    EXPECT_EQ(shown("上傳資料筆數"), QStringLiteral("000000"));
    const auto before = script.asked.size();
    click("2. 產生上傳檔案");
    // Exactly one more message means that the request to insert the disk did not come up before
    // the refusal.
    ASSERT_EQ(script.asked.size(), before + 1);
    EXPECT_EQ(script.lastText(), QStringLiteral("本次製作沒有任何上傳資料，未產生上傳檔案!!"));
    EXPECT_FALSE(QFile::exists(root::file(QStringLiteral("drive-a")) + QStringLiteral("/AB12345678.1140603100000")));
}

} // namespace

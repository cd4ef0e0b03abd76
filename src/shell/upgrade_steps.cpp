// The layout history of every permanent table that older releases shipped with fewer fields:
// one chain per table, as data. The field definitions come from the table registry unless a
// step names its own.
#include "platform/core/error.h"
#include "shell/upgrade.h"

namespace lorq::shell::upgrade {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }
dbf::Value n(const char* number) { return Decimal::fromString(QString::fromLatin1(number)); }
dbf::Value t(const char* text) { return s(text); }
// Leaves `from` and `def` unset, so the field takes the current layout's definition, with blank
// rows when no start is given. A step that needs either of the two writes its braces out, as those
// of c6 and b4 do.
Added f(const char* name, dbf::Value start = {}) { return {s(name), std::move(start)}; }
QStringList names(std::initializer_list<const char*> list) {
    QStringList r;
    for (const char* name : list) r.append(s(name));
    return r;
}

Chain unitRecord() {
    const SupportContact& c = supportContact();
    Chain ch{s("a1")};
    // Each key plus the number of fields its step adds is the next key, and a new step has to
    // continue from the last sum. From 130, five fields lead to 135 and two more to 137; the last
    // step turns 167 into 170. The write into 健_比 at 150 leaves the count alone.
    ch.steps = {
        {128, {f("勞_就", n("0.01"))}},
        {129, {f("非扣", n("0"))}},
        {130, {f("姓名", c.name), f("電", c.phone), f("傳真", c.fax), f("行動", c.mobile), f("mail", c.mail)}},
        {135, {f("印8"), f("印9")}},
        {137, {f("勞退", n("0.06")), f("離儲", n("0.07"))}},
        {139, {f("勞退舊", n("0.08"))}},
        {140, {f("word"), f("outlook"), f("mm", n("0"))}},
        {143, {f("back", t("A:\\"))}},
        {144, {f("補單", n("600"))}},
        {145, {f("行庫", t("A:\\"))}},
        {146, {f("excel", t("C:\\Program Files\\Microsoft Office\\OFFICE11\\EXCEL.EXE"))}},
        {147, {f("保下", n("5000"))}},
        {148, {f("保下9", n("5000"))}},
        {149, {f("公年_比", n("0"))}},
        {150, {f("補保_比", n("0.0191"))}, {}, {{s("健_比"), n("0.0469")}}},
        {151, {f("尾", n("0"))}},
        {152, {f("伺服器位置"), f("連接埠", n("0")), f("email帳號"), f("email密碼"), f("新版email", n("0"))}},
        {157, {f("寄件者名稱")}},
        {158, {f("地2", n("0")), f("地上2", n("0")), f("地3", n("0")), f("地上3", n("0"))}},
        {162, {f("公年_比A", n("0.1564")), f("公年_比F", n("0.1633")), f("公年_比L", n("0.1032"))}},
        {165, {f("再自", n("0.675")), f("再補", n("0.325"))}},
        {167, {f("助理上限", n("0")), f("日助理上限", n("0")), f("負擔比例", n("0"))}},
    };
    // The two password fields take the width of their protected forms.
    ch.widths = names({"考_差", "負責人", "word", "outlook", "印印", "pass", "email密碼", "償_比"});
    return ch;
}

Chain nonFixedItems() {
    Chain ch{s("b3")};
    ch.steps = {{8, {f("補保")}}};
    ch.widths = names({"金額", "應稅", "稅"});
    return ch;
}

Chain staff() {
    Chain ch{s("b1")};
    // The sums run from 50 to 70: six fields at 52 lead to 58, four at 66 to 70. 扣方 and 地加級別 start
    // at 1, so rows older than these fields do not get a 0 there.
    ch.steps = {
        {50, {f("mail")}},
        {51, {f("稅", n("0"))}},
        {52, {f("健減"), f("健免"), f("身1"), f("身2"), f("身3"), f("身4")}},
        {58, {f("勞退", n("0")), f("離儲", n("0"))}},
        {60, {f("勞退比", n("0"))}},
        {61, {f("勞退額", n("0"))}},
        {62, {f("扣方", n("1"))}},
        {63, {f("註")}},
        {64, {f("免二", n("0"))}},
        {65, {f("地加級別", n("1"))}},
        {66, {f("行庫a"), f("帳號a"), f("私退撫自付"), f("新制退撫")}},
    };
    ch.widths = names({"保比", "退_舊", "退_新", "扶養", "帳號", "保險", "姓名"});
    return ch;
}

Chain educationSubsidy() {
    Chain ch{s("c7")};
    ch.steps = {{20, {f("應稅"), f("借支")}}};
    // This also reaches tables that were past 20 fields already and so did not get 應稅 from the
    // step.
    ch.widths = names({"應稅"});
    return ch;
}

Chain annualPremiums() {
    // The folder belongs to the name: chain() compares whole names, which keeps this chain apart
    // from the "d1" that is copied as a file.
    Chain ch{s("dbf/d1")};
    ch.widths = names({"口", "保", "健", "健1", "健2", "健3", "健4", "健5"});
    return ch;
}

Chain assessmentAwards() {
    Chain ch{s("c6")};
    ch.steps = {
        {51, {f("借", n("0"))}},
        // The months of both withheld differences start as the row's months.
        {52, {{s("月_公"), {}, s("月")}, {s("月_退"), {}, s("月")}}},
    };
    ch.widths = names({"月", "扣月", "前_撫補", "後_撫補", "考前", "考後"});
    return ch;
}

Chain fixedPayRows() {
    Chain ch{s("b4")};
    // 勞退準備 comes in at 33 and is renamed at 35, so the current layout does not know it and the
    // step brings its own definition. A rename does not change the count: 35 and the one added
    // field make 36.
    ch.steps = {
        {30, {f("天")}},
        {31, {f("公提儲金")}},
        {32, {f("自提儲金")}},
        {33, {{s("勞退準備"), {}, {}, dbf::FieldDef::number(s("勞退準備"), 10)}}},
        {34, {f("註")}},
        // The employer's labour-pension contribution keeps its amounts under its new name.
        {35, {f("自提勞退")}, {{s("勞退準備"), s("公提勞退")}}},
        {36, {f("勞退舊")}},
        {37, {f("健一")}},
        {38, {f("補充保費")}},
    };
    ch.widths = names({"天"});
    return ch;
}

Chain recoveryRows() {
    Chain ch{s("b5"), WhenMissing::CopyTable, s("sql/b5")};
    ch.steps = {
        {39, {f("公提"), f("自提"), f("勞退"), f("原公提"), f("原自提"), f("原勞退")}},
        {45, {f("原技術"), f("原警勤"), f("技術"), f("警勤")}},
        {49, {f("原自勞退"), f("自勞退")}},
        {51, {f("勞天")}},
    };
    ch.widths = names({"天", "勞天"});
    return ch;
}

Chain overtime() {
    Chain ch{s("c3")};
    ch.steps = {{5, {f("時1"), f("時2"), f("金額")}}};
    ch.widths = names({"時1", "時2", "時數"});
    return ch;
}

Chain untakenLeave() {
    Chain ch{s("c5")};
    ch.steps = {{11, {f("補單"), f("補天")}}};
    ch.widths = names({"補天", "天"});
    return ch;
}

Chain yearEndBonus() {
    Chain ch{s("c4")};
    ch.steps = {{16, {f("年月")}}, {17, {f("補保")}}};
    return ch;
}

Chain backPayDifferences() {
    // A missing table is created with 11 fields and then takes the step at 11 like an old one, so
    // 地域加給 comes in the same way in both cases.
    Chain ch{s("c9"), WhenMissing::Create, {}, 11};
    ch.steps = {{11, {f("地域加給")}}};
    ch.widths = names({"月支薪額", "專業加給", "主管加給", "保額", "公自", "補助公保", "退自", "補助退撫", "所得"});
    return ch;
}

Chain codeList(const char* table) {
    Chain ch{s(table)};
    ch.widths = names({"inx"});
    return ch;
}

} // namespace

// unitRecord() calls this while chains() builds its list. A static inside the function is ready by
// then, whatever the order of initialisation.
const SupportContact& supportContact() {
    // As in the unit record of a new installation.
    static const SupportContact c{s("晏衡"), {}, {}, {}, s("support@example.com")};
    return c;
}

const QList<Chain>& chains() {
    // Built on the first call and kept until the program ends, so the references that chain()
    // hands out stay valid.
    static const QList<Chain> all = {
        unitRecord(),
        nonFixedItems(),
        staff(),
        educationSubsidy(),
        annualPremiums(),
        assessmentAwards(),
        fixedPayRows(),
        recoveryRows(),
        overtime(),
        untakenLeave(),
        yearEndBonus(),
        backPayDifferences(),
        codeList("a6"),
        codeList("a7"),
        {s("d3"), WhenMissing::CopyTable, s("sql/d3")},
        {s("d1"), WhenMissing::CopyFile, s("sql/d1")},
    };
    return all;
}

const Chain& chain(QStringView table) {
    for (const Chain& c : chains())
        if (c.table.compare(table, Qt::CaseInsensitive) == 0) return c;
    // Reached for example by "a2", which has no chain, or by "dbf/b3", whose chain is named "b3".
    throw Error(QStringLiteral("資料表 %1 沒有結構更新的定義").arg(table.toString()));
}

} // namespace lorq::shell::upgrade

/*
 * Checks how report programs are registered and run by name, which catalogue options need month
 * rows, and which staff a filter lets through. A program receives the caller's RunContext and
 * leaves its results there, while an unknown name makes the run return false and prompt the user.
 * The filter cases are a plain table of staff records, each with the expected answer and its
 * reason.
 */
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "reports/catalogue.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

namespace lorq::reports {
namespace {

TEST(Catalogue, ProgramsAreFoundByExactNameAndAnUnknownOneSaysItIsNotAvailable) {
    int ran = 0;
    addProgram(QStringLiteral("測試_程式"), [&ran](RunContext& c) { ++ran; c.wageArrears = Decimal(800); });
    RunContext ctx;
    EXPECT_TRUE(runProgram(QStringLiteral("測試_程式"), ctx));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ctx.wageArrears, Decimal(800));
    // The beginning of a registered name is not enough to find it.
    EXPECT_EQ(findProgram(QStringLiteral("測試_")), nullptr);

    // The script is in place before the call so that it catches the prompt. The label passed as
    // the third argument, not the program name, is what the user reads.
    prompt::Script script;
    EXPECT_FALSE(runProgram(QStringLiteral("無此_程式"), ctx, QStringLiteral("公保統計")));
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.lastText(), QStringLiteral("「公保統計」報表尚未提供，暫時無法使用"));
}

TEST(Catalogue, TwentyTwoOptionsAndOnlyTheStaffListsRunWithoutMonthRows) {
    ASSERT_EQ(catalogueOptions().size(), 22);
    // Options 16 to 19 are the only ones that run without month rows; the other 18 need them.
    for (const CatalogueOption& o : catalogueOptions())
        EXPECT_EQ(o.needsMonthRows, !(o.number >= 16 && o.number <= 19)) << o.number;
    EXPECT_EQ(findOption(20)->program, QStringLiteral("清冊_統計"));
}

// Group entries are begin-with tests on the staff record; person entries exact numbers.
TEST(StaffFilterTest, GroupsBeginWithTheirEntryAndPersonsMatchTheirNumber) {
    struct Case {
        StaffFilter filter;
        QString no, name, payClass, unit, title;
        bool accepted;
        const char* why;
    };
    using By = StaffFilter::By;
    // Several entries are alternatives, so 主任秘書 passes through the second entry, 主任. For pay
    // classes the record holds only the code, so the entry 2約聘 is matched by its leading 2. A
    // person number listed twice acts as if listed once.
    const QList<Case> cases = {
        {StaffFilter(), "00001", "王一", "1", "總務處", "組長", true, "no entries: everybody"},
        {StaffFilter::groups(By::Unit, {"總務"}), "00001", "王一", "1", "總務處", "組長", true, "總務 takes 總務處"},
        {StaffFilter::groups(By::Unit, {"總務"}), "00001", "王一", "1", "總務組", "組長", true, "and 總務組"},
        {StaffFilter::groups(By::Unit, {"總務"}), "00001", "王一", "1", "教務處", "組長", false, "not 教務處"},
        {StaffFilter::groups(By::Surname, {"陳"}), "00002", "陳大文", "1", "教務處", "組長", true, "surname 陳"},
        {StaffFilter::groups(By::Surname, {"陳"}), "00003", "林陳", "1", "教務處", "組長", false, "陳 not first"},
        {StaffFilter::groups(By::PayClass, {"2約聘"}), "00004", "李", "2", "x", "y", true, "class code 2"},
        {StaffFilter::groups(By::PayClass, {"2約聘"}), "00004", "李", "1", "x", "y", false, "class code 1"},
        {StaffFilter::groups(By::Title, {"組長", "主任"}), "00005", "趙", "1", "x", "主任秘書", true, "second entry"},
        {StaffFilter::persons({"00007", "00007"}), "00007", "錢", "1", "x", "y", true, "listed twice"},
        {StaffFilter::persons({"00007"}), "00008", "孫", "1", "x", "y", false, "not listed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.filter.accepts(c.no, c.name, c.payClass, c.unit, c.title), c.accepted) << c.why;
}

} // namespace
} // namespace lorq::reports

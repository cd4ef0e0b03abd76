// A new installation, once logged in, has every permanent table at its current layout, and
// the first login on it asks nothing and reports nothing.
#include "data/schema.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "shell/refresh.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

using namespace lorq;

class FreshInstall : public test::RootFixture {};

TEST_F(FreshInstall, FirstLoginLeavesEveryTableAtItsCurrentLayout) {
    prompt::Script script;
    EXPECT_TRUE(shell::refreshAfterLogin().isEmpty());
    EXPECT_TRUE(script.asked.isEmpty()) << script.lastText().toStdString();
    for (const data::TableSchema* s : data::allSchemas()) {
        SCOPED_TRACE(s->path.toStdString());
        ASSERT_TRUE(dbf::Table::exists(root::table(s->path)));
        dbf::Table t = dbf::Table::open(root::table(s->path));
        ASSERT_EQ(t.fieldCount(), s->fields.size());
        for (int i = 0; i < t.fieldCount(); ++i) {
            EXPECT_EQ(t.field(i).name, s->fields[i].name);
            EXPECT_EQ(t.field(i).type, s->fields[i].type) << s->fields[i].name.toStdString();
            EXPECT_EQ(t.field(i).width, s->fields[i].width) << s->fields[i].name.toStdString();
            EXPECT_EQ(t.field(i).decimals, s->fields[i].decimals) << s->fields[i].name.toStdString();
        }
    }
}

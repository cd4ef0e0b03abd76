#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/link.h"
#include "platform/ui/lists.h"
#include "platform/ui/pickers.h"
#include "support/screen.h"
#include <QMimeData>
#include <QSignalSpy>

using namespace lorq;
using namespace lorq::ui;

namespace {

const QStringList kUnits = {QStringLiteral("總務處"), QStringLiteral("教務處"), QStringLiteral("學務處"), QStringLiteral("輔導室")};

// The list with its drop handler in reach: Qt hands a drop only to the target of a drag
// that its own drag manager runs, which a test cannot start without a pointer device.
struct DropList : EntryList {
    using EntryList::dropEvent;
};

// Drops the entry at `from` onto the upper or lower half of the entry at `onto`, as a drag
// inside the list ends.
void drop(DropList& list, int from, int onto, bool lowerHalf) {
    std::unique_ptr<QMimeData> data(list.model()->mimeData({list.model()->index(from, 0)}));
    QRect r = list.visualItemRect(list.item(onto));
    QPoint at(r.center().x(), lowerHalf ? r.bottom() - 1 : r.top() + 1);
    QDropEvent event(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    list.dropEvent(&event);
}

TEST(EntryList, DraggedEntryTakesItsNewPlace) {
    DropList list;
    list.setEntries(kUnits);
    list.setReorderable(true);
    list.resize(200, 160);
    ASSERT_TRUE(test::activate(&list));
    QSignalSpy spy(&list, &EntryList::reordered);

    drop(list, 0, 2, true); // 總務處 after 學務處
    EXPECT_EQ(list.entries(), QStringList({QStringLiteral("教務處"), QStringLiteral("學務處"), QStringLiteral("總務處"),
                                           QStringLiteral("輔導室")}));
    drop(list, 3, 0, false); // 輔導室 before the first
    EXPECT_EQ(list.entries(), QStringList({QStringLiteral("輔導室"), QStringLiteral("教務處"), QStringLiteral("學務處"),
                                           QStringLiteral("總務處")}));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.last().at(0).toStringList(), list.entries());
    test::shoot(&list, QStringLiteral("entry_list_reordered"));

    // Onto itself: nothing moves. A list that is not reorderable takes no drop.
    drop(list, 1, 1, false);
    EXPECT_EQ(spy.count(), 2);
    list.setReorderable(false);
    drop(list, 0, 3, true);
    EXPECT_EQ(list.entries().first(), QStringLiteral("輔導室"));
}

TEST(EntryList, RightClickOffersRemovalWithAQuestion) {
    prompt::Script script;
    EntryList list;
    list.setEntries(kUnits);
    QStringList removed;
    list.canRemove = [](const QString& e) { return e != QStringLiteral("總務處"); }; // in use
    list.removeQuestion = [](const QString& e) { return QStringLiteral("確認刪除「") + e + QStringLiteral("」選項??"); };
    list.remove = [&](const QString& e) {
        removed.append(e);
        return true;
    };
    list.resize(200, 160);
    ASSERT_TRUE(test::activate(&list));
    auto rightClick = [&](int row) {
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.visualItemRect(list.item(row)).center());
    };

    rightClick(0); // in use: nothing asked, nothing removed
    EXPECT_TRUE(script.asked.isEmpty());
    script.then(prompt::Answer::Cancel).then(prompt::Answer::Ok);
    rightClick(1);
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("確認刪除「教務處」選項??"));
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理作業"));
    EXPECT_EQ(script.asked[0].buttons, prompt::Buttons::OkCancel);
    EXPECT_EQ(list.count(), 4);
    rightClick(1);
    EXPECT_EQ(removed, QStringList({QStringLiteral("教務處")}));
    EXPECT_EQ(list.entries(), QStringList({QStringLiteral("總務處"), QStringLiteral("學務處"), QStringLiteral("輔導室")}));

    // Without a question the entry goes at once; a refusal of the screen keeps it.
    list.removeQuestion = nullptr;
    list.remove = [](const QString&) { return false; };
    EXPECT_FALSE(list.offerRemoval(2));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(script.asked.size(), 2);
}

TEST(Pickers, ScriptAnswersInOrderAndCancelsWhenItRunsOut) {
    pick::Script script;
    script.then(QStringLiteral("/tmp/名單.csv")).then(QStringLiteral("/tmp/out"));
    EXPECT_EQ(pick::openFile(nullptr, QStringLiteral("讀入指定檔案"), QStringLiteral("*.csv")), QStringLiteral("/tmp/名單.csv"));
    EXPECT_EQ(pick::folder(nullptr, QStringLiteral("路徑")), QStringLiteral("/tmp/out"));
    EXPECT_EQ(pick::saveFile(nullptr, QStringLiteral("轉為Excel檔"), QStringLiteral("*.xls")), QString());
    ASSERT_EQ(script.asked.size(), 3);
    EXPECT_EQ(script.asked[0].kind, pick::Script::Kind::OpenFile);
    EXPECT_EQ(script.asked[0].filter, QStringLiteral("*.csv"));
    EXPECT_EQ(script.asked[2].kind, pick::Script::Kind::SaveFile);
}

TEST(LinkLabel, OpensWebAddressesOnly) {
    prompt::Script script;
    launcher::Recorder launches;
    LinkLabel link(QStringLiteral("健保局「電子申報系統」下載"), QStringLiteral("https://example.org/下載"));
    link.resize(260, 30);
    ASSERT_TRUE(test::activate(&link));
    test::shoot(&link, QStringLiteral("link_label"));
    EXPECT_TRUE(link.text().contains(QStringLiteral("健保局「電子申報系統」下載")));
    EXPECT_TRUE(link.open());
    ASSERT_EQ(launches.launches.size(), 1);
    EXPECT_TRUE(launches.launches[0].arguments.join(u' ').startsWith(QStringLiteral("https://example.org/")));
    EXPECT_TRUE(script.asked.isEmpty());

    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "", "http://"}) {
        link.setLink(QStringLiteral("網站："), QString::fromUtf8(bad));
        EXPECT_FALSE(link.open()) << bad;
    }
    EXPECT_EQ(launches.launches.size(), 1);
    EXPECT_EQ(script.asked.size(), 5);
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理作業"));

    // A caption is text, never markup.
    link.setLink(QStringLiteral("<b>網站</b>"), QStringLiteral("https://example.org/"));
    EXPECT_TRUE(link.text().contains(QStringLiteral("&lt;b&gt;")));
}

} // namespace

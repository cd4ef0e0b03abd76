#pragma once
// Helpers of the staff screen tests: a fresh installation with a few extra pay standard rows,
// people put into the staff table, and the clerk's typing, leaving, picking and clicking.
#include "master/screens/xa4_screen.h"
#include "master/staff_edit.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/lists.h"
#include "support/fixture.h"
#include "support/screen.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace lorq::test {

class Xa4Fixture : public RootFixture {
protected:
    // The day the seniority of the regional allowance is counted to.
    static inline const QDate kToday{2025, 3, 10};

    void SetUp() override {
        RootFixture::SetUp();
        roc::Clock::set(QDateTime(kToday, QTime(9, 0)));
        // Test rows after the shipped standards: two 警 posts and a 警 grade, a 保 level whose
        // base pay is odd, a 軍 grade with its military insured amount.
        dbf::Table a2 = dbf::Table::open(root::table(QStringLiteral("dbf/a2")), dbf::OpenMode::Exclusive);
        auto row = [&](const char16_t* cat, const char16_t* grade, const char16_t* post,
                       QList<std::pair<QString, dbf::Value>> amounts) {
            amounts.prepend({QStringLiteral("職務"), QString::fromUtf16(post)});
            amounts.prepend({QStringLiteral("薪額"), QString::fromUtf16(grade)});
            amounts.prepend({QStringLiteral("區分"), QString::fromUtf16(cat)});
            a2.append(amounts);
        };
        row(u"警", u"", u"警員", {{QStringLiteral("技術"), Decimal(2000)}, {QStringLiteral("警勤"), Decimal(3000)},
                                  {QStringLiteral("專業"), Decimal(20000)}});
        row(u"警", u"", u"巡佐", {{QStringLiteral("警勤"), Decimal(4000)}, {QStringLiteral("專業"), Decimal(21000)}});
        row(u"警", u"警一", u"", {{QStringLiteral("月支"), Decimal(30000)}, {QStringLiteral("公保"), Decimal(30000)}});
        row(u"保", u"一", u"", {{QStringLiteral("月支"), Decimal(25001)}});
        row(u"軍", u"上尉", u"", {{QStringLiteral("月支"), Decimal(40000)}, {QStringLiteral("公保"), Decimal(43000)}});
    }
    void TearDown() override {
        roc::Clock::reset();
        RootFixture::TearDown();
    }

    // Puts people into the staff table (before a screen holds it), each with its fields.
    QStringList seed(const QList<QList<std::pair<QString, dbf::Value>>>& people) {
        dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")), dbf::OpenMode::Exclusive);
        dbf::Table b2 = dbf::Table::open(root::table(QStringLiteral("dbf/b2")), dbf::OpenMode::Exclusive);
        dbf::Table a4 = dbf::Table::open(root::table(QStringLiteral("dbf/a4")), dbf::OpenMode::Exclusive);
        QStringList numbers;
        for (const auto& fields : people) {
            master::staff::StaffForm f;
            for (const auto& [k, v] : fields) f.set(k, v);
            auto saved = master::staff::save({b1, b2, a4}, f, QString());
            numbers << (saved ? saved->no : QString());
        }
        return numbers;
    }
    static QList<std::pair<QString, dbf::Value>> person(const QString& name) { return {{QStringLiteral("姓名"), name}}; }

    std::unique_ptr<master::Xa4Screen> open() {
        auto s = std::make_unique<master::Xa4Screen>();
        s->show();
        s->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(s.get()));
        m_screen = s.get();
        return s;
    }

    template <class W = QWidget>
    W* find(const QString& name) const {
        W* w = m_screen ? m_screen->findChild<W*>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit* box(const QString& name) const { return find<QLineEdit>(name); }
    QString text(const QString& name) const { return box(name)->text(); }
    QComboBox* combo(const QString& name) const { return find<QComboBox>(name); }
    ui::EntryList* list(int slot) const { return find<ui::EntryList>(QStringLiteral("清單%1").arg(slot)); }
    QString listCaption(int slot) const { return find<QLabel>(QStringLiteral("清單標題%1").arg(slot))->text(); }
    static QStringList entries(const QListWidget* l) {
        QStringList out;
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }

    // Keys go to the widget with the focus; Chinese characters arrive as the input method
    // commits them.
    static void keys(const QString& text) { test::typeIntoFocus(text); }
    // The clerk goes into a box, which takes the focus.
    void enter(const QString& name) const {
        QWidget* w = find(name);
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Leaves whatever box has the focus, for a box that does nothing when entered or left.
    void leave() const {
        find(QStringLiteral("帳號"))->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Types over a box's text and leaves it.
    void type(const QString& name, const QString& typed) const {
        enter(name);
        box(name)->selectAll();
        QTest::keyClick(box(name), Qt::Key_Delete);
        keys(typed);
        leave();
    }
    // Chooses an entry of a list box by its text, as the clerk does with the mouse, and leaves.
    void choose(const QString& name, const QString& entry) const {
        QComboBox* c = combo(name);
        c->setFocus(Qt::TabFocusReason);
        const int i = c->findText(entry);
        ASSERT_GE(i, 0) << name.toStdString() << ": " << entry.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
        leave();
    }
    static void clickEntry(QListWidget* l, const QString& entry, Qt::MouseButton button = Qt::LeftButton) {
        const auto items = l->findItems(entry, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << entry.toStdString();
        ASSERT_TRUE(l->isVisible()) << l->objectName().toStdString();
        l->scrollToItem(items.first());
        QTest::mouseClick(l->viewport(), button, {}, l->visualItemRect(items.first()).center());
        QCoreApplication::processEvents();
    }
    void pick(int slot, const QString& entry) const { clickEntry(list(slot), entry); }
    void click(const QString& name) const {
        auto* w = find(name);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setFocus(Qt::MouseFocusReason);
            b->click();
        } else {
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
        }
        QCoreApplication::processEvents();
    }

    master::Xa4Screen* m_screen = nullptr;
};

} // namespace lorq::test

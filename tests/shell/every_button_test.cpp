// The clerk's first tour of the program: after the login, every function screen is opened
// from the main screen, each of its enabled buttons is pressed once with every question
// answered, and the screen is left by its return button. Nothing may crash, hang or let an
// exception out; every refusal is a message through the prompt service, never a window of
// its own. Done over a new installation (no staff, no month) and over a small one with a
// few staff and a computed month.
#include "data/release.h"
#include "data/schema.h"
#include "master/standards.h"
#include "payroll/fixed_pay_table.h"
#include "payroll/month_fixture.h"
#include "platform/core/error.h"
#include "platform/core/password.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/report/output.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/pickers.h"
#include "platform/ui/screen.h"
#include "shell/function_screens.h"
#include "shell/main_screen.h"
#include "support/fixture.h"
#include "support/printing.h"
#include "support/screen.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace lorq;

namespace {

// LORQ_TOUR_VERBOSE=1 prints each press and each question on the way.
bool verbose() {
    static const bool on = qEnvironmentVariableIsSet("LORQ_TOUR_VERBOSE");
    return on;
}

// Answers yes (or OK) to every question, so that each button goes as far as it can.
// With `preview` false, a question whether to preview is answered no: the print goes to the
// printer after its dialog.
class YesToAll : public prompt::Handler {
public:
    explicit YesToAll(bool preview) : m_preview(preview), m_previous(prompt::handler()) { prompt::setHandler(this); }
    ~YesToAll() override { prompt::setHandler(m_previous); }
    prompt::Answer ask(const prompt::Request& r) override {
        ++asked;
        if (verbose()) std::printf("  [%s] %s\n", qPrintable(r.title), qPrintable(r.text));
        // A fault of a shipped report layout is the program's, never a refusal for the clerk.
        EXPECT_FALSE(r.text.contains(QStringLiteral("報表格式檔"))) << r.text.toStdString();
        if (!m_preview && r.text.contains(QStringLiteral("預覽")) && r.buttons != prompt::Buttons::Ok)
            return r.buttons == prompt::Buttons::OkCancel ? prompt::Answer::Cancel : prompt::Answer::No;
        switch (r.buttons) {
        case prompt::Buttons::Ok:
        case prompt::Buttons::OkCancel: return prompt::Answer::Ok;
        case prompt::Buttons::YesNo:
        case prompt::Buttons::YesNoCancel: return prompt::Answer::Yes;
        }
        return r.defaultAnswer;
    }
    void notice(const QString&, const QString&, int) override {}
    int asked = 0;

private:
    bool m_preview;
    prompt::Handler* m_previous;
};

// Ends the run with the name of the button when one press takes more than a minute: a hang
// would otherwise only show as the suite's time-out.
class HangWatch {
public:
    HangWatch() : m_thread([this] { watch(); }) {}
    ~HangWatch() {
        m_stop = true;
        m_thread.join();
    }
    void at(const QString& what) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_what = what.toStdString();
        }
        ++m_progress;
    }

private:
    void watch() {
        int last = -1;
        int still = 0;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const int now = m_progress;
            still = now == last ? still + 1 : 0;
            last = now;
            if (still > 300) {
                std::lock_guard<std::mutex> lock(m_mutex);
                std::fprintf(stderr, "HANG: no progress for a minute at %s\n", m_what.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_progress{0};
    std::mutex m_mutex;
    std::string m_what;
    std::thread m_thread;
};

QString nameOf(const QPushButton* b) {
    return b->objectName() + QLatin1Char('|') + b->text();
}

class EveryButton : public test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_out.isValid());
        password::mail::setKeyFile(m_config.filePath(QStringLiteral("yanheng/mail.key")));
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0)));
        m_hidDeleted = dbf::hideDeleted();
        test::printIntoFolder(m_out, m_prints);
    }
    void TearDown() override {
        report::setPrinterFactory({});
        dbf::setHideDeleted(m_hidDeleted);
        roc::Clock::reset();
        password::mail::setKeyFile(QString());
        RootFixture::TearDown();
    }

    // A few staff, their pay standards and insured overrides, and their month 114/03 computed.
    void makeSmallInstallation() {
        QTemporaryDir built;
        ASSERT_TRUE(built.isValid());
        release::build(payroll::test::monthFixtures() + QStringLiteral("/month"), built.path());
        for (const char* t : {"a2", "b1", "b2"}) {
            const QString name = QStringLiteral("dbf/%1.dbf").arg(QString::fromUtf8(t));
            QFile::remove(file(name));
            ASSERT_TRUE(QFile::copy(built.filePath(name), file(name))) << t;
            QFile::setPermissions(file(name), QFile::ReadOwner | QFile::WriteOwner);
        }
        // The fixture's staff keep their memo file with them.
        if (QFile::exists(built.filePath(QStringLiteral("dbf/b1.fpt")))) {
            QFile::remove(file(QStringLiteral("dbf/b1.fpt")));
            ASSERT_TRUE(QFile::copy(built.filePath(QStringLiteral("dbf/b1.fpt")), file(QStringLiteral("dbf/b1.fpt"))));
            QFile::setPermissions(file(QStringLiteral("dbf/b1.fpt")), QFile::ReadOwner | QFile::WriteOwner);
        }
        QFile::remove(file(QStringLiteral("dbf/b4.dbf")));
        dbf::Table b4 = dbf::Table::create(file(QStringLiteral("dbf/b4")), data::schema(u"b4").fields);
        dbf::Table a1 = dbf::Table::open(file(QStringLiteral("dbf/a1")));
        dbf::Table a2 = dbf::Table::open(file(QStringLiteral("dbf/a2")));
        dbf::Table b1 = dbf::Table::open(file(QStringLiteral("dbf/b1")));
        dbf::Table b2 = dbf::Table::open(file(QStringLiteral("dbf/b2")));
        const int written = payroll::writeMonth(b4, payroll::UnitRates::fromTable(a1), master::PayStandards::fromTable(a2),
                                                payroll::StaffRecord::loadAll(b1), payroll::InsuredOverrides::fromTable(b2),
                                                payroll::PayMonth{114, 3});
        ASSERT_GT(written, 3);
    }

    // Closes what a press opens over the screen being driven: the printer dialog is
    // accepted (the prints go to PDF files), the preview and any other dialog are closed, a
    // screen opened over it is left by its return button, a menu is closed. A message box of
    // its own (not through the prompt service) is a fault.
    void closeWhatOpens() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ADD_FAILURE() << m_where.toStdString() << ": a message box outside the prompt service: "
                              << box->text().toStdString();
                box->done(QMessageBox::Cancel);
                return;
            }
        }
        QWidget* m = QApplication::activeModalWidget();
        if (!m_current || !m || m == m_current || m == m_main) return; // only what opens over the screen driven
        if (auto* print = qobject_cast<QPrintDialog*>(m)) {
            print->accept();
        } else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(m)) {
            preview->reject();
        } else if (auto* screen = qobject_cast<ui::Screen*>(m)) {
            if (!screen->isReleased()) QTest::mouseClick(screen->returnButton(), Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<QDialog*>(m)) {
            dialog->reject();
        } else {
            m->close();
        }
    }

    // What the clerk picks before the buttons of a month or a person come alive: in each list
    // that has none chosen, the year 114 or the month 03 of the computed month when it offers
    // them, else its first entry; and the first row of each list view.
    void pickFirstEntries(ui::Screen* screen) {
        for (QComboBox* list : screen->findChildren<QComboBox*>()) {
            if (!list->isEnabled() || !list->isVisibleTo(screen) || list->count() == 0 || list->currentIndex() >= 0) continue;
            list->showPopup();
            QAbstractItemView* v = list->view();
            int entry = 0;
            for (int i = 0; i < list->count(); ++i)
                if (QStringList{QStringLiteral("114"), QStringLiteral("03"), QStringLiteral("3")}.contains(list->itemText(i).trimmed())) {
                    entry = i;
                    break;
                }
            v->setCurrentIndex(v->model()->index(entry, 0));
            QTest::keyClick(v, Qt::Key_Return);
            screen->activateWindow();
            QCoreApplication::processEvents();
        }
        for (QListWidget* list : screen->findChildren<QListWidget*>()) {
            if (!list->isEnabled() || !list->isVisibleTo(screen) || list->count() == 0 || !list->selectedItems().isEmpty()) continue;
            const QRect r = list->visualItemRect(list->item(0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            QCoreApplication::processEvents();
        }
    }

    // Presses each enabled button of the screen once (those in `pressed` were pressed on an
    // earlier opening); a press that brings other buttons alive gives them their turn too.
    // Returns false when a press left the screen.
    bool pressEach(ui::Screen* screen, QSet<QString>& pressed, HangWatch& watch) {
        for (int round = 0; round < 3; ++round) {
            QPointer<ui::Screen> alive(screen);
            if (m_pickEntries) pickFirstEntries(screen);
            if (!alive || screen->isReleased() || !screen->isVisible()) return false;
            int before = int(pressed.size());
            if (!pressRound(screen, pressed, watch)) return false;
            if (int(pressed.size()) == before) break;
        }
        // A choice that brings other buttons into view (another page, another kind of list)
        // gives them their turn.
        QList<QPointer<QRadioButton>> choices;
        for (QRadioButton* r : screen->findChildren<QRadioButton*>()) choices.append(r);
        for (const QPointer<QRadioButton>& r : choices) {
            if (!r || !r->isEnabled() || !r->isVisibleTo(screen) || r->isChecked()) continue;
            m_where = screen->objectName() + QStringLiteral(" choice ") + r->objectName() + QLatin1Char('|') + r->text();
            watch.at(m_where);
            if (verbose()) std::printf(" choose %s\n", qPrintable(m_where));
            try {
                QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
                QCoreApplication::processEvents();
            } catch (...) {
                ADD_FAILURE() << m_where.toStdString() << ": exception let out";
            }
            if (screen->isReleased() || !screen->isVisible()) return false;
            if (!pressRound(screen, pressed, watch)) return false;
        }
        return true;
    }

    bool pressRound(ui::Screen* screen, QSet<QString>& pressed, HangWatch& watch) {
        QList<QPointer<QPushButton>> buttons;
        for (QPushButton* b : screen->findChildren<QPushButton*>()) buttons.append(b);
        if (m_reverse) std::reverse(buttons.begin(), buttons.end());
        for (const QPointer<QPushButton>& b : buttons) {
            if (!b || b == screen->returnButton()) continue;
            const QString name = nameOf(b);
            if (pressed.contains(name)) continue;
            // A button on a page of a tab widget is reached by its page.
            for (QWidget* w = b->parentWidget(); w && w != screen; w = w->parentWidget())
                if (auto* tabs = qobject_cast<QTabWidget*>(w))
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->widget(i)->isAncestorOf(b)) tabs->setCurrentIndex(i);
            if (b && verbose() && (!b->isEnabled() || !b->isVisibleTo(screen)))
                std::printf(" skip %s enabled=%d visible=%d\n", qPrintable(name), b->isEnabled(), b->isVisibleTo(screen));
            if (!b || !b->isEnabled() || !b->isVisibleTo(screen)) continue;
            pressed.insert(name);
            if (verbose()) std::printf(" press %s\n", qPrintable(name));
            m_where = screen->objectName() + QLatin1Char(' ') + name;
            watch.at(m_where);
            try {
                QTest::mouseClick(b, Qt::LeftButton);
                QCoreApplication::processEvents();
            } catch (const Error& e) {
                ADD_FAILURE() << m_where.toStdString() << ": lorq::Error let out: " << e.message().toStdString();
            } catch (const std::exception& e) {
                ADD_FAILURE() << m_where.toStdString() << ": exception let out: " << e.what();
            } catch (...) {
                ADD_FAILURE() << m_where.toStdString() << ": unknown exception let out";
            }
            if (screen->isReleased() || !screen->isVisible()) return false;
        }
        return true;
    }

    // The tour over the installation as it stands.
    // A file the clerk picks that is not what the screen expects: a few lines of junk under
    // the name the picker asks for; a file to save goes to the output folder.
    QString pickedFile(const ui::pick::Script::Request& r) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(r.filter);
        const QString ext = m.hasMatch() ? m.captured(1) : QStringLiteral("txt");
        const QString path = m_out.filePath(QStringLiteral("picked%1.%2").arg(++m_picked).arg(ext));
        if (r.kind == ui::pick::Script::Kind::OpenFile) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("00001,abc,12x,,\n\xff\xfe\x00junk;;\n99999,-5,1e9\n");
        }
        return path;
    }

    // `pickFiles`: the pickers answer (a junk file to read, a new file to write, the output
    // folder); otherwise every picker is cancelled.
    void tour(bool preview = true, bool pickFiles = false) {
        YesToAll answers(preview);
        ui::pick::Script pickers;
        if (pickFiles)
            pickers.by = [this](const ui::pick::Script::Request& r) {
                return r.kind == ui::pick::Script::Kind::Folder ? m_out.path() : pickedFile(r);
            };
        launcher::Recorder launches;
        HangWatch watch;
        shell::MainScreen main;
        m_main = &main;
        ASSERT_TRUE(test::activate(&main));
        auto* entry = main.findChild<QLineEdit*>(QStringLiteral("Text1"));
        ASSERT_NE(entry, nullptr);
        entry->setFocus();
        QTest::keyClicks(entry, QStringLiteral("1234"));
        QTest::keyClick(entry, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_TRUE(main.loggedIn());

        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] { closeWhatOpens(); });
        closer.start(30);

        for (const shell::FunctionScreen& f : shell::functionScreens()) {
            SCOPED_TRACE(f.screen.toStdString());
            auto* button = main.findChild<QPushButton*>(f.button);
            ASSERT_NE(button, nullptr) << f.button.toStdString();
            ASSERT_TRUE(button->isEnabled()) << f.button.toStdString();
            QSet<QString> pressed;
            bool done = false;
            for (int opening = 0; opening < 12 && !done; ++opening) {
                bool opened = false;
                // Waits for the screen to show, then drives it from within its own loop.
                QTimer drive;
                QObject::connect(&drive, &QTimer::timeout, [&] {
                    auto* screen = qobject_cast<ui::Screen*>(QApplication::activeModalWidget());
                    if (opened || !screen) return;
                    opened = true;
                    drive.stop();
                    m_current = screen;
                    done = pressEach(screen, pressed, watch);
                    if (done && !screen->isReleased()) {
                        m_where = f.screen + QStringLiteral(" 回主畫面");
                        watch.at(m_where);
                        QTest::mouseClick(screen->returnButton(), Qt::LeftButton);
                        EXPECT_TRUE(screen->isReleased()) << "the return button leaves";
                    }
                    m_current = nullptr;
                });
                drive.start(10);
                m_where = f.button;
                watch.at(m_where);
                try {
                    QTest::mouseClick(button, Qt::LeftButton);
                    QCoreApplication::processEvents();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << f.screen.toStdString() << ": exception let out: " << e.what();
                } catch (...) {
                    ADD_FAILURE() << f.screen.toStdString() << ": unknown exception let out";
                }
                drive.stop();
                ASSERT_FALSE(main.hasEnded());
                if (!opened && verbose()) std::printf("  %s not opened\n", qPrintable(f.screen));
                if (!opened) break; // refused to open: its message went through the prompt service
            }
            EXPECT_TRUE(done) << f.screen.toStdString() << " kept being left";
            if (verbose()) std::printf("%s: %lld buttons pressed\n", qPrintable(f.screen), static_cast<long long>(pressed.size()));
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "back at the main screen";
        }
        closer.stop();
        m_main = nullptr;
        EXPECT_GT(answers.asked, 0);
        QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("CQ")), Qt::LeftButton);
        EXPECT_TRUE(main.hasEnded());
    }

    QTemporaryDir m_config;
    QTemporaryDir m_out;
    int m_prints = 0;
    int m_picked = 0;
    bool m_reverse = false; // the buttons from the last to the first
    bool m_pickEntries = true; // false: the buttons are pressed as the screen opens
    bool m_hidDeleted = false;
    QPointer<QWidget> m_current;
    QWidget* m_main = nullptr;
    QString m_where;
};

TEST_F(EveryButton, NewInstallation) { tour(); }

TEST_F(EveryButton, NewInstallationWithNothingChosen) {
    m_pickEntries = false;
    tour();
}

TEST_F(EveryButton, FewStaffAndAComputedMonth) {
    makeSmallInstallation();
    tour();
}

TEST_F(EveryButton, FewStaffAndFilesThatAreNotWhatTheScreenExpects) {
    makeSmallInstallation();
    tour(true, true);
    EXPECT_GT(m_picked, 0);
}

// From the last button to the first: what clears or deletes comes before what reads it.
TEST_F(EveryButton, FewStaffButtonsFromTheLast) {
    makeSmallInstallation();
    m_reverse = true;
    tour(false, true);
}

TEST_F(EveryButton, FewStaffPrintingToThePrinter) {
    makeSmallInstallation();
    tour(false);
    EXPECT_GT(m_prints, 0);
}

} // namespace

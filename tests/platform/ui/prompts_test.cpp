/*
 * Tests message boxes at two depths: the box built from a request, with its captions, default
 * button and answers, and the full path from prompt::yesNo through an installed handler to a
 * click. The handler is a local object, so it is set before the question and cleared before the
 * test ends. A last case checks that a notice appears without a frame and then deletes itself.
 */
#include "platform/ui/prompts.h"
#include "support/screen.h"
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace lorq;
using namespace lorq::ui;
using prompt::Answer;
using prompt::Buttons;

namespace {

// Sorted so that the comparison with the equally sorted expected texts does not depend on the
// order in which the box returns its buttons.
QStringList captions(const QMessageBox& box) {
    QStringList out;
    for (QAbstractButton* b : box.buttons()) out.append(b->text());
    out.sort();
    return out;
}

TEST(MessageBoxes, ButtonsCarryChineseCaptionsAndTheirAnswers) {
    struct Case {
        Buttons buttons;
        Answer defaultAnswer;
        QStringList texts; // sorted
        Answer escape;
    };
    const Case cases[] = {
        {Buttons::Ok, Answer::Ok, {QStringLiteral("確定")}, Answer::Ok},
        {Buttons::YesNo, Answer::Yes, {QStringLiteral("否"), QStringLiteral("是")}, Answer::No},
        {Buttons::OkCancel, Answer::Cancel, {QStringLiteral("取消"), QStringLiteral("確定")}, Answer::Cancel},
        {Buttons::YesNoCancel, Answer::Yes, {QStringLiteral("取消"), QStringLiteral("否"), QStringLiteral("是")}, Answer::Cancel},
    };
    for (const Case& c : cases) {
        prompt::Request r{QStringLiteral("薪資管理作業"), QStringLiteral("是否預覽列印??"), c.buttons, prompt::Icon::Question,
                          c.defaultAnswer};
        auto box = MessageBoxes::makeBox(r);
        QStringList texts = c.texts;
        texts.sort();
        EXPECT_EQ(captions(*box), texts);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("薪資管理作業"));
        EXPECT_EQ(box->text(), QStringLiteral("是否預覽列印??"));
        EXPECT_EQ(MessageBoxes::answerOf(*box, box->defaultButton()), c.defaultAnswer);
        // A null button stands for no click at all: Cancel where the box has one, No for a yes/no
        // box, Ok where that is the sole button.
        EXPECT_EQ(MessageBoxes::answerOf(*box, nullptr), c.escape);
        for (QAbstractButton* b : box->buttons()) {
            Answer a = MessageBoxes::answerOf(*box, b);
            QString expected = a == Answer::Yes ? QStringLiteral("是") : a == Answer::No ? QStringLiteral("否")
                             : a == Answer::Ok ? QStringLiteral("確定") : QStringLiteral("取消");
            EXPECT_EQ(b->text(), expected);
        }
    }
}

TEST(MessageBoxes, QuestionShownAndAnsweredByTheClicksButton) {
    MessageBoxes boxes;
    prompt::setHandler(&boxes);
    QString shot = test::screensDir() + QStringLiteral("/message_box.png");
    // Once the box is up, look at it and press 否.
    QTimer::singleShot(0, [shot] {
        // Runs in the event loop of the modal box that yesNo opens below, so the timer has to be
        // started before that blocking call.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->grab().save(shot);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("否")) b->click();
    });
    bool yes = prompt::yesNo(QStringLiteral("確認重新計算應稅所得??"));
    prompt::setHandler(nullptr);
    EXPECT_FALSE(yes);
    EXPECT_TRUE(QFile::exists(shot));
}

TEST(MessageBoxes, NoticeIsAFramelessWindowThatClosesItself) {
    // QPointer turns null when the widget is destroyed, so the wait at the end proves deletion,
    // not mere hiding.
    QPointer<QWidget> notice = MessageBoxes::showNotice(QStringLiteral("存檔完成"), QStringLiteral("薪資管理作業"), 0);
    ASSERT_FALSE(notice.isNull());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->windowFlags() & Qt::FramelessWindowHint);
    test::shoot(notice, QStringLiteral("notice"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice.isNull(); }));
}

} // namespace

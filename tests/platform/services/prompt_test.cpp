/*
 * Checks how messages and questions are answered when nobody is there to click. A Script makes
 * itself the current handler while it lives, hands out its queued answers in order and keeps what
 * was asked for the test to read; its destructor puts the earlier handler back. The last case
 * clears the handler instead and checks the built-in behaviour.
 */
#include "platform/services/prompt.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

using namespace lorq::prompt;

TEST(PromptScript, AnswersQuestionsInOrderAndRecordsEverything) {
    Script s;
    s.then(Answer::No).then(Answer::Cancel);
    message(QStringLiteral("已完成"));                       // a message takes no scripted answer
    EXPECT_FALSE(yesNo(QStringLiteral("是否刪除?")));          // first answer: No
    EXPECT_EQ(yesNoCancel(QStringLiteral("存檔?"), QStringLiteral("薪資管理系統")), Answer::Cancel);
    EXPECT_TRUE(yesNo(QStringLiteral("再問一次?")));           // script used up: default Yes
    // With the queue empty the question's own default decides, so this No gives false where the
    // question before it gave true.
    EXPECT_FALSE(yesNo(QStringLiteral("預設否?"), kTitle, Answer::No));

    // One message and four questions make five requests; the message is recorded although it used
    // up no answer.
    ASSERT_EQ(s.asked.size(), 5);
    EXPECT_EQ(s.asked[0].buttons, Buttons::Ok);
    EXPECT_EQ(s.asked[0].icon, Icon::Information);
    EXPECT_EQ(s.asked[0].title, QStringLiteral("薪資管理作業"));
    EXPECT_EQ(s.asked[1].buttons, Buttons::YesNo);
    EXPECT_EQ(s.asked[1].icon, Icon::Question);
    EXPECT_EQ(s.asked[2].title, QStringLiteral("薪資管理系統"));
    EXPECT_EQ(s.asked[2].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(s.lastText(), QStringLiteral("預設否?"));
}

TEST(PromptScript, AnswerThatTheButtonsDoNotOfferGivesTheDefault) {
    Script s;
    s.then(Answer::Yes);
    // A Yes scripted for an Ok/Cancel question must not read as Cancel.
    EXPECT_TRUE(okCancel(QStringLiteral("確定?")));
}

TEST(PromptScript, OnAskSeesTheQuestionBeforeItIsAnswered) {
    Script s;
    QStringList seen;
    s.onAsk = [&](const Request& r) { seen << r.text; };
    warning(QStringLiteral("資料有誤"));
    EXPECT_EQ(s.asked.last().icon, Icon::Warning);
    EXPECT_EQ(seen, QStringList{QStringLiteral("資料有誤")});
}

TEST(PromptScript, NoticesAreRecordedApartFromQuestions) {
    Script s;
    notice(QStringLiteral("處理中…"));
    EXPECT_EQ(s.notices, QStringList{QStringLiteral("處理中…")});
    EXPECT_TRUE(s.asked.isEmpty());
}

TEST(PromptScript, NestedScriptsRestoreThePreviousHandler) {
    // Whatever handler is in place at the start is the one expected at the end, so the case does
    // not depend on earlier tests.
    Handler* before = handler();
    {
        Script outer;
        EXPECT_EQ(handler(), &outer);
        {
            Script inner;
            message(QStringLiteral("內"));
            EXPECT_EQ(inner.asked.size(), 1);
            EXPECT_TRUE(outer.asked.isEmpty());
        }
        EXPECT_EQ(handler(), &outer);
    }
    EXPECT_EQ(handler(), before);
}

TEST(PromptDefault, AnswersTheDefaultAndWritesTheTextToStandardError) {
    setHandler(nullptr);
    testing::internal::CaptureStderr();
    // This question names No as its default and the next one names none, so the results are false
    // and Yes.
    bool yes = yesNo(QStringLiteral("是否繼續?"), kTitle, Answer::No);
    Answer a = yesNoCancel(QStringLiteral("存檔?"));
    message(QStringLiteral("完成"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(yes);
    EXPECT_EQ(a, Answer::Yes);
    QString text = QString::fromLocal8Bit(err.c_str());
    EXPECT_TRUE(text.contains(QStringLiteral("是否繼續?"))) << err;
    EXPECT_TRUE(text.contains(QStringLiteral("完成"))) << err;
    EXPECT_TRUE(text.contains(QStringLiteral("薪資管理作業"))) << err;
}

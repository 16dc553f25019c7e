// The guard every widget test gets against modal boxes nobody answers: such a
// box is closed and fails the test with its texts; a box a driver claims is
// left to the driver however long it takes.

#include "tests/support/gui_test.h"
#include "ui/dialog_messagebox.h"

#include <gtest/gtest-spi.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

namespace {

using test_support::gui_test;

class modal_guard : public gui_test {};

TEST_F(modal_guard, closes_a_box_nobody_answers_within_a_second_and_fails_naming_its_texts)
{
    struct box_case {
        const char* what;
        std::function<void()> show;
        std::vector<std::string> named;
    };
    const box_case cases[] = {
        {"message box",
         [] {
             dialog_messagebox::show_error(nullptr, QStringLiteral("启动网站失败"),
                                           QStringLiteral("端口已被其他程序占用"));
         },
         {"dialog_messagebox", "\"启动网站失败\"", "\"端口已被其他程序占用\""}},
        {"plain dialog",
         [] {
             QDialog dialog;
             dialog.setObjectName(QStringLiteral("some_dialog"));
             auto* layout = new QVBoxLayout(&dialog);
             layout->addWidget(new QLabel(QStringLiteral("请选择"), &dialog));
             dialog.exec();
         },
         {"QDialog some_dialog", "\"请选择\""}},
    };
    for (const box_case& c : cases) {
        ::testing::TestPartResultArray failures;
        QElapsedTimer clock;
        clock.start();
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            c.show();
        }
        EXPECT_LT(clock.elapsed(), 2000) << c.what;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.what;
        ASSERT_EQ(failures.size(), 1) << c.what;
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find("a modal box nobody answered came up and was closed"), std::string::npos) << message;
        for (const std::string& text : c.named)
            EXPECT_NE(message.find(text), std::string::npos) << message;
    }
}

// A driver that takes its time with the box it found (here 1.5 s, three
// times the guard's grace) keeps it: nothing is closed under it.
TEST_F(modal_guard, leaves_a_claimed_box_to_its_driver_however_long_it_takes)
{
    dialog_messagebox box(nullptr);
    bool answered = false;
    test_support::on_next_modal([&](QWidget* modal) {
        QTest::qWait(1500);
        EXPECT_TRUE(modal->isVisible()) << "the guard closed a claimed box";
        answered = true;
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("btn_1")), Qt::LeftButton);
    });
    EXPECT_EQ(box.run(dialog_messagebox::alert, QStringLiteral("提示"), QStringLiteral("内容"), QString(),
                      QStringLiteral("是"), QStringLiteral("否")),
              1);
    EXPECT_TRUE(answered);
}

} // namespace

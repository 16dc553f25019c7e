#pragma once
// What the user sees of a download's progress on an install button: every
// progress signal of a settings page or a module row, recorded as it is
// emitted, and the check that the steps reach the whole download.

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ui_test {

// One progress signal: the counts, the install button's text when it came,
// and whether it came on the user-interface thread.
struct progress_step {
    qint64 received;
    qint64 total;
    QString text;
    bool on_ui_thread;
};

// Records every sig_progress of `sender` (a settings page or a module row)
// from now on, as it is emitted.
template <typename Sender>
std::shared_ptr<std::vector<progress_step>> record_progress(Sender* sender, QPushButton* button)
{
    auto steps = std::make_shared<std::vector<progress_step>>();
    QObject::connect(
        sender, &Sender::sig_progress, sender,
        [steps, button](qint64 received, qint64 total) {
            steps->push_back({received, total, button->text(), QThread::currentThread() == qApp->thread()});
        },
        Qt::DirectConnection);
    return steps;
}

// The steps rise to `size` in order, all on the user-interface thread, the
// last shown as `last_text`; a known length is announced as `total`.
inline void expect_complete_progress(const std::vector<progress_step>& steps, qint64 size, qint64 total,
                                     const QString& last_text)
{
    ASSERT_FALSE(steps.empty());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_TRUE(steps[i].on_ui_thread) << i;
        EXPECT_EQ(steps[i].total, total) << i;
        if (i > 0) {
            EXPECT_GT(steps[i].received, steps[i - 1].received) << i;
        }
    }
    EXPECT_EQ(steps.back().received, size);
    EXPECT_EQ(steps.back().text, last_text);
}

} // namespace ui_test
